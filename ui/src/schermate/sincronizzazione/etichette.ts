// How the synchronisation screen names a row: the way people know it (a task by its UID and name, a card by its
// task, board and column, a daily report by its date), built from the label the core sends with every row,
// conflict and pull outcome. A row whose label is empty (a row deleted everywhere it could be read) falls back to
// its kind and the start of its global id.
import { formatoData, formatoDataOra, formatoEuroFinoA2, TRATTINO } from "@/formati";
import { etichettaCategoria, etichettaStato } from "@/documenti/tipi";
import { ETICHETTE_TIPO_BASELINE } from "@/schermate/baseline/calcoli";
import { ETICHETTE_STATO_VOCE as STATI_AVANZAMENTO } from "@/schermate/avanzamento/avanzamento";
import {
  ETICHETTE_GRAVITA,
  ETICHETTE_PRIORITA,
  ETICHETTE_STATO_VOCE,
  ETICHETTE_TIPO_CAMPO,
  etichetta as etichettaDa,
} from "@/schermate/registri/registri";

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

/** Fields as the screens that edit them call them; a field of one table only is named under that table. */
const CAMPI: Record<string, string> = {
  name: "Name",
  code: "Code",
  title: "Title",
  description: "Description",
  note: "Note",
  content: "Text",
  color: "Colour",
  position: "Position",
  state: "State",
  category: "Category",
  severity: "Severity",
  priority: "Priority",
  due_date: "Due date",
  created_at: "Created",
  created_by: "Created by",
  closed_at: "Closed",
  verified_by: "Verified by",
  verified_at: "Verified",
  owner_user_id: "Owner",
  approver_user_id: "Approver",
  task_id: "Task",
  wbs_id: "WBS",
  parent_id: "Parent WBS node",
  board_id: "Board",
  column_id: "Column",
  resource_id: "Resource",
  baseline_id: "Baseline",
  field_id: "Field",
  daily_report_id: "Daily report",
  subtask_id: "Card",
  workstream_id: "Workstream",
  control_account_id: "Control account",
  parent_task_id: "Parent task",
  kanban_board_id: "Board",
  "task:uid_source": "UID",
  "task:phase": "Phase",
  "task:is_summary": "Summary",
  "task:is_milestone": "Milestone",
  "task:ev_method": "EV method",
  "task:weight_pct": "Weight %",
  "task:start_planned": "Start",
  "task:finish_planned": "Finish",
  "task:duration_planned_days": "Duration (days)",
  "task:float_days": "Float (days)",
  "task:is_critical": "Critical",
  "task:predecessori": "Predecessors",
  "wbs:bac": "Budget (BAC)",
  "user_profile:user_uid": "User ID",
  "user_profile:display_name": "Name",
  "user_profile:active": "Active",
  "user_profile:password_hash": "Password",
  "user_profile:public_key": "Public key",
  "scope:rule_kind": "Rule",
  "scope:rule_json": "Rule settings",
  "resource:type": "Type",
  "resource:std_rate": "Standard rate",
  "resource:overtime_rate": "Overtime rate",
  "resource:cost_per_use": "Cost per use",
  "resource:real_hourly_cost": "Real hourly cost",
  "assignment:units": "Units",
  "baseline:kind": "Type",
  "baseline:locked": "Locked",
  "baseline:archiviata": "Archived",
  "baseline:bac_direct": "Direct BAC",
  "baseline:bac_indirect": "Indirect BAC",
  "baseline:bac_contingency": "Contingency",
  "baseline:bac_total": "Total BAC",
  "baseline_scope:included": "Included",
  "baseline_task:start": "Start",
  "baseline_task:finish": "Finish",
  "baseline_task:duration": "Duration",
  "baseline_task:work": "Work",
  "baseline_task:cost": "Cost",
  "kanban_column:is_done": "Done column",
  "kanban_column:wip_limit": "WIP limit",
  "kanban_subtask:effort_points": "Effort points",
  "daily_report:report_date": "Date",
  "daily_report_field_def:field_type": "Type",
  "daily_report_field_def:active": "Active",
  "daily_report_field_value:value": "Value",
  "documento:doc_code": "Code",
  "documento:revision": "Revision",
  "documento:body_md": "Body",
  "documento:header_text": "Header",
  "documento:footer_text": "Footer",
  "documento:signatures_json": "Signatures",
  "documento:signatures_position": "Signature position",
  "documento:logo_data_url": "Logo",
  "documento:show_logo": "Show logo",
  "documento:template_key": "Template",
  "documento:updated_at": "Updated",
};

/** A field as the screens label it: "Duration (days)", not duration_planned_days. */
export function nomeCampo(entity: string, campo: string): string {
  const nome = CAMPI[`${entity}:${campo}`] ?? CAMPI[campo];
  if (nome) return nome;
  // A column no screen shows: its name in words.
  const parole = campo.replace(/_id$/, "").replace(/_/g, " ");
  return parole.charAt(0).toUpperCase() + parole.slice(1);
}

/** Values stored as a code that the row's own screen shows by a label: a state, a severity, a kind. */
const CODICI: Record<string, (v: string) => string> = {
  "punch_item:state": (v) => etichettaDa(ETICHETTE_STATO_VOCE, v),
  "open_point:state": (v) => etichettaDa(ETICHETTE_STATO_VOCE, v),
  "punch_item:severity": (v) => etichettaDa(ETICHETTE_GRAVITA, v),
  "open_point:priority": (v) => etichettaDa(ETICHETTE_PRIORITA, v),
  "daily_report_field_def:field_type": (v) => etichettaDa(ETICHETTE_TIPO_CAMPO, v),
  "documento:state": etichettaStato,
  "documento:category": etichettaCategoria,
  "baseline:kind": (v) => etichettaDa(ETICHETTE_TIPO_BASELINE, v),
  "progress_entry:state": (v) => etichettaDa(STATI_AVANZAMENTO, v),
};

/** Flags the file keeps as 0 and 1, which the screens show as a tick: here yes or no. */
const SI_NO = new Set([
  "task:is_summary",
  "task:is_milestone",
  "task:is_critical",
  "kanban_column:is_done",
  "user_profile:active",
  "daily_report_field_def:active",
  "baseline:locked",
  "baseline:archiviata",
  "baseline_scope:included",
  "documento:show_logo",
]);

/** Members that hold an amount in euros: budgets, costs and rates. */
const IMPORTI = new Set([
  "wbs:bac",
  "baseline:bac_direct",
  "baseline:bac_indirect",
  "baseline:bac_contingency",
  "baseline:bac_total",
  "baseline_task:cost",
  "baseline_timephased:cost",
  "resource:std_rate",
  "resource:overtime_rate",
  "resource:cost_per_use",
  "resource:real_hourly_cost",
  "progress_entry:actual_cost",
]);

/**
 * A field's value as the row's own screen shows it: a state by its label ("In progress", not in_progress), a flag as
 * yes or no, an amount in euros ("8.400 €"), a day and an instant in the screens' date format; anything else as
 * valoreVisibile shows it.
 */
export function valoreCampo(entity: string, campo: string, valore: unknown): string {
  if (valore === null || valore === undefined) return TRATTINO;
  const chiave = `${entity}:${campo}`;
  if (typeof valore === "string") {
    const codice = CODICI[chiave];
    if (codice) return codice(valore);
    if (/^\d{4}-\d{2}-\d{2}(T|$)/.test(valore)) {
      const f = formatoDataOra(valore);
      return f === TRATTINO ? valore : f;
    }
    return valore;
  }
  if (SI_NO.has(chiave) && (valore === 0 || valore === 1)) return valore === 1 ? "yes" : "no";
  if (IMPORTI.has(chiave) && typeof valore === "number") return formatoEuroFinoA2(valore);
  if (valore === true) return "yes";
  if (valore === false) return "no";
  if (typeof valore === "object") return JSON.stringify(valore);
  return String(valore);
}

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
