import { beforeEach, describe, expect, test } from "vitest";
import { COMANDI_UI, MENU_BARRA, SCORCIATOIE, comandoUi, eseguiComandoUi, gestisciScorciatoia, gruppiComandi, stringaScorciatoia } from "./comandiUi";
import { NAVIGAZIONE } from "./navigazione";
import { ID_SCHERMATE } from "./schermate";
import { filtroPalette } from "./PaletteComandi";
import { storeLayout } from "@/stato/layout";
import { storeAspetto } from "@/stato/aspetto";
import { storeToast } from "@/stato/toast";

beforeEach(() => {
  storeLayout.setState(storeLayout.getInitialState(), true);
  storeAspetto.setState(storeAspetto.getInitialState(), true);
  storeToast.setState({ toasts: [] });
});

describe("the registry", () => {
  test("48 commands with unique ids and unique labels", () => {
    expect(COMANDI_UI).toHaveLength(48);
    expect(new Set(COMANDI_UI.map((c) => c.id)).size).toBe(48);
    expect(new Set(COMANDI_UI.map((c) => c.etichetta)).size).toBe(48);
  });

  test("one Go to command per navigation screen, in navigation order, first in the list", () => {
    const schermi = NAVIGAZIONE.flatMap((g) => g.items);
    expect(schermi).toHaveLength(22);
    expect(COMANDI_UI.slice(0, 22).map((c) => [c.id, c.etichetta])).toEqual(
      schermi.map((s) => [`vai.${s.id}`, `Go to ${s.label}`]),
    );
  });

  test("the palette groups in order of first occurrence and holds every command", () => {
    const gruppi = gruppiComandi();
    expect(gruppi.map((g) => g.gruppo)).toEqual(["Go to", "View", "File", "Project", "Analysis", "Help"]);
    expect(gruppi.flatMap((g) => g.comandi.map((c) => c.id)).sort()).toEqual(COMANDI_UI.map((c) => c.id).sort());
  });

  test("every menu entry names a command, and only two commands carry a shortcut", () => {
    for (const m of MENU_BARRA)
      for (const v of m.entries) if (v !== "separatore") expect(comandoUi(v.commandId), v.commandId).toBeDefined();
    expect(MENU_BARRA.map((m) => m.label)).toEqual(["File", "View", "Project", "Progress", "Analysis", "Help"]);
    expect(COMANDI_UI.filter((c) => c.scorciatoia).map((c) => [c.id, c.scorciatoia])).toEqual([
      ["vista.sidebar", "Ctrl+B"],
      ["vista.schermo-intero", "F11"],
    ]);
  });

  test("shortcuts are unique", () => {
    const scorciatoie = COMANDI_UI.flatMap((c) => (c.scorciatoia ? [c.scorciatoia] : []));
    expect(new Set(scorciatoie).size).toBe(scorciatoie.length);
    expect(SCORCIATOIE.size).toBe(scorciatoie.length);
  });

  test("every screen a command opens is known to the router", () => {
    const aperti: string[] = [];
    storeLayout.setState({ openScreen: (id: string) => void aperti.push(id) });
    // The file, view, re-sync and diagnostics commands open no screen; every other one does.
    for (const c of COMANDI_UI) if (!/^(file\.(nuovo|apri|importa|esporta-workbook)|vista\.|aiuto\.diagnostica)/.test(c.id)) c.esegui();
    expect(aperti).toHaveLength(22 + 13);
    for (const id of aperti) expect(ID_SCHERMATE as readonly string[]).toContain(id);
  });
});

describe("running commands", () => {
  const titoloAttivo = () => storeLayout.getState().tabs.find((t) => t.id === storeLayout.getState().activeTabId)?.title;

  test.each([
    { nome: "Export PDF report opens Report", comandi: ["file.esporta-report"], titolo: "Report" },
    { nome: "Export PDF report activates an open Status Report", comandi: ["vai.report", "file.esporta-report"], titolo: "Status Report" },
    {
      nome: "three baseline commands share one tab",
      comandi: ["progetto.blocca-baseline", "progetto.change-request", "analisi.confronta-baseline"],
      titolo: "Baseline and change requests",
    },
  ])("$nome", ({ comandi, titolo }) => {
    comandi.forEach(eseguiComandoUi);
    expect(titoloAttivo()).toBe(titolo);
    expect(new Set(storeLayout.getState().tabs.map((t) => t.screenId)).size).toBe(storeLayout.getState().tabs.length);
  });

  test("an unknown id does nothing", () => {
    const prima = storeLayout.getState();
    eseguiComandoUi("nessuno.comando");
    expect(storeLayout.getState()).toBe(prima);
  });

  test("text size stops at its bounds and is applied at once", () => {
    for (let i = 0; i < 12; i++) eseguiComandoUi("vista.testo-piu-grande");
    expect(storeAspetto.getState().fontScale).toBe(1.4);
    expect(document.documentElement.style.fontSize).toBe("140%");
    for (let i = 0; i < 12; i++) eseguiComandoUi("vista.testo-piu-piccolo");
    expect(storeAspetto.getState().fontScale).toBe(0.8);
  });

  test("the theme command switches and applies the theme", () => {
    eseguiComandoUi("vista.tema");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    eseguiComandoUi("vista.tema");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
  });

  test.each([
    { nome: "New project", id: "file.nuovo", titolo: "New project…" },
    { nome: "Open project", id: "file.apri", titolo: "Open project…" },
    { nome: "Import plan", id: "file.importa-piano", titolo: "Import plan from MS Project export…" },
    { nome: "Import workbook", id: "file.importa-workbook", titolo: "Import Excel workbook…" },
  ])("outside the shell $nome shows the later-phase notice and opens no dialog", async ({ id, titolo }) => {
    eseguiComandoUi(id);
    await Promise.resolve();
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([
      [titolo, "Available in a later phase of development."],
    ]);
    expect(storeLayout.getState().importWizardOpen).toBe(false);
  });
});

describe("keyboard shortcuts", () => {
  const tasto = (key: string, mod: Partial<KeyboardEvent> = {}) =>
    new KeyboardEvent("keydown", { key, cancelable: true, ...mod });

  test.each([
    { nome: "Ctrl+B", e: { key: "b", ctrlKey: true }, atteso: "Ctrl+B" },
    { nome: "Cmd+B", e: { key: "b", metaKey: true }, atteso: "Ctrl+B" },
    { nome: "Ctrl+Shift+B", e: { key: "B", ctrlKey: true }, atteso: "Ctrl+B" },
    { nome: "F11", e: { key: "F11" }, atteso: "F11" },
    { nome: "Ctrl+F11", e: { key: "F11", ctrlKey: true }, atteso: "Ctrl+F11" },
  ])("the event $nome reads as $atteso", ({ e, atteso }) => {
    expect(stringaScorciatoia({ ctrlKey: false, metaKey: false, ...e })).toBe(atteso);
  });

  test.each([
    { nome: "Ctrl+B toggles the sidebar", e: tasto("b", { ctrlKey: true }), gestito: true, compressa: true },
    { nome: "Cmd+Shift+B too", e: tasto("B", { metaKey: true, shiftKey: true }), gestito: true, compressa: true },
    { nome: "a plain b is left alone", e: tasto("b"), gestito: false, compressa: false },
    { nome: "Ctrl+F11 is not handled", e: tasto("F11", { ctrlKey: true }), gestito: false, compressa: false },
  ])("$nome", ({ e, gestito, compressa }) => {
    expect(gestisciScorciatoia(e)).toBe(gestito);
    expect(e.defaultPrevented).toBe(gestito);
    expect(storeLayout.getState().sidebarCollapsed).toBe(compressa);
  });
});

describe("palette search", () => {
  const visibili = (ricerca: string) =>
    COMANDI_UI.filter((c) => filtroPalette(c.id, ricerca, [c.etichetta, c.gruppo]) > 0).map((c) => c.id);

  test("typing view lists the six View commands", () => {
    expect(visibili("view").sort()).toEqual(COMANDI_UI.filter((c) => c.gruppo === "View").map((c) => c.id).sort());
  });

  test("the id is not searched: vai finds nothing", () => {
    expect(visibili("vai.")).toEqual([]);
  });

  test("text that matches nothing", () => {
    expect(visibili("zzqx")).toEqual([]);
  });
});
