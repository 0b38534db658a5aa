// How the synchronisation screen names a row: the way people know it (a task by its UID and name, a card by its
// task, board and column, a daily report by its date), built from the label the core sends with every row,
// conflict and pull outcome. A row whose label is empty (a row deleted everywhere it could be read) falls back to
// its kind and the start of its global id.
import { formatoData, TRATTINO } from "@/formati";

export interface Etichetta {
  codice?: string;
  nome?: string;
  lavagna?: string;
  colonna?: string;
  task?: string;
  scheda?: string;
  baseline?: string;
  risorsa?: string;
  data?: string;
}

/** The kind of row each synchronised table holds, as the screens call it. */
const TIPI: Record<string, string> = {
  user_profile: "User",
  scope: "Scope",
  task: "Task",
  wbs: "WBS",
  control_account: "Control account",
  resource: "Resource",
  assignment: "Assignment",
  progress_entry: "Progress entry",
  baseline: "Baseline",
  baseline_scope: "Baseline scope",
  baseline_task: "Baseline task",
  baseline_timephased: "Baseline time-phased values",
  kanban_board: "Board",
  kanban_column: "Column",
  kanban_subtask: "Card",
  kanban_subtask_note: "Note",
  daily_report: "Daily report",
  daily_report_field_def: "Daily report field",
  daily_report_field_value: "Field",
  punch_item: "Punch item",
  open_point: "Open point",
  documento: "Document",
};

export const nomeTipo = (entity: string) => TIPI[entity] ?? entity;

const tra = (s: string) => `«${s}»`;

/** A date as the other screens show it; a text that is not a date stays as it came. */
function data(s: string): string {
  const f = formatoData(s);
  return f === TRATTINO ? s : f;
}

/** "Kind code · name" when the row has a code, "Kind «name»" when it has only a name. */
function codiceENome(tipo: string, e: Etichetta): string | null {
  if (e.codice && e.nome) return `${tipo} ${e.codice} · ${e.nome}`;
  if (e.codice) return `${tipo} ${e.codice}`;
  if (e.nome) return `${tipo} ${tra(e.nome)}`;
  return null;
}

/** The label's own part for each table; null when the label holds nothing that table uses. */
function testoEtichetta(entity: string, e: Etichetta): string | null {
  const tipo = nomeTipo(entity);
  const dettagli = (...parti: (string | false | undefined)[]) => parti.filter((p): p is string => !!p).join(" · ");
  const conDettagli = (testa: string | null, ...parti: (string | false | undefined)[]) => {
    const resto = dettagli(...parti);
    if (!testa) return resto ? `${tipo} · ${resto}` : null;
    return resto ? `${testa} · ${resto}` : testa;
  };
  switch (entity) {
    case "task":
    case "wbs":
    case "documento":
      return codiceENome(tipo, e);
    case "user_profile":
      if (e.codice && e.nome) return `${tipo} ${e.codice} (${e.nome})`;
      return codiceENome(tipo, e);
    case "daily_report":
      return e.codice ? `${tipo} ${data(e.codice)}` : null;
    case "daily_report_field_value":
      return conDettagli(e.nome ? `${tipo} ${tra(e.nome)}` : null, e.data && `daily report ${data(e.data)}`);
    case "kanban_column":
      return conDettagli(e.nome ? `${tipo} ${tra(e.nome)}` : null, e.lavagna && `board ${tra(e.lavagna)}`);
    case "kanban_subtask":
      return conDettagli(
        e.nome ? `${tipo} ${tra(e.nome)}` : null,
        e.task && `task ${e.task}`,
        e.lavagna && `board ${tra(e.lavagna)}`,
        e.colonna && `column ${tra(e.colonna)}`,
      );
    case "kanban_subtask_note":
      if (e.nome && e.scheda) return `${tipo} ${tra(e.nome)} on card ${tra(e.scheda)}`;
      return conDettagli(e.nome ? `${tipo} ${tra(e.nome)}` : null, e.scheda && `card ${tra(e.scheda)}`);
    case "punch_item":
    case "open_point":
      return conDettagli(e.nome ? `${tipo} ${tra(e.nome)}` : null, e.task && `task ${e.task}`);
    case "assignment":
      return conDettagli(null, e.risorsa && `resource ${tra(e.risorsa)}`, e.task && `task ${e.task}`);
    case "baseline_scope":
      return conDettagli(null, e.codice && `WBS ${e.codice}`, e.baseline && `baseline ${tra(e.baseline)}`);
    case "baseline_task":
    case "baseline_timephased":
      return conDettagli(null, e.task && `task ${e.task}`, e.baseline && `baseline ${tra(e.baseline)}`);
    case "progress_entry":
      return conDettagli(null, e.task && `task ${e.task}`, e.data && data(e.data));
    default:
      return codiceENome(tipo, e);
  }
}

/** A row as people know it: "Task 12 · Scavo", "Column «Doing» · board «Cantiere»", "Daily report …". */
export function nomeRiga(r: { entity: string; entityGlobalUid: string; etichetta?: Etichetta | null }): string {
  return testoEtichetta(r.entity, r.etichetta ?? {}) ?? `${nomeTipo(r.entity)} #${r.entityGlobalUid.slice(0, 8)}`;
}
