import { create } from "zustand";
import { persist } from "zustand/middleware";
import { archivioLocale } from "./archivio";
import { booleano, fondiControllato, oggettoSemplice, testoONull } from "./persistenza";

export const CHIAVE_LAYOUT = "orvana.layout";

/** An open tab; `id` is the screen id, a hyphen and the time in ms when the tab was made. */
export interface Scheda {
  id: string;
  screenId: string;
  title: string;
}

export interface StatoLayout {
  sidebarCollapsed: boolean;
  tabs: Scheda[];
  activeTabId: string | null;
  commandPaletteOpen: boolean;
  importWizardOpen: boolean;
  resyncDialogOpen: boolean;
  diagnosticsDialogOpen: boolean;

  toggleSidebar: () => void;
  setCommandPaletteOpen: (b: boolean) => void;
  setImportWizardOpen: (b: boolean) => void;
  setResyncDialogOpen: (b: boolean) => void;
  setDiagnosticsDialogOpen: (b: boolean) => void;
  openScreen: (screenId: string, title: string) => void;
  closeTab: (id: string) => void;
  closeAllTabs: () => void;
  setActiveTab: (id: string | null) => void;
  reorderTabs: (spostata: string, bersaglio: string) => void;
}

type Salvato = Pick<StatoLayout, "sidebarCollapsed" | "tabs" | "activeTabId">;

/** Keeps the well-formed tab records of a stored list, each screen id once. */
export function schedeValide(x: unknown): Scheda[] {
  if (!Array.isArray(x)) return [];
  const viste = new Set<string>();
  const schede: Scheda[] = [];
  for (const s of x) {
    if (!oggettoSemplice(s)) continue;
    const { id, screenId, title } = s;
    if (typeof id !== "string" || typeof screenId !== "string" || typeof title !== "string") continue;
    if (viste.has(screenId)) continue;
    viste.add(screenId);
    schede.push({ id, screenId, title });
  }
  return schede;
}

/** The window's layout: sidebar, tabs and which dialog is open. Only the first three fields are stored. */
export const storeLayout = create<StatoLayout>()(
  persist(
    (set) => ({
      sidebarCollapsed: false,
      tabs: [],
      activeTabId: null,
      commandPaletteOpen: false,
      importWizardOpen: false,
      resyncDialogOpen: false,
      diagnosticsDialogOpen: false,

      toggleSidebar: () => set((s) => ({ sidebarCollapsed: !s.sidebarCollapsed })),
      setCommandPaletteOpen: (b) => set({ commandPaletteOpen: b }),
      setImportWizardOpen: (b) => set({ importWizardOpen: b }),
      setResyncDialogOpen: (b) => set({ resyncDialogOpen: b }),
      setDiagnosticsDialogOpen: (b) => set({ diagnosticsDialogOpen: b }),
      openScreen: (screenId, title) =>
        set((s) => {
          const esistente = s.tabs.find((t) => t.screenId === screenId);
          if (esistente) return { activeTabId: esistente.id };
          const nuova: Scheda = { id: `${screenId}-${Date.now()}`, screenId, title };
          return { tabs: [...s.tabs, nuova], activeTabId: nuova.id };
        }),
      closeTab: (id) =>
        set((s) => {
          const tabs = s.tabs.filter((t) => t.id !== id);
          if (tabs.length === s.tabs.length) return s;
          const activeTabId = s.activeTabId === id ? (tabs.at(-1)?.id ?? null) : s.activeTabId;
          return { tabs, activeTabId };
        }),
      closeAllTabs: () => set({ tabs: [], activeTabId: null }),
      setActiveTab: (id) => set({ activeTabId: id }),
      reorderTabs: (spostata, bersaglio) =>
        set((s) => {
          const da = s.tabs.findIndex((t) => t.id === spostata);
          const a = s.tabs.findIndex((t) => t.id === bersaglio);
          if (da < 0 || a < 0 || da === a) return s;
          const tabs = [...s.tabs];
          const [scheda] = tabs.splice(da, 1);
          tabs.splice(a, 0, scheda);
          return { tabs };
        }),
    }),
    {
      name: CHIAVE_LAYOUT,
      version: 0,
      storage: archivioLocale<Salvato>(),
      partialize: (s): Salvato => ({ sidebarCollapsed: s.sidebarCollapsed, tabs: s.tabs, activeTabId: s.activeTabId }),
      merge: (salvato, attuale) =>
        fondiControllato(salvato, attuale, (v, a) => ({
          sidebarCollapsed: booleano(v.sidebarCollapsed, a.sidebarCollapsed),
          tabs: schedeValide(v.tabs),
          activeTabId: testoONull(v.activeTabId),
        })),
    },
  ),
);
