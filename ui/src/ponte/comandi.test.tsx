import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, render } from "@testing-library/react";
import { eseguiAzione, invocaComando } from "./comandi";
import { LISTA_LUNGA, usaComando, usaComandoConArgomenti } from "./hooks";
import { storeToast, DURATA_NOTIFICA_MS } from "@/stato/toast";
import { storeVersioneDati } from "@/stato/versioneDati";

interface Chiamata {
  cmd: string;
  args: Record<string, unknown>;
  risolvi: (v: unknown) => void;
  rifiuta: (e: unknown) => void;
}

let chiamate: Chiamata[] = [];

beforeEach(() => {
  chiamate = [];
  const postMessage = (m: { cmd: string; args: Record<string, unknown> }) =>
    new Promise((risolvi, rifiuta) => {
      chiamate.push({
        cmd: m.cmd,
        args: m.args,
        risolvi: (v) => risolvi(JSON.stringify(v)),
        rifiuta: (e) => rifiuta(new Error(String(e))),
      });
    });
  (window as Window).webkit = { messageHandlers: { core: { postMessage } } };
  storeToast.setState({ toasts: [] });
  storeVersioneDati.setState({ versione: 0, modifiche: 0 });
});

afterEach(() => {
  cleanup();
  delete (window as Window).webkit;
  vi.useRealTimers();
});

const titoli = () => storeToast.getState().toasts.map((t) => [t.title, t.description]);

describe("invocaComando", () => {
  test.each([
    { nome: "the path comes first", args: { id: 3 }, atteso: { percorso: "/a.evmproj", id: 3 } },
    { nome: "a percorso among the arguments wins", args: { percorso: "/b.evmproj", x: 1 }, atteso: { percorso: "/b.evmproj", x: 1 } },
    { nome: "no arguments", args: undefined, atteso: { percorso: "/a.evmproj" } },
  ])("$nome", async ({ args, atteso }) => {
    void invocaComando("/a.evmproj", "dashboard", args);
    await Promise.resolve();
    expect(chiamate[0].args).toEqual(atteso);
    expect(Object.keys(chiamate[0].args)[0]).toBe("percorso");
  });
});

describe("eseguiAzione", () => {
  test.each([
    { nome: "success without a title shows nothing", fallisce: false, successo: undefined, esito: true, notifiche: [] },
    { nome: "success with a title shows it", fallisce: false, successo: "User created", esito: true, notifiche: [["User created", undefined]] },
    {
      nome: "a failure shows the error title with the sentence",
      fallisce: true,
      successo: "User created",
      esito: false,
      notifiche: [["User not created", "assegna almeno un ruolo"]],
    },
  ])("$nome", async ({ fallisce, successo, esito, notifiche }) => {
    const azione = () => (fallisce ? Promise.reject("assegna almeno un ruolo") : Promise.resolve(null));
    await expect(eseguiAzione("User not created", azione, successo)).resolves.toBe(esito);
    expect(titoli()).toEqual(notifiche);
    // Only a change that went through marks the data changed; no hook is made to reload by it.
    expect(storeVersioneDati.getState()).toMatchObject({ modifiche: esito ? 1 : 0, versione: 0 });
  });
});

describe("notices", () => {
  test("stay in push order, close by hand at once and leave on their own after four seconds", () => {
    vi.useFakeTimers();
    const { push, dismiss } = storeToast.getState();
    const primo = push({ title: "one" });
    vi.advanceTimersByTime(1000);
    push({ title: "two", description: "d" });
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["one", "two"]);
    expect(primo).toMatch(/^toast-\d+-[0-9a-z]{0,5}$/);
    dismiss(primo);
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["two"]);
    vi.advanceTimersByTime(DURATA_NOTIFICA_MS - 1000);
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["two"]);
    vi.advanceTimersByTime(1000);
    expect(storeToast.getState().toasts).toEqual([]);
  });
});

function Sonda<T>({ usa, esponi }: { usa: () => [T | null, () => Promise<void>]; esponi: (v: [T | null, () => Promise<void>]) => void }) {
  esponi(usa());
  return null;
}

/** A frame of the page drawn, and the tasks after it run. */
async function dopoUnFotogramma() {
  await act(async () => {
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    await new Promise((r) => setTimeout(r, 0));
  });
}

async function attendi() {
  await act(async () => {
    await new Promise((r) => setTimeout(r, 0));
  });
}

describe("data hooks", () => {
  test("without an open project nothing is called and the data is null", async () => {
    let dati: unknown = "x";
    render(<Sonda usa={() => usaComando("utenti_elenco", null)} esponi={(v) => (dati = v[0])} />);
    await attendi();
    expect(chiamate).toEqual([]);
    expect(dati).toBeNull();
  });

  test("a late answer of the previous project is never shown and its error raises no notice", async () => {
    let dati: unknown = null;
    const { rerender } = render(<Sonda usa={() => usaComando("utenti_elenco", "/a")} esponi={(v) => (dati = v[0])} />);
    await attendi();
    await act(async () => chiamate[0].risolvi(["A1"]));
    await attendi();
    expect(dati).toEqual(["A1"]);

    rerender(<Sonda usa={() => usaComando("utenti_elenco", "/b")} esponi={(v) => (dati = v[0])} />);
    // The old project's data is gone at once, before the new answer arrives.
    expect(dati).toBeNull();
    rerender(<Sonda usa={() => usaComando("utenti_elenco", "/c")} esponi={(v) => (dati = v[0])} />);
    await attendi();
    expect(chiamate.map((c) => c.args.percorso)).toEqual(["/a", "/b", "/c"]);
    await act(async () => chiamate[2].risolvi(["C1"]));
    await act(async () => chiamate[1].rifiuta("database is locked"));
    await attendi();
    expect(dati).toEqual(["C1"]);
    expect(titoli()).toEqual([]);
  });

  test("raising the data version loads again with the same arguments; a failure notifies and keeps the data", async () => {
    let dati: unknown = null;
    render(
      <Sonda
        usa={() => usaComandoConArgomenti("task_elenco", "/a", { filtro: "x" })}
        esponi={(v) => (dati = v[0])}
      />,
    );
    await attendi();
    await act(async () => chiamate[0].risolvi([1]));
    await act(async () => storeVersioneDati.getState().aggiorna());
    await attendi();
    expect(chiamate.map((c) => c.args)).toEqual([
      { percorso: "/a", filtro: "x" },
      { percorso: "/a", filtro: "x" },
    ]);
    await act(async () => chiamate[1].rifiuta("tabella mancante"));
    await attendi();
    expect(dati).toEqual([1]);
    expect(titoli()).toEqual([["Loading failed (task_elenco)", "tabella mancante"]]);
  });

  test.each([
    { nome: "null arguments wait", args: null, chiamate: 0 },
    { nome: "undefined arguments wait", args: undefined, chiamate: 0 },
    { nome: "an empty object loads", args: {}, chiamate: 1 },
  ])("usaComandoConArgomenti: $nome", async ({ args, chiamate: n }) => {
    render(<Sonda usa={() => usaComandoConArgomenti("x", "/a", args)} esponi={() => {}} />);
    await attendi();
    expect(chiamate.length).toBe(n);
  });

  test("a new object with the same JSON text does not load again; the same keys in another order do", async () => {
    const { rerender } = render(<Sonda usa={() => usaComandoConArgomenti("x", "/a", { a: 1, b: 2 })} esponi={() => {}} />);
    await attendi();
    rerender(<Sonda usa={() => usaComandoConArgomenti("x", "/a", { a: 1, b: 2 })} esponi={() => {}} />);
    await attendi();
    expect(chiamate.length).toBe(1);
    rerender(<Sonda usa={() => usaComandoConArgomenti("x", "/a", { b: 2, a: 1 })} esponi={() => {}} />);
    await attendi();
    expect(chiamate.length).toBe(2);
  });

  test("an answer to a reload overtaken by a newer load is dropped", async () => {
    let stato: [unknown, () => Promise<void>] = [null, async () => {}];
    render(<Sonda usa={() => usaComando("x", "/a")} esponi={(v) => (stato = v)} />);
    await attendi();
    let ricaricato!: Promise<void>;
    act(() => {
      ricaricato = stato[1]();
    });
    await act(async () => storeVersioneDati.getState().aggiorna());
    await attendi();
    expect(chiamate.length).toBe(3);
    await act(async () => chiamate[2].risolvi("newest"));
    await act(async () => chiamate[1].risolvi("reload"));
    await act(async () => chiamate[0].risolvi("first"));
    await act(async () => ricaricato);
    expect(stato[0]).toBe("newest");
  });

  test("a long list's first page is shown while the whole list is read, only when nothing of the project is shown yet", async () => {
    let dati: unknown = null;
    const usa = (percorso: string) => () => usaComandoConArgomenti("gantt_elenco", percorso, { baselineId: 4 }, { primaPagina: 2 });
    const { rerender } = render(<Sonda usa={usa("/a")} esponi={(v) => (dati = v[0])} />);
    await attendi();
    expect(chiamate.map((c) => c.args)).toEqual([{ percorso: "/a", baselineId: 4, limite: 2 }]);
    await act(async () => chiamate[0].risolvi({ righe: [1, 2], totale: LISTA_LUNGA + 1 }));
    expect(dati).toEqual([1, 2]);
    // The whole list is asked for once a frame has put the page on screen, not before.
    expect(chiamate.length).toBe(1);
    await dopoUnFotogramma();
    expect(chiamate[1].args).toEqual({ percorso: "/a", baselineId: 4 });
    await act(async () => chiamate[1].risolvi([1, 2, 3]));
    await attendi();
    expect(dati).toEqual([1, 2, 3]);

    // A reload keeps the whole list on screen until the new one is there: no page in between.
    await act(async () => storeVersioneDati.getState().aggiorna());
    await attendi();
    expect(chiamate[2].args).toEqual({ percorso: "/a", baselineId: 4 });
    await act(async () => chiamate[2].risolvi([1, 2, 3, 4]));
    await attendi();
    expect(dati).toEqual([1, 2, 3, 4]);

    // Another project starts with its own page; a page that fails is passed over for the whole list, whose failure
    // is the one shown.
    rerender(<Sonda usa={usa("/b")} esponi={(v) => (dati = v[0])} />);
    await attendi();
    expect(chiamate[3].args).toEqual({ percorso: "/b", baselineId: 4, limite: 2 });
    await act(async () => chiamate[3].rifiuta("database is locked"));
    await attendi();
    expect(chiamate[4].args).toEqual({ percorso: "/b", baselineId: 4 });
    await act(async () => chiamate[4].rifiuta("database is locked"));
    await attendi();
    expect(dati).toBeNull();
    expect(titoli()).toEqual([["Loading failed (gantt_elenco)", "database is locked"]]);
  });

  test.each([
    { nome: "a page that holds every row is the list itself", totale: 2, mostrata: ["a", "b"], chiamate: 1 },
    { nome: "a list that is not long is shown whole, with no page in between", totale: LISTA_LUNGA, mostrata: null, chiamate: 2 },
  ])("$nome", async ({ totale, mostrata, chiamate: n }) => {
    let dati: unknown = null;
    render(<Sonda usa={() => usaComando("task_evm_elenco", "/a", { primaPagina: 2 })} esponi={(v) => (dati = v[0])} />);
    await attendi();
    await act(async () => chiamate[0].risolvi({ righe: ["a", "b"], totale }));
    await attendi();
    expect(dati).toEqual(mostrata);
    expect(chiamate.length).toBe(n);
  });

  test("a whole list asked for again before the first page came drops that page", async () => {
    let stato: [unknown, () => Promise<void>] = [null, async () => {}];
    render(<Sonda usa={() => usaComando("task_evm_elenco", "/a", { primaPagina: 1 })} esponi={(v) => (stato = v)} />);
    await attendi();
    await act(async () => storeVersioneDati.getState().aggiorna());
    await attendi();
    // Nothing was shown yet, so the new load starts with a page of its own.
    expect(chiamate.map((c) => c.args.limite)).toEqual([1, 1]);
    await act(async () => chiamate[0].risolvi({ righe: ["old page"], totale: LISTA_LUNGA + 1 }));
    await attendi();
    expect(stato[0]).toBeNull();
    expect(chiamate.length).toBe(2);
    await act(async () => chiamate[1].risolvi({ righe: ["page"], totale: LISTA_LUNGA + 1 }));
    await dopoUnFotogramma();
    await act(async () => chiamate[2].risolvi(["page", "rest"]));
    await attendi();
    expect(stato[0]).toEqual(["page", "rest"]);
  });

  test("an unmounted screen drops its answer and its error", async () => {
    const { unmount } = render(<Sonda usa={() => usaComando("x", "/a")} esponi={() => {}} />);
    await attendi();
    unmount();
    await act(async () => chiamate[0].rifiuta("late"));
    await attendi();
    expect(titoli()).toEqual([]);
  });
});
