// Every action of the main window, listed once. The menu bar, the palette, the shortcuts and the Home buttons run
// these entries by id, so labels, shortcuts and actions cannot disagree between them.
import { avvisoFaseSuccessiva, nellaShell } from "@/ponte/comandi";
import { applicaAspetto, storeAspetto } from "@/stato/aspetto";
import { storeLayout } from "@/stato/layout";
import { NAVIGAZIONE } from "./navigazione";
import { apriProgetto, nuovoProgetto } from "./progetti";
import { AZIONI_FILE, DIALOGHI_CORNICE } from "./estensioni";

export type GruppoComando = "Go to" | "View" | "File" | "Project" | "Analysis" | "Help";

export interface ComandoUi {
  id: string;
  etichetta: string;
  gruppo: GruppoComando;
  /** The one spelling of the shortcut: shown in menus and the palette, and matched by the key listener. */
  scorciatoia?: string;
  esegui: () => void;
}

const apri = (screenId: string, titolo: string) => () => storeLayout.getState().openScreen(screenId, titolo);

// Actions that other parts of the application supply (estensioni.ts); until they exist the command says so.
function daEstensione(etichetta: string, azione: () => (() => unknown) | undefined) {
  return () => {
    const a = azione();
    if (!nellaShell() || !a) avvisoFaseSuccessiva(etichetta);
    else void a();
  };
}

function cambiaScala(delta: number) {
  const s = storeAspetto.getState();
  s.setFontScale(s.fontScale + delta);
  const { theme, fontScale } = storeAspetto.getState();
  applicaAspetto(theme, fontScale);
}

function schermoIntero() {
  if (document.fullscreenElement) void document.exitFullscreen?.().catch(() => {});
  else void document.documentElement.requestFullscreen?.().catch(() => {});
}

const VAI: ComandoUi[] = NAVIGAZIONE.flatMap((g) =>
  g.items.map((v) => ({ id: `vai.${v.id}`, etichetta: `Go to ${v.label}`, gruppo: "Go to" as const, esegui: apri(v.id, v.label) })),
);

const VISTA: ComandoUi[] = [
  {
    id: "vista.tema",
    etichetta: "Toggle light/dark theme",
    gruppo: "View",
    esegui: () => {
      storeAspetto.getState().toggleTheme();
      const { theme, fontScale } = storeAspetto.getState();
      applicaAspetto(theme, fontScale);
    },
  },
  {
    id: "vista.sidebar",
    etichetta: "Show/hide sidebar",
    gruppo: "View",
    scorciatoia: "Ctrl+B",
    esegui: () => storeLayout.getState().toggleSidebar(),
  },
  { id: "vista.chiudi-schede", etichetta: "Close all tabs", gruppo: "View", esegui: () => storeLayout.getState().closeAllTabs() },
  { id: "vista.schermo-intero", etichetta: "Full screen", gruppo: "View", scorciatoia: "F11", esegui: schermoIntero },
  { id: "vista.testo-piu-grande", etichetta: "Increase text size", gruppo: "View", esegui: () => cambiaScala(0.1) },
  { id: "vista.testo-piu-piccolo", etichetta: "Decrease text size", gruppo: "View", esegui: () => cambiaScala(-0.1) },
];

const ALTRI: ComandoUi[] = [
  {
    id: "file.importa-workbook",
    etichetta: "Import Excel workbook…",
    gruppo: "File",
    esegui: daEstensione("Import Excel workbook…", () => AZIONI_FILE.importaWorkbook),
  },
  {
    id: "file.esporta-workbook",
    etichetta: "Export Excel workbook…",
    gruppo: "File",
    esegui: daEstensione("Export Excel workbook…", () => AZIONI_FILE.esportaWorkbook),
  },
  { id: "progetto.monitoraggio", etichetta: "EVM Monitoring…", gruppo: "Project", esegui: apri("monitoraggio", "EVM Monitoring") },
  { id: "progetto.governance", etichetta: "Cost governance…", gruppo: "Project", esegui: apri("governance-costi", "Cost governance") },
  {
    id: "progetto.blocca-baseline",
    etichetta: "Lock baseline…",
    gruppo: "Project",
    esegui: apri("baseline-cr", "Baseline and change requests"),
  },
  {
    id: "progetto.change-request",
    etichetta: "New change request…",
    gruppo: "Project",
    esegui: apri("baseline-cr", "Baseline and change requests"),
  },
  {
    id: "analisi.confronta-baseline",
    etichetta: "Compare baseline…",
    gruppo: "Analysis",
    esegui: apri("baseline-cr", "Baseline and change requests"),
  },
  { id: "analisi.eac", etichetta: "EAC forecast…", gruppo: "Analysis", esegui: apri("forecast", "Forecast") },
  { id: "analisi.earned-schedule", etichetta: "Earned Schedule", gruppo: "Analysis", esegui: apri("forecast", "Forecast") },
  { id: "analisi.qualita-dati", etichetta: "Data quality…", gruppo: "Analysis", esegui: apri("qualita-dati", "Data quality") },
  { id: "file.esporta-report", etichetta: "Export PDF report…", gruppo: "File", esegui: apri("report", "Report") },
  { id: "progetto.calendari", etichetta: "Working calendars…", gruppo: "Project", esegui: apri("calendari", "Working calendars") },
  { id: "progetto.nuovo-task", etichetta: "New task…", gruppo: "Project", esegui: apri("task-risorse", "Tasks and resources") },
  { id: "file.nuovo", etichetta: "New project…", gruppo: "File", esegui: () => void nuovoProgetto() },
  { id: "file.apri", etichetta: "Open project…", gruppo: "File", esegui: () => void apriProgetto() },
  {
    id: "file.importa-piano",
    etichetta: "Import plan from MS Project export…",
    gruppo: "File",
    esegui: () => {
      if (!nellaShell() || !DIALOGHI_CORNICE.importaPiano) avvisoFaseSuccessiva("Import plan from MS Project export…");
      else storeLayout.getState().setImportWizardOpen(true);
    },
  },
  {
    id: "progetto.risincronizza",
    etichetta: "Re-sync plan",
    gruppo: "Project",
    esegui: () => {
      if (!DIALOGHI_CORNICE.risincronizzaPiano) avvisoFaseSuccessiva("Re-sync plan");
      else storeLayout.getState().setResyncDialogOpen(true);
    },
  },
  {
    id: "aiuto.diagnostica",
    etichetta: "Diagnostics…",
    gruppo: "Help",
    esegui: () => storeLayout.getState().setDiagnosticsDialogOpen(true),
  },
  { id: "aiuto.guida", etichetta: "Guide", gruppo: "Help", esegui: apri("guida", "Guide") },
  { id: "aiuto.about", etichetta: "About", gruppo: "Help", esegui: apri("about", "About") },
];

export const COMANDI_UI: readonly ComandoUi[] = [...VAI, ...VISTA, ...ALTRI];

const PER_ID = new Map(COMANDI_UI.map((c) => [c.id, c]));

export function comandoUi(id: string): ComandoUi | undefined {
  return PER_ID.get(id);
}

/** Runs a UI command by id; an id that is not in the list does nothing. */
export function eseguiComandoUi(id: string): void {
  PER_ID.get(id)?.esegui();
}

/** Groups in the order in which each first occurs in the list. */
export function gruppiComandi(comandi: readonly ComandoUi[] = COMANDI_UI): { gruppo: GruppoComando; comandi: ComandoUi[] }[] {
  const gruppi = new Map<GruppoComando, ComandoUi[]>();
  for (const c of comandi) {
    const lista = gruppi.get(c.gruppo);
    if (lista) lista.push(c);
    else gruppi.set(c.gruppo, [c]);
  }
  return [...gruppi].map(([gruppo, comandi]) => ({ gruppo, comandi }));
}

export type VoceMenu = { commandId: string } | "separatore";

export interface MenuBarra {
  id: string;
  label: string;
  entries: VoceMenu[];
}

const S = "separatore" as const;
const v = (...ids: (string | typeof S)[]): VoceMenu[] => ids.map((x) => (x === S ? S : { commandId: x }));

export const MENU_BARRA: readonly MenuBarra[] = [
  {
    id: "file",
    label: "File",
    entries: v("file.nuovo", "file.apri", S, "file.importa-piano", "file.importa-workbook", S, "file.esporta-workbook", "file.esporta-report"),
  },
  {
    id: "vista",
    label: "View",
    entries: v("vista.tema", "vista.testo-piu-grande", "vista.testo-piu-piccolo", S, "vista.sidebar", "vista.chiudi-schede", S, "vista.schermo-intero"),
  },
  {
    id: "progetto",
    label: "Project",
    entries: v(
      "progetto.nuovo-task",
      "progetto.calendari",
      "progetto.monitoraggio",
      "progetto.governance",
      S,
      "progetto.blocca-baseline",
      "progetto.change-request",
      S,
      "progetto.risincronizza",
    ),
  },
  { id: "avanzamento", label: "Progress", entries: v("vai.avanzamento") },
  {
    id: "analisi",
    label: "Analysis",
    entries: v("vai.dashboard", "analisi.eac", "analisi.earned-schedule", S, "analisi.confronta-baseline", "analisi.qualita-dati"),
  },
  { id: "aiuto", label: "Help", entries: v("aiuto.guida", "aiuto.diagnostica", S, "aiuto.about") },
];

/**
 * The shortcut string of a key event, spelled as the list spells shortcuts: Cmd counts as Ctrl, Shift and Alt are
 * not looked at, a letter is upper-cased ("Ctrl+B"), a named key keeps its name ("F11").
 */
export function stringaScorciatoia(e: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">): string {
  const tasto = e.key.length === 1 ? e.key.toUpperCase() : e.key;
  return e.ctrlKey || e.metaKey ? `Ctrl+${tasto}` : tasto;
}

export const SCORCIATOIE: ReadonlyMap<string, string> = new Map(
  COMANDI_UI.filter((c) => c.scorciatoia).map((c) => [c.scorciatoia!, c.id]),
);

/** The main window's global keys (F11, Ctrl+B); true when the event was one of them and has been handled. */
export function gestisciScorciatoia(e: KeyboardEvent): boolean {
  const id = SCORCIATOIE.get(stringaScorciatoia(e));
  if (!id) return false;
  e.preventDefault();
  eseguiComandoUi(id);
  return true;
}
