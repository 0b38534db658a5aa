// The seven tables that use the grid, as their screens configure it. The columns stay with each screen; what is
// fixed per table (pinned columns, quick filters, cell kinds, empty message) lives here, ready to spread into
// GrigliaDati: <GrigliaDati {...TABELLE_GRIGLIA.risorse} columns={…} data={…} onCellEdit={…} />.
import type { FiltroRapido, TipoCella } from "./tipi";

/** The fields of a task-list row that the quick filters read. */
export interface RigaFiltriTask {
  cpiLight: string;
  spiLight: string;
  critico: boolean;
  milestone: boolean;
}

const fuoriSoglia = (luce: string) => luce === "rosso" || luce === "giallo";

export const FILTRI_RAPIDI_TASK: FiltroRapido<RigaFiltriTask>[] = [
  { id: "fuori-soglia", label: "Off-threshold", predicate: (r) => fuoriSoglia(r.cpiLight) || fuoriSoglia(r.spiLight) },
  { id: "critici", label: "Critical", predicate: (r) => r.critico },
  { id: "milestone", label: "Milestones", predicate: (r) => r.milestone },
];

/** Cell kinds by column: "input" on the editable columns, "calcolato" on the computed ones, else "normale". */
export function tipiPerColonna(input: readonly string[], calcolate: readonly string[] = []) {
  return (_riga: unknown, columnId: string): TipoCella =>
    input.includes(columnId) ? "input" : calcolate.includes(columnId) ? "calcolato" : "normale";
}

export const TABELLE_GRIGLIA = {
  "task-evm": {
    tableId: "task-evm",
    pinnedColumnIds: ["uid", "wbs", "nome"],
    pinnedRightColumnIds: ["azioni"],
    quickFilters: FILTRI_RAPIDI_TASK,
    getCellKind: tipiPerColonna(["wbs", "nome", "padreUid", "predecessori", "durataGiorni", "inizioPianificato", "finePianificata"]),
    emptyMessage: "No task. Fill in the form below or import a plan.",
  },
  risorse: {
    tableId: "risorse",
    pinnedColumnIds: ["nome"],
    getCellKind: tipiPerColonna(["tariffa", "costoOrarioReale"], ["costoPianificato"]),
    emptyMessage: "No resource: it comes from the imported plan or is created below.",
  },
  assegnazioni: {
    tableId: "assegnazioni",
    pinnedColumnIds: ["taskUid"],
    pinnedRightColumnIds: ["azioni"],
    getCellKind: tipiPerColonna(["percentuale"], ["orePianificate", "costoPianificato"]),
    emptyMessage: "No assignment.",
  },
  baseline: {
    tableId: "baseline",
    pinnedColumnIds: ["nome"],
    pinnedRightColumnIds: ["azioni"],
    getCellKind: tipiPerColonna([]),
    emptyMessage: "No active baseline: lock one once the WBS budget is defined.",
  },
  "confronto-baseline": {
    tableId: "confronto-baseline",
    pinnedColumnIds: ["codice"],
    getCellKind: tipiPerColonna([]),
    emptyMessage:
      "No comparable data: this pair of baselines has no task-level baseline data (budget-only baselines compare at zero).",
  },
  "change-request": {
    tableId: "change-request",
    pinnedColumnIds: ["crId"],
    pinnedRightColumnIds: ["approvazione"],
    getCellKind: tipiPerColonna([]),
    emptyMessage: "No change request. A locked baseline only changes through an approved change request.",
  },
  "baseline-scope": {
    tableId: "baseline-scope",
    pinnedColumnIds: ["codice"],
    // The note is an input only for a user who may manage baselines: the screen passes tipoCellaScope(puoGestire).
    getCellKind: tipiPerColonna([]),
    emptyMessage: "No WBS node yet.",
  },
} as const;

/** The baseline scope's note is editable, and so an input, only for a user who may manage baselines. */
export function tipoCellaScope(puoGestire: boolean) {
  return tipiPerColonna(puoGestire ? ["nota"] : []);
}
