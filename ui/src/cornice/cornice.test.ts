import { afterEach, describe, expect, test, vi } from "vitest";
import { nomeDaPercorso } from "./progetti";
import { leggiFinestra } from "./App";
import { posizioneMenu, tastoAggiorna } from "./MenuContestuale";
import { badgeDataDiStato, testoSnapshot } from "./BarraContesto";
import { avviaConteggioModifiche, avviaPollAnomalie, avviaVerificaQualita } from "./BarraStato";
import { invocaComando } from "@/ponte/comandi";
import { richiestaFinestra } from "./finestre";
import { staccaScheda } from "./staccaScheda";
import { alternaRuolo } from "@/schermate/SezioneUtenti";
import { storeLayout } from "@/stato/layout";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

afterEach(() => {
  delete (window as Window).webkit;
  vi.useRealTimers();
  storeToast.setState({ toasts: [] });
});

describe("nomeDaPercorso", () => {
  test.each([
    { nome: "a Windows path", p: "C:\\Progetti\\Ponte nord.evmproj", atteso: "Ponte nord" },
    { nome: "forward slashes", p: "/home/ada/Ponte nord.evmproj", atteso: "Ponte nord" },
    { nome: "two dots keep the first", p: "/tmp/piano.v2.evmproj", atteso: "piano.v2" },
    { nome: "no extension", p: "/tmp/piano", atteso: "piano" },
    { nome: "a final dot alone stays", p: "/tmp/piano.", atteso: "piano." },
    { nome: "blanks kept", p: "/tmp/ a b .evmproj", atteso: " a b " },
    { nome: "mixed separators", p: "C:/a\\b/c.evmproj", atteso: "c" },
  ])("$nome", ({ p, atteso }) => {
    expect(nomeDaPercorso(p)).toBe(atteso);
  });
});

describe("window start", () => {
  test.each([
    { nome: "no query is the main window", q: "", atteso: null },
    { nome: "an empty screen is the main window", q: "?screen=&titolo=x", atteso: null },
    { nome: "a screen without title is titled by its id", q: "?screen=gantt", atteso: { screenId: "gantt", titolo: "gantt", percorso: null } },
    {
      nome: "a title with spaces, accents, & and # arrives unchanged",
      q: `?screen=report&titolo=${encodeURIComponent("Stato & piano #1 è")}`,
      atteso: { screenId: "report", titolo: "Stato & piano #1 è", percorso: null },
    },
    {
      nome: "the project path arrives unchanged",
      q: `?screen=dashboard&titolo=Dashboard&progetto=${encodeURIComponent("/home/ada/Ponte & nord #2.evmproj")}`,
      atteso: { screenId: "dashboard", titolo: "Dashboard", percorso: "/home/ada/Ponte & nord #2.evmproj" },
    },
    { nome: "an empty project is none", q: "?screen=gantt&progetto=", atteso: { screenId: "gantt", titolo: "gantt", percorso: null } },
  ])("$nome", ({ q, atteso }) => {
    expect(leggiFinestra(q)).toEqual(atteso);
  });

  test("the window request encodes the title and not the screen id", () => {
    expect(richiestaFinestra("task-risorse", "A & B #1", 42)).toEqual({
      label: "scheda-task-risorse-42",
      url: "index.html?screen=task-risorse&titolo=A%20%26%20B%20%231",
      title: "A & B #1",
      width: 1100,
      height: 720,
    });
  });

  test("the window request carries the project path, encoded, and nothing of the user", () => {
    const r = richiestaFinestra("dashboard", "Dashboard", 7, "/tmp/a b&c.evmproj");
    expect(r.url).toBe("index.html?screen=dashboard&titolo=Dashboard&progetto=%2Ftmp%2Fa%20b%26c.evmproj");
    expect(leggiFinestra(r.url.slice(r.url.indexOf("?")))).toEqual({
      screenId: "dashboard",
      titolo: "Dashboard",
      percorso: "/tmp/a b&c.evmproj",
    });
  });
});

describe("refresh menu and keys", () => {
  test.each([
    { nome: "inside the window", x: 100, y: 100, atteso: { x: 100, y: 100 } },
    { nome: "near the bottom-right corner", x: 790, y: 590, atteso: { x: 640, y: 552 } },
  ])("menu position $nome", ({ x, y, atteso }) => {
    expect(posizioneMenu(x, y, 800, 600)).toEqual(atteso);
  });

  test.each([
    { nome: "F5", e: { key: "F5", ctrlKey: false, metaKey: false }, atteso: true },
    { nome: "Ctrl+R", e: { key: "r", ctrlKey: true, metaKey: false }, atteso: true },
    { nome: "Ctrl+Shift+R", e: { key: "R", ctrlKey: true, metaKey: false }, atteso: true },
    { nome: "Cmd+R", e: { key: "r", ctrlKey: false, metaKey: true }, atteso: true },
    { nome: "a plain r", e: { key: "r", ctrlKey: false, metaKey: false }, atteso: false },
  ])("$nome refreshes: $atteso", ({ e, atteso }) => {
    expect(tastoAggiorna(e)).toBe(atteso);
  });
});

describe("context bar texts", () => {
  test.each([
    { nome: "draft", s: "bozza", atteso: { stato: "neutro", label: "Draft" } },
    { nome: "provisional", s: "provvisorio", atteso: { stato: "provvisorio", label: "Provisional" } },
    { nome: "final", s: "finale", atteso: { stato: "verde", label: "Final" } },
  ])("badge $nome", ({ s, atteso }) => {
    expect(badgeDataDiStato(s)).toEqual(atteso);
  });

  test.each([
    { nome: "with a label", s: { statusDate: "2024-03-31", label: "Q1" }, atteso: "2024-03-31 — Q1" },
    { nome: "with an empty label", s: { statusDate: "2024-03-31", label: "" }, atteso: "2024-03-31" },
    { nome: "with no label", s: { statusDate: "2024-03-31", label: null }, atteso: "2024-03-31" },
  ])("snapshot entry $nome", ({ s, atteso }) => {
    expect(testoSnapshot(s)).toBe(atteso);
  });
});

describe("anomaly poll", () => {
  function ponte(rispondi: () => Promise<string>) {
    const postMessage = vi.fn(rispondi);
    (window as Window).webkit = { messageHandlers: { core: { postMessage } } };
    return postMessage;
  }

  test("counts open issues of every severity at once and then every period", async () => {
    vi.useFakeTimers();
    const post = ponte(async () => '{"critici":2,"avvisi":3,"info":1}');
    const imposta = vi.fn();
    const ferma = avviaPollAnomalie("/p", imposta, 15000);
    await vi.advanceTimersByTimeAsync(0);
    expect(imposta).toHaveBeenLastCalledWith(6);
    await vi.advanceTimersByTimeAsync(15000);
    expect(post).toHaveBeenCalledTimes(2);
    ferma();
    await vi.advanceTimersByTimeAsync(30000);
    expect(post).toHaveBeenCalledTimes(2);
  });

  test("a failure changes nothing and shows nothing; an answer after the stop is dropped", async () => {
    let rispondi!: (t: string) => void;
    ponte(() => new Promise<string>((r) => (rispondi = r)));
    const imposta = vi.fn();
    const ferma = avviaPollAnomalie("/p", imposta);
    ferma();
    rispondi('{"critici":1,"avvisi":0,"info":0}');
    await Promise.resolve();
    await Promise.resolve();
    expect(imposta).not.toHaveBeenCalled();

    ponte(async () => {
      throw new Error("database is locked");
    });
    const ferma2 = avviaPollAnomalie("/p", imposta);
    await new Promise((r) => setTimeout(r, 0));
    ferma2();
    expect(imposta).not.toHaveBeenCalled();
    expect(storeToast.getState().toasts).toEqual([]);
  });
});

describe("data-quality checks after a change", () => {
  test("run once shortly after a burst of changes, one run after the other; a stopped run reconciles nothing", async () => {
    vi.useFakeTimers();
    const esiti: string[] = [];
    const copertura = vi.fn();
    let libera!: () => void;
    const aggiorna = vi.fn(async (_percorso: string, valida: () => boolean) => {
      await new Promise<void>((r) => (libera = r));
      // What a run does once its data are read: reconcile, unless a newer change has stopped it meanwhile.
      esiti.push(valida() ? "reconciled" : "dropped");
      return valida() ? { copertura: 0.25 } : null;
    });
    // A burst: each change stops the run waiting before it.
    avviaVerificaQualita("/p", copertura, aggiorna, 600)();
    const seconda = avviaVerificaQualita("/p", copertura, aggiorna, 600);
    await vi.advanceTimersByTimeAsync(600);
    expect(aggiorna).toHaveBeenCalledTimes(1);
    // A change while the run reads: the run is dropped before reconciling, the next one runs after it.
    seconda();
    const terza = avviaVerificaQualita("/p", copertura, aggiorna, 600);
    await vi.advanceTimersByTimeAsync(600);
    expect(aggiorna).toHaveBeenCalledTimes(1);
    libera();
    await vi.advanceTimersByTimeAsync(0);
    expect(aggiorna).toHaveBeenCalledTimes(2);
    libera();
    await vi.advanceTimersByTimeAsync(0);
    expect(esiti).toEqual(["dropped", "reconciled"]);
    expect(copertura).toHaveBeenCalledTimes(1);
    expect(copertura).toHaveBeenLastCalledWith(25);
    terza();
  });
});

describe("the status bar's coverage", () => {
  test.each([
    { nome: "a share of a WBS budget", bac: 1000, copertura: 0.25, atteso: 25 },
    { nome: "baseline costs reported while no WBS budget reaches a task", bac: 0, copertura: 0.6, atteso: 60 },
    { nome: "nothing reported yet", bac: 0, copertura: 0, atteso: 0 },
  ])("is the share the checks compute: $nome", async ({ bac, copertura, atteso }) => {
    vi.useFakeTimers();
    const imposta = vi.fn();
    // What the checks answer: the coverage beside the figures they computed.
    const esito = { copertura, figure: { bac } };
    const ferma = avviaVerificaQualita("/p", imposta, async () => esito, 600);
    await vi.advanceTimersByTimeAsync(600);
    expect(imposta).toHaveBeenCalledWith(atteso);
    ferma();
  });
});

describe("count of unsaved changes", () => {
  test("counts at once, then once shortly after a burst of other commands on the same project", async () => {
    vi.useFakeTimers();
    const risposte: Record<string, string> = { modifiche_non_salvate: "3", task_imposta_nome: "null" };
    const post = vi.fn(async (m: { cmd: string }) => risposte[m.cmd] ?? "null");
    (window as Window).webkit = { messageHandlers: { core: { postMessage: post } } };
    const imposta = vi.fn();
    const ferma = avviaConteggioModifiche("/p", imposta, 15000, 300);
    await vi.advanceTimersByTimeAsync(0);
    expect(imposta).toHaveBeenLastCalledWith(3);
    const conteggi = () => post.mock.calls.filter(([m]) => m.cmd === "modifiche_non_salvate").length;
    expect(conteggi()).toBe(1);

    risposte.modifiche_non_salvate = "5";
    await invocaComando("/p", "task_imposta_nome");
    await invocaComando("/p", "task_imposta_nome");
    await invocaComando("/altro", "task_imposta_nome");
    await invocaComando("/p", "conteggio_problemi");
    await vi.advanceTimersByTimeAsync(299);
    expect(conteggi()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(conteggi()).toBe(2);
    expect(imposta).toHaveBeenLastCalledWith(5);

    ferma();
    await invocaComando("/p", "task_imposta_nome");
    await vi.advanceTimersByTimeAsync(30000);
    expect(conteggi()).toBe(2);
  });
});

describe("detaching a tab", () => {
  const scheda = { id: "gantt-1", screenId: "gantt", title: "Gantt" };

  test("outside the shell: the later-phase notice and the tab stays", async () => {
    storeLayout.setState({ tabs: [scheda], activeTabId: scheda.id });
    await staccaScheda(scheda);
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([
      ['Detach "Gantt" into a window', "Available in a later phase of development."],
    ]);
    expect(storeLayout.getState().tabs).toEqual([scheda]);
  });

  test.each([
    { nome: "the window exists: the tab closes", esito: "ok", schede: 0, notifiche: [] },
    {
      nome: "the shell refuses: the tab stays and the notice says why",
      esito: "errore",
      schede: 1,
      notifiche: [['Detach "Gantt" into a window', "impossibile creare la finestra"]],
    },
  ])("$nome", async ({ esito, schede, notifiche }) => {
    storeLayout.setState({ tabs: [scheda], activeTabId: scheda.id });
    storeProgetto.setState({ percorso: "/p/x.evmproj", attoreId: 3 });
    const post = vi.fn(async () => {
      if (esito === "errore") throw new Error("impossibile creare la finestra");
      return "null";
    });
    (window as Window).webkit = { messageHandlers: { core: { postMessage: post } } };
    await staccaScheda(scheda);
    expect(post.mock.calls[0]).toMatchObject([{ cmd: "shell:finestra.crea", args: { title: "Gantt", width: 1100, height: 720 } }]);
    expect((post.mock.calls[0] as unknown as [{ args: { url: string } }])[0].args.url).toContain("&progetto=%2Fp%2Fx.evmproj");
    expect(storeLayout.getState().tabs).toHaveLength(schede);
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual(notifiche);
  });
});

test.each([
  { nome: "ticking appends", prima: ["supervisore"], ruolo: "amministratore", spunta: true, atteso: ["supervisore", "amministratore"] },
  { nome: "unticking removes", prima: ["supervisore", "amministratore"], ruolo: "supervisore", spunta: false, atteso: ["amministratore"] },
  { nome: "ticking twice keeps one", prima: ["supervisore"], ruolo: "supervisore", spunta: true, atteso: ["supervisore"] },
])("roles of a new user: $nome", ({ prima, ruolo, spunta, atteso }) => {
  expect(alternaRuolo(prima, ruolo, spunta)).toEqual(atteso);
});
