import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { formatoData } from "@/formati";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo, dialogoApri } = vi.hoisted(() => ({ comandoGrezzo: vi.fn(), dialogoApri: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  dialogoApri,
}));
const { SchermataAvanzamento } = await import("./SchermataAvanzamento");
const { SchermataApprovazioni } = await import("./SchermataApprovazioni");

type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;

function rispondi(r: Risposte) {
  comandoGrezzo.mockImplementation(async (nome: string, args: Record<string, unknown>) => {
    const f = r[nome];
    if (!f) throw `comando \`${nome}\` non trovato`;
    return f(args);
  });
}

/** `avanzamento_elenco` as the core answers it: a first page {righe, totale} when a `limite` is given. */
const elenco =
  (righe: () => unknown[]) =>
  (args: Record<string, unknown>) => {
    const tutte = righe();
    return typeof args.limite === "number" ? { righe: tutte.slice(0, args.limite), totale: tutte.length } : tutte;
  };

/** A reply held until the test lets it go. */
function trattenuta<T>() {
  let risolvi!: (v: T) => void;
  const promessa = new Promise<T>((r) => (risolvi = r));
  return { promessa, risolvi };
}

const riga = (uid: string, extra = {}) => ({
  uid,
  nome: `Task ${uid}`,
  pct: 20,
  inizioEffettivo: null,
  fineEffettiva: null,
  statoUltimaVoce: null,
  notaUltimaVoce: null,
  ac: 0,
  ...extra,
});

// jsdom lays nothing out: the table's frame is given a height and each row one, so that only the rows in view are
// drawn, as in the window.
const altezzaArea = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLTableRowElement.prototype, "offsetHeight", { configurable: true, get: () => 60 });
});
afterAll(() => {
  if (altezzaArea) Object.defineProperty(HTMLElement.prototype, "clientHeight", altezzaArea);
  delete (HTMLTableRowElement.prototype as { offsetHeight?: number }).offsetHeight;
});

beforeEach(() => {
  storeProgetto.setState({ percorso: "/p.evmproj" });
  storeToast.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  dialogoApri.mockReset();
  storeProgetto.setState({ percorso: null });
});

/** A frame of the page drawn, and the tasks after it run: a long list's rest is asked for then. */
const dopoUnFotogramma = () =>
  act(async () => {
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    await new Promise((r) => setTimeout(r, 0));
  });

const monta = async (el: React.ReactElement) => {
  render(<TooltipProvider>{el}</TooltipProvider>);
  await act(async () => {});
};
const titoli = () => storeToast.getState().toasts.map((t) => t.title);

describe("Progress screen", () => {
  test.each([
    {
      nome: "a recorded proposal whose file was refused: its edits are dropped, so it cannot be sent twice",
      allegato: () => {
        throw "Permission denied";
      },
      notifiche: ["Progress recorded, the attachment was not added"],
      modificata: false,
    },
    { nome: "proposal and file recorded", allegato: () => 4, notifiche: ["Submitted for approval: 1"], modificata: false },
  ])("$nome", async ({ allegato, notifiche, modificata }) => {
    let registrazioni = 0;
    let letture = 0;
    rispondi({
      avanzamento_elenco: elenco(() => (letture++, [riga("1"), riga("2")])),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => ++registrazioni,
      allegato_aggiungi: allegato,
    });
    dialogoApri.mockResolvedValue("/home/u/verbale.pdf");
    await monta(<SchermataAvanzamento />);
    const invia = () => screen.getAllByRole("button", { name: "Submit for approval" })[0] as HTMLButtonElement;
    expect(invia().disabled).toBe(true);

    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "45" } });
    fireEvent.click(screen.getAllByText("Attach file…")[0]!);
    await act(async () => {});
    expect(screen.getByText("verbale.pdf")).toBeTruthy();
    expect(invia().disabled).toBe(false);

    await act(async () => invia().click());
    expect(registrazioni).toBe(1);
    expect(comandoGrezzo).toHaveBeenCalledWith("registra_avanzamento", expect.objectContaining({ uid: "1", pct: 45 }));
    expect(titoli()).toEqual(notifiche);
    expect(invia().disabled).toBe(!modificata);
    expect(screen.queryByText("verbale.pdf")).toBeNull();
    expect(letture).toBe(2);
  });

  test("a refused proposal keeps the row as typed", async () => {
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => {
        throw "l'avanzamento deve essere tra 0 e 100";
      },
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "140" } });
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(titoli()).toEqual(["Progress not recorded"]);
    expect((screen.getByLabelText("New % for 1") as HTMLInputElement).value).toBe("140");
  });

  test("the status date chosen above the grid goes with every proposal of the screen", async () => {
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1"), riga("2")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("Status date of the proposals"), { target: { value: "31/01/2003" } });
    for (const [i, uid] of ["1", "2"].entries()) {
      fireEvent.change(screen.getByLabelText(`New % for ${uid}`), { target: { value: "35" } });
      await act(async () => (screen.getAllByRole("button", { name: "Submit for approval" })[i] as HTMLButtonElement).click());
    }
    const date = comandoGrezzo.mock.calls.filter((c) => c[0] === "registra_avanzamento").map((c) => (c[1] as { dataDiStato: unknown }).dataDiStato);
    expect(date).toEqual(["2003-01-31", "2003-01-31"]);
  });

  test("a status date that is no date is refused, saying why, and nothing is sent to today's", async () => {
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("Status date of the proposals"), { target: { value: "31/02/2003" } });
    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "35" } });
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(comandoGrezzo.mock.calls.some((c) => c[0] === "registra_avanzamento")).toBe(false);
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([
      ["Progress not recorded", expect.stringMatching(/^Status date: Unrecognised date/)],
    ]);
  });

  test("a 10,000-task plan draws only the rows in view; a figure typed the Italian way is sent as a number", async () => {
    const righe = Array.from({ length: 10000 }, (_, i) => riga(String(i + 1)));
    const assegnazioni = righe.map((r) => ({ taskUid: r.uid, risorsaId: 1, unita: 1 }));
    rispondi({
      avanzamento_elenco: elenco(() => righe),
      risorse_elenco: () => [{ id: 1, tariffa: 40, costoOrarioReale: null }],
      assegnazioni_elenco: () => assegnazioni,
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    await dopoUnFotogramma();
    const disegnate = document.querySelectorAll("tbody tr[data-uid]").length;
    expect(disegnate).toBeGreaterThan(5);
    expect(disegnate).toBeLessThan(60);
    expect(document.querySelector("tbody")?.getAttribute("data-righe")).toBe("10000");
    // The suggestion comes from the task's own assignments, found at once.
    fireEvent.change(screen.getByLabelText("Actual hours for 2"), { target: { value: "7,5" } });
    expect(screen.getByLabelText("Cumulative AC for 2").getAttribute("placeholder")).toBe("300.00");
    fireEvent.change(screen.getByLabelText("Cumulative AC for 2"), { target: { value: "1.250,50" } });
    await act(async () => (screen.getAllByRole("button", { name: "Submit for approval" })[1] as HTMLButtonElement).click());
    expect(comandoGrezzo).toHaveBeenCalledWith("registra_avanzamento", expect.objectContaining({ uid: "2", ac: 1250.5, ore: 7.5 }));
  });

  test("a figure that is no number is marked in its field and refused before any call", async () => {
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    const ac = screen.getByLabelText("Cumulative AC for 1") as HTMLInputElement;
    fireEvent.change(ac, { target: { value: "12,5,0" } });
    expect(ac.value).toBe("12,5,0");
    expect(ac.getAttribute("aria-invalid")).toBe("true");
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(comandoGrezzo.mock.calls.some((c) => c[0] === "registra_avanzamento")).toBe(false);
    expect(titoli()).toEqual(["Progress not recorded"]);
  });

  test("a long list shows its first page at once; the rates and assignments are asked for once every row is in", async () => {
    const righe = Array.from({ length: 3000 }, (_, i) => riga(String(i + 1), { ac: 12 }));
    const intera = trattenuta<unknown[]>();
    rispondi({
      avanzamento_elenco: (a) => (typeof a.limite === "number" ? { righe: righe.slice(0, a.limite), totale: righe.length } : intera.promessa),
      risorse_elenco: () => [{ id: 1, tariffa: 40, costoOrarioReale: null }],
      assegnazioni_elenco: () => [{ taskUid: "2", risorsaId: 1, unita: 1 }],
    });
    await monta(<SchermataAvanzamento />);
    expect(document.querySelector("tbody")?.getAttribute("data-righe")).toBe("100");
    await dopoUnFotogramma();
    expect(comandoGrezzo.mock.calls).toEqual([
      ["avanzamento_elenco", { percorso: "/p.evmproj", limite: 100 }],
      ["avanzamento_elenco", { percorso: "/p.evmproj" }],
    ]);
    // A row of the page takes edits at once; without the rates its AC field shows the current AC.
    fireEvent.change(screen.getByLabelText("Actual hours for 2"), { target: { value: "10" } });
    expect(screen.getByLabelText("Cumulative AC for 2").getAttribute("placeholder")).toBe("12");

    await act(async () => intera.risolvi(righe));
    await act(async () => {});
    expect(document.querySelector("tbody")?.getAttribute("data-righe")).toBe("3000");
    expect(comandoGrezzo.mock.calls.slice(2).map((c) => c[0]).sort()).toEqual(["assegnazioni_elenco", "risorse_elenco"]);
    // The edits made on the page are kept, and the suggestion shows once the rates are in.
    expect((screen.getByLabelText("Actual hours for 2") as HTMLInputElement).value).toBe("10");
    expect(screen.getByLabelText("Cumulative AC for 2").getAttribute("placeholder")).toBe("400.00");
  });

  test("before the rates are in, a proposal whose AC comes from its hours waits for them; the others go at once", async () => {
    const risorse = trattenuta<unknown[]>();
    const inviate: Record<string, unknown>[] = [];
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1"), riga("2"), riga("3")]),
      risorse_elenco: () => risorse.promessa,
      assegnazioni_elenco: () => ["1", "2", "3"].map((taskUid) => ({ taskUid, risorsaId: 1, unita: 1 })),
      registra_avanzamento: (a) => (inviate.push(a), inviate.length),
    });
    await monta(<SchermataAvanzamento />);
    const invia = (uid: string) => screen.getAllByRole("button", { name: "Submit for approval" })[Number(uid) - 1] as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText("Actual hours for 1"), { target: { value: "10" } });
    expect(screen.getByLabelText("Cumulative AC for 1").getAttribute("placeholder")).toBe("0,00");
    await act(async () => invia("1").click());
    expect(inviate).toEqual([]);
    expect(invia("1").disabled).toBe(true);
    // Hours with an AC typed, or no hours at all: nothing comes from the rates.
    fireEvent.change(screen.getByLabelText("Actual hours for 2"), { target: { value: "10" } });
    fireEvent.change(screen.getByLabelText("Cumulative AC for 2"), { target: { value: "150" } });
    await act(async () => invia("2").click());
    fireEvent.change(screen.getByLabelText("New % for 3"), { target: { value: "60" } });
    await act(async () => invia("3").click());
    expect(inviate.map((a) => [a.uid, a.ac])).toEqual([
      ["2", 150],
      ["3", null],
    ]);
    // The waiting row stays locked while the others are sent: pressed again, it would go twice.
    expect(invia("1").disabled).toBe(true);
    await act(async () => invia("1").click());

    await act(async () => risorse.risolvi([{ id: 1, tariffa: 40, costoOrarioReale: null }]));
    await act(async () => {});
    expect(inviate.map((a) => [a.uid, a.ac, a.ore])).toEqual([
      ["2", 150, 10],
      ["3", null, null],
      ["1", 400, 10],
    ]);
  });

  test("a proposal waiting for the rates is not sent with the rates of another project opened meanwhile", async () => {
    const risorse: Record<string, ReturnType<typeof trattenuta<unknown[]>>> = { "/p.evmproj": trattenuta(), "/q.evmproj": trattenuta() };
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1")]),
      risorse_elenco: (a) => risorse[String(a.percorso)]?.promessa,
      assegnazioni_elenco: () => [{ taskUid: "1", risorsaId: 1, unita: 1 }],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("Actual hours for 1"), { target: { value: "10" } });
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    await act(async () => storeProgetto.setState({ percorso: "/q.evmproj" }));
    await act(async () => risorse["/q.evmproj"]?.risolvi([{ id: 1, tariffa: 40, costoOrarioReale: null }]));
    await act(async () => {});
    expect(comandoGrezzo.mock.calls.some((c) => c[0] === "registra_avanzamento")).toBe(false);
  });

  test("a row whose proposal is on its way stays locked while another row is sent", async () => {
    const prima = trattenuta<number>();
    const inviate: string[] = [];
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1"), riga("2")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: (a) => (inviate.push(String(a.uid)), a.uid === "1" ? prima.promessa : 2),
    });
    await monta(<SchermataAvanzamento />);
    const invia = (i: number) => screen.getAllByRole("button", { name: "Submit for approval" })[i] as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "30" } });
    fireEvent.change(screen.getByLabelText("New % for 2"), { target: { value: "40" } });
    await act(async () => invia(0).click());
    await act(async () => invia(1).click());
    expect(invia(0).disabled).toBe(true);
    await act(async () => invia(0).click());
    await act(async () => prima.risolvi(1));
    expect(inviate).toEqual(["1", "2"]);
  });

  test("a task stored at 42.6 % shows 42,6 in New %, and a proposal of hours alone sends 42.6", async () => {
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1", { pct: 42.6, ac: 1250.5 })]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    expect(screen.getByText("43 %")).toBeTruthy();
    expect((screen.getByLabelText("New % for 1") as HTMLInputElement).value).toBe("42,6");
    const ac = screen.getByLabelText("Cumulative AC for 1") as HTMLInputElement;
    expect([ac.value, ac.placeholder]).toEqual(["1250.5", "1250.5"]);
    fireEvent.change(screen.getByLabelText("Actual hours for 1"), { target: { value: "12" } });
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(comandoGrezzo).toHaveBeenCalledWith("registra_avanzamento", expect.objectContaining({ uid: "1", pct: 42.6, ac: 1250.5, ore: 12 }));
  });

  test("a row's fields stay locked while its proposal is on its way, and unlock once it is recorded", async () => {
    const registrazione = trattenuta<number>();
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1"), riga("2")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => registrazione.promessa,
    });
    dialogoApri.mockResolvedValue("/home/u/foto.jpg");
    await monta(<SchermataAvanzamento />);
    const campi = (uid: string) => [
      screen.getByLabelText(`New % for ${uid}`),
      screen.getByLabelText(`Actual start for ${uid}`),
      screen.getByLabelText(`Actual finish for ${uid}`),
      screen.getByLabelText(`Actual hours for ${uid}`),
      screen.getByLabelText(`Cumulative AC for ${uid}`),
      screen.getByLabelText(`Note for ${uid}`),
      document.querySelector(`[data-allega="${uid}"]`) as HTMLElement,
    ];
    const bloccati = (uid: string) => campi(uid).map((e) => (e as HTMLInputElement).disabled);
    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "45" } });
    expect(bloccati("1").every((b) => !b)).toBe(true);

    await act(async () => screen.getAllByRole("button", { name: "Submit for approval" })[0]!.click());
    expect(bloccati("1").every(Boolean)).toBe(true);
    expect(bloccati("2").some(Boolean)).toBe(false);
    // What reaches a locked row anyway is not taken: the row shows what is being sent.
    fireEvent.change(screen.getByLabelText("Actual hours for 1"), { target: { value: "8" } });
    fireEvent.click(document.querySelector('[data-allega="1"]') as HTMLElement);
    await act(async () => {});
    expect((screen.getByLabelText("Actual hours for 1") as HTMLInputElement).value).toBe("");
    expect((screen.getByLabelText("New % for 1") as HTMLInputElement).value).toBe("45");
    expect(dialogoApri).not.toHaveBeenCalled();

    await act(async () => registrazione.risolvi(1));
    await act(async () => {});
    expect(bloccati("1").some(Boolean)).toBe(false);
    expect(titoli()).toEqual(["Submitted for approval: 1"]);
  });

  test("a rejected latest proposal shows its reason", async () => {
    rispondi({
      avanzamento_elenco: elenco(() => [riga("1", { statoUltimaVoce: "respinto", notaUltimaVoce: "foto mancante" })]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
    });
    await monta(<SchermataAvanzamento />);
    expect(screen.getByText("rejected")).toBeTruthy();
    expect(screen.getByText("Reason: foto mancante")).toBeTruthy();
  });
});

describe("Approvals screen", () => {
  test("an empty reason reaches the core, whose sentence is shown; the entry stays", async () => {
    let coda = [{ id: 3, uid: "1", nome: "Scavo", pct: 45, inizioEffettivo: null, fineEffettiva: null, inviatoIl: "2025-01-06T10:00:00Z", ac: 1234.5, statusDate: "2025-01-03" }];
    rispondi({
      approvazioni_elenco: () => coda,
      respingi_voce: (a) => {
        if (String(a.nota).trim() === "") throw "indica il motivo del rifiuto";
        coda = [];
        return null;
      },
    });
    await monta(<SchermataApprovazioni />);
    expect(screen.getByText("1.234,5")).toBeTruthy();
    expect(screen.getByText(formatoData("2025-01-03"))).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Reject" }).click());
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([["Rejection failed", "indica il motivo del rifiuto"]]);
    expect(screen.getByText("Scavo")).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText("Reason for rejection"), { target: { value: "foto mancante" } });
    await act(async () => screen.getByRole("button", { name: "Reject" }).click());
    expect(comandoGrezzo).toHaveBeenLastCalledWith("approvazioni_elenco", { percorso: "/p.evmproj" });
    expect(screen.getByText("No proposal waiting for approval.")).toBeTruthy();
  });
});
