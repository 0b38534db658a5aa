import { beforeEach, describe, expect, test, vi } from "vitest";
import { CHIAVE_LAYOUT, storeLayout } from "./layout";
import { CHIAVE_ASPETTO, storeAspetto, applicaAspetto } from "./aspetto";
import { storeProgetto } from "./progetto";

const layoutIniziale = storeLayout.getInitialState();
const aspettoIniziale = storeAspetto.getInitialState();
const progettoIniziale = storeProgetto.getInitialState();

beforeEach(() => {
  localStorage.clear();
  storeLayout.setState(layoutIniziale, true);
  storeAspetto.setState(aspettoIniziale, true);
  storeProgetto.setState(progettoIniziale, true);
});

function ricarica(chiave: string, testo: string, store: { persist: { rehydrate: () => Promise<void> | void } }) {
  localStorage.setItem(chiave, testo);
  return store.persist.rehydrate();
}

describe("stored layout", () => {
  test.each([
    {
      nome: "a good item is restored",
      testo: JSON.stringify({
        state: { sidebarCollapsed: true, tabs: [{ id: "wbs-1", screenId: "wbs", title: "WBS" }], activeTabId: "wbs-1" },
        version: 0,
      }),
      atteso: { sidebarCollapsed: true, tabs: [{ id: "wbs-1", screenId: "wbs", title: "WBS" }], activeTabId: "wbs-1" },
    },
    {
      nome: "an item without version is read as version 0",
      testo: JSON.stringify({ state: { sidebarCollapsed: true } }),
      atteso: { sidebarCollapsed: true, tabs: [], activeTabId: null },
    },
    {
      nome: "an item of version 1 is ignored",
      testo: JSON.stringify({ state: { sidebarCollapsed: true, tabs: [{ id: "a-1", screenId: "a", title: "A" }] }, version: 1 }),
      atteso: { sidebarCollapsed: false, tabs: [], activeTabId: null },
    },
    {
      nome: "text that is not JSON is ignored",
      testo: "{not json",
      atteso: { sidebarCollapsed: false, tabs: [], activeTabId: null },
    },
    {
      nome: "fields of the wrong shape fall back one by one",
      testo: JSON.stringify({ state: { sidebarCollapsed: "yes", tabs: "wbs", activeTabId: 7 }, version: 0 }),
      atteso: { sidebarCollapsed: false, tabs: [], activeTabId: null },
    },
    {
      nome: "damaged tab records and repeated screens are dropped, good ones kept",
      testo: JSON.stringify({
        state: {
          sidebarCollapsed: true,
          tabs: [
            { id: "wbs-1", screenId: "wbs", title: "WBS" },
            null,
            { id: 3, screenId: "gantt", title: "Gantt" },
            { id: "wbs-2", screenId: "wbs", title: "WBS again" },
            { id: "old-9", screenId: "vecchia", title: "Old" },
          ],
          activeTabId: "old-9",
        },
        version: 0,
      }),
      atteso: {
        sidebarCollapsed: true,
        tabs: [
          { id: "wbs-1", screenId: "wbs", title: "WBS" },
          { id: "old-9", screenId: "vecchia", title: "Old" },
        ],
        activeTabId: "old-9",
      },
    },
    {
      nome: "a state that is not an object is ignored",
      testo: JSON.stringify({ state: [1, 2], version: 0 }),
      atteso: { sidebarCollapsed: false, tabs: [], activeTabId: null },
    },
  ])("$nome", async ({ testo, atteso }) => {
    const errore = vi.spyOn(console, "error").mockImplementation(() => {});
    await ricarica(CHIAVE_LAYOUT, testo, storeLayout);
    const s = storeLayout.getState();
    expect({ sidebarCollapsed: s.sidebarCollapsed, tabs: s.tabs, activeTabId: s.activeTabId }).toEqual(atteso);
    expect(typeof s.toggleSidebar).toBe("function");
    errore.mockRestore();
  });

  test("a stored key named like an action cannot replace it", async () => {
    await ricarica(CHIAVE_LAYOUT, JSON.stringify({ state: { toggleSidebar: "x", altro: 1 }, version: 0 }), storeLayout);
    storeLayout.getState().toggleSidebar();
    expect(storeLayout.getState().sidebarCollapsed).toBe(true);
  });

  test("the stored item holds the three layout fields and never the dialog flags", () => {
    const s = storeLayout.getState();
    s.setCommandPaletteOpen(true);
    s.setDiagnosticsDialogOpen(true);
    s.openScreen("wbs", "WBS");
    const salvato = JSON.parse(localStorage.getItem(CHIAVE_LAYOUT)!);
    expect(salvato.version).toBe(0);
    expect(Object.keys(salvato.state).sort()).toEqual(["activeTabId", "sidebarCollapsed", "tabs"]);
    expect(Object.keys(salvato.state.tabs[0])).toEqual(["id", "screenId", "title"]);
  });

  test("an item that is not JSON is overwritten by the next change", async () => {
    await ricarica(CHIAVE_LAYOUT, "garbage", storeLayout);
    storeLayout.getState().toggleSidebar();
    expect(JSON.parse(localStorage.getItem(CHIAVE_LAYOUT)!).state.sidebarCollapsed).toBe(true);
  });
});

describe("tab actions", () => {
  const apri = (...schermi: string[]) => schermi.forEach((s) => storeLayout.getState().openScreen(s, s.toUpperCase()));
  const ordine = () => storeLayout.getState().tabs.map((t) => t.screenId);
  const attiva = () => storeLayout.getState().tabs.find((t) => t.id === storeLayout.getState().activeTabId)?.screenId;
  const id = (schermo: string) => storeLayout.getState().tabs.find((t) => t.screenId === schermo)!.id;

  test("opening a screen that has a tab activates it and keeps its first title", () => {
    storeLayout.getState().openScreen("report", "Status Report");
    apri("wbs");
    storeLayout.getState().openScreen("report", "Report");
    expect(ordine()).toEqual(["report", "wbs"]);
    expect(attiva()).toBe("report");
    expect(storeLayout.getState().tabs[0].title).toBe("Status Report");
  });

  test("a new tab's id is the screen id, a hyphen and the time", () => {
    vi.spyOn(Date, "now").mockReturnValue(1700000000000);
    apri("gantt");
    expect(storeLayout.getState().tabs[0].id).toBe("gantt-1700000000000");
    vi.restoreAllMocks();
  });

  test.each([
    { nome: "closing the active tab activates the last one, not a neighbour", attivaPrima: "b", chiudi: "b", atteso: "d" },
    { nome: "closing another tab keeps the active one", attivaPrima: "b", chiudi: "a", atteso: "b" },
    { nome: "closing the active last tab activates the new last one", attivaPrima: "d", chiudi: "d", atteso: "c" },
  ])("$nome", ({ attivaPrima, chiudi, atteso }) => {
    apri("a", "b", "c", "d");
    storeLayout.getState().setActiveTab(id(attivaPrima));
    storeLayout.getState().closeTab(id(chiudi));
    expect(attiva()).toBe(atteso);
  });

  test("closing every tab leaves none active", () => {
    apri("a");
    storeLayout.getState().closeTab(id("a"));
    expect(storeLayout.getState().activeTabId).toBeNull();
    apri("b", "c");
    storeLayout.getState().closeAllTabs();
    expect(storeLayout.getState().tabs).toEqual([]);
    expect(storeLayout.getState().activeTabId).toBeNull();
  });

  test.each([
    { nome: "forward", da: "a", a: "c", atteso: ["b", "c", "a", "d"] },
    { nome: "backward", da: "d", a: "b", atteso: ["a", "d", "b", "c"] },
    { nome: "onto itself", da: "b", a: "b", atteso: ["a", "b", "c", "d"] },
  ])("reorderTabs $nome", ({ da, a, atteso }) => {
    apri("a", "b", "c", "d");
    storeLayout.getState().reorderTabs(id(da), id(a));
    expect(ordine()).toEqual(atteso);
  });

  test("reorderTabs with an id not in the list changes nothing", () => {
    apri("a", "b");
    const prima = storeLayout.getState().tabs;
    storeLayout.getState().reorderTabs("nessuna", id("a"));
    expect(storeLayout.getState().tabs).toBe(prima);
  });
});

describe("appearance", () => {
  test.each([
    { nome: "above the range", x: 2, atteso: 1.4 },
    { nome: "below the range", x: 0.5, atteso: 0.8 },
    { nome: "inside", x: 1.1, atteso: 1.1 },
    { nome: "not a number", x: Number.NaN, atteso: 1 },
  ])("setFontScale $nome", ({ x, atteso }) => {
    storeAspetto.getState().setFontScale(x);
    expect(storeAspetto.getState().fontScale).toBe(atteso);
  });

  test("ten steps of +0.1 from 1 end exactly at 1.4", () => {
    for (let i = 0; i < 10; i++) storeAspetto.getState().setFontScale(storeAspetto.getState().fontScale + 0.1);
    expect(storeAspetto.getState().fontScale).toBe(1.4);
  });

  test.each([
    { nome: "light to dark", da: "chiaro", atteso: "scuro" },
    { nome: "dark to light", da: "scuro", atteso: "chiaro" },
    { nome: "an unknown stored theme to light", da: "blu", atteso: "chiaro" },
  ])("toggleTheme $nome", async ({ da, atteso }) => {
    await ricarica(CHIAVE_ASPETTO, JSON.stringify({ state: { theme: da, fontScale: 1 }, version: 0 }), storeAspetto);
    storeAspetto.getState().toggleTheme();
    expect(storeAspetto.getState().theme).toBe(atteso);
  });

  test.each([
    { nome: "a scale out of range", state: { theme: "scuro", fontScale: 9 }, atteso: { theme: "scuro", fontScale: 1 } },
    { nome: "a scale that is text", state: { theme: "scuro", fontScale: "1.2" }, atteso: { theme: "scuro", fontScale: 1 } },
    { nome: "a theme that is not text", state: { theme: 3, fontScale: 1.2 }, atteso: { theme: "chiaro", fontScale: 1.2 } },
  ])("a damaged stored appearance: $nome", async ({ state, atteso }) => {
    await ricarica(CHIAVE_ASPETTO, JSON.stringify({ state, version: 0 }), storeAspetto);
    const s = storeAspetto.getState();
    expect({ theme: s.theme, fontScale: s.fontScale }).toEqual(atteso);
  });

  test.each([
    { nome: "dark", tema: "scuro", scala: 1.2, attr: "dark", font: "120%" },
    { nome: "light", tema: "chiaro", scala: 1, attr: "light", font: "100%" },
    { nome: "anything else is light", tema: "blu", scala: 0.8, attr: "light", font: "80%" },
  ])("applicaAspetto $nome", ({ tema, scala, attr, font }) => {
    applicaAspetto(tema, scala);
    expect(document.documentElement.getAttribute("data-theme")).toBe(attr);
    expect(document.documentElement.style.fontSize).toBe(font);
  });
});

describe("project store", () => {
  const info = { projectName: "P", percorso: "/p.evmproj", statusDate: "2024-03-31", dataInizio: null, dataFinePrevista: null };

  test("opening a project signs the user out and resets the selections, keeping the EV basis", () => {
    const s = storeProgetto.getState();
    s.impostaProgetto(info);
    s.setAttore(4, "Ada", ["supervisore", "amministratore"]);
    s.setSnapshot(9, "2024-02-29", "finale");
    s.setScope(2, "Area A");
    s.setBaseline(3, "BL1");
    s.setEvBaseMode("bac_con_contingency");
    s.setAnomalyCount(6);
    s.impostaProgetto({ ...info, projectName: "P again" });
    const d = storeProgetto.getState();
    expect(d).toMatchObject({
      projectName: "P again",
      attoreId: null,
      userName: "—",
      userRole: "—",
      userRuoli: [],
      snapshotId: null,
      statusDate: "2024-03-31",
      statusDateState: "bozza",
      scopeId: null,
      perimetro: "Whole project",
      baselineId: null,
      baseline: "Startup",
      anomalyCount: 0,
      evBaseMode: "bac_con_contingency",
    });
  });

  test("setAttore joins the roles and null clears all four fields", () => {
    storeProgetto.getState().setAttore(4, "Ada", ["supervisore", "amministratore"]);
    expect(storeProgetto.getState().userRole).toBe("supervisore / amministratore");
    storeProgetto.getState().setAttore(null);
    expect(storeProgetto.getState()).toMatchObject({ attoreId: null, userName: "—", userRole: "—", userRuoli: [] });
  });

  test("setSnapshot without a state keeps the previous state", () => {
    storeProgetto.getState().setSnapshot(1, "2024-01-31", "provvisorio");
    storeProgetto.getState().setSnapshot(2, "2024-02-29");
    expect(storeProgetto.getState()).toMatchObject({ snapshotId: 2, statusDate: "2024-02-29", statusDateState: "provvisorio" });
  });
});
