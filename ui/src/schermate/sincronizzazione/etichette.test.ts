import { describe, expect, test } from "vitest";
import { formatoData } from "@/formati";
import { formatoDataOra } from "@/formati";
import { nomeCampo, nomeRiga, valoreCampo, type Etichetta } from "./etichette";

const GID = "01a277ed-f118-7732-a959-fe91d85d930e";
const giorno = formatoData("2026-03-02");

describe("rows named as people know them", () => {
  test.each<{ nome: string; entity: string; etichetta: Etichetta | undefined; atteso: string }>([
    { nome: "task", entity: "task", etichetta: { codice: "12", nome: "Scavo" }, atteso: "Task 12 · Scavo" },
    { nome: "task_without_name", entity: "task", etichetta: { codice: "12" }, atteso: "Task 12" },
    { nome: "wbs", entity: "wbs", etichetta: { codice: "1.2", nome: "Strutture" }, atteso: "WBS 1.2 · Strutture" },
    { nome: "board", entity: "kanban_board", etichetta: { nome: "Cantiere" }, atteso: "Board «Cantiere»" },
    {
      nome: "column",
      entity: "kanban_column",
      etichetta: { nome: "Doing", lavagna: "Cantiere" },
      atteso: "Column «Doing» · board «Cantiere»",
    },
    {
      nome: "card",
      entity: "kanban_subtask",
      etichetta: { nome: "Casseri", task: "3", lavagna: "Cantiere", colonna: "Da fare" },
      atteso: "Card «Casseri» · task 3 · board «Cantiere» · column «Da fare»",
    },
    {
      nome: "card_note",
      entity: "kanban_subtask_note",
      etichetta: { nome: "Portare i casseri", scheda: "Casseri" },
      atteso: "Note «Portare i casseri» on card «Casseri»",
    },
    { nome: "daily_report", entity: "daily_report", etichetta: { codice: "2026-03-02" }, atteso: `Daily report ${giorno}` },
    {
      nome: "field_value",
      entity: "daily_report_field_value",
      etichetta: { nome: "Meteo", data: "2026-03-02" },
      atteso: `Field «Meteo» · daily report ${giorno}`,
    },
    { nome: "field_def", entity: "daily_report_field_def", etichetta: { nome: "Meteo" }, atteso: "Daily report field «Meteo»" },
    {
      nome: "punch_item",
      entity: "punch_item",
      etichetta: { nome: "Fondo irregolare", task: "3" },
      atteso: "Punch item «Fondo irregolare» · task 3",
    },
    { nome: "open_point", entity: "open_point", etichetta: { nome: "Quote pila" }, atteso: "Open point «Quote pila»" },
    { nome: "document_with_code", entity: "documento", etichetta: { codice: "VB-01", nome: "Verbale" }, atteso: "Document VB-01 · Verbale" },
    { nome: "document_title_only", entity: "documento", etichetta: { nome: "Verbale" }, atteso: "Document «Verbale»" },
    { nome: "user", entity: "user_profile", etichetta: { codice: "mrossi", nome: "Mario Rossi" }, atteso: "User mrossi (Mario Rossi)" },
    {
      nome: "assignment",
      entity: "assignment",
      etichetta: { risorsa: "Gru", task: "3" },
      atteso: "Assignment · resource «Gru» · task 3",
    },
    {
      nome: "baseline_task",
      entity: "baseline_task",
      etichetta: { task: "3", baseline: "B1" },
      atteso: "Baseline task · task 3 · baseline «B1»",
    },
    {
      nome: "progress_entry",
      entity: "progress_entry",
      etichetta: { task: "3", data: "2026-03-02" },
      atteso: `Progress entry · task 3 · ${giorno}`,
    },
    { nome: "date_that_is_not_a_date", entity: "daily_report", etichetta: { codice: "ieri" }, atteso: "Daily report ieri" },
    { nome: "empty_label", entity: "daily_report", etichetta: {}, atteso: "Daily report #01a277ed" },
    { nome: "no_label", entity: "task", etichetta: undefined, atteso: "Task #01a277ed" },
    { nome: "label_without_the_table_s_members", entity: "kanban_column", etichetta: { codice: "x" }, atteso: "Column #01a277ed" },
    { nome: "unknown_table", entity: "tabella_nuova", etichetta: {}, atteso: "tabella_nuova #01a277ed" },
  ])("$nome", ({ entity, etichetta, atteso }) => {
    expect(nomeRiga({ entity, entityGlobalUid: GID, etichetta })).toBe(atteso);
  });
});

describe("fields named as the screens label them", () => {
  test.each([
    { entity: "task", campo: "duration_planned_days", atteso: "Duration (days)" },
    { entity: "task", campo: "wbs_id", atteso: "WBS" },
    { entity: "kanban_subtask", campo: "column_id", atteso: "Column" },
    { entity: "scope", campo: "owner_user_id", atteso: "Owner" },
    { entity: "baseline", campo: "archiviata", atteso: "Archived" },
    { entity: "user_profile", campo: "user_uid", atteso: "User ID" },
    { entity: "daily_report", campo: "report_date", atteso: "Date" },
    { entity: "resource", campo: "rate_source", atteso: "Rate source" },
  ])("$entity.$campo is $atteso", ({ entity, campo, atteso }) => {
    expect(nomeCampo(entity, campo)).toBe(atteso);
  });
});

describe("values shown as the row's own screen shows them", () => {
  test.each<{ nome: string; entity: string; campo: string; valore: unknown; atteso: string }>([
    { nome: "punch_state", entity: "punch_item", campo: "state", valore: "in_progress", atteso: "In progress" },
    { nome: "open_point_state", entity: "open_point", campo: "state", valore: "verified", atteso: "Verified" },
    { nome: "severity", entity: "punch_item", campo: "severity", valore: "critical", atteso: "Critical" },
    { nome: "priority", entity: "open_point", campo: "priority", valore: "high", atteso: "High" },
    { nome: "document_state", entity: "documento", campo: "state", valore: "in_review", atteso: "In review" },
    { nome: "baseline_kind", entity: "baseline", campo: "kind", valore: "stima", atteso: "Estimate" },
    { nome: "field_type", entity: "daily_report_field_def", campo: "field_type", valore: "boolean", atteso: "Yes/No" },
    { nome: "progress_state", entity: "progress_entry", campo: "state", valore: "inviato", atteso: "pending approval" },
    { nome: "state_not_known", entity: "punch_item", campo: "state", valore: "sospeso", atteso: "sospeso" },
    { nome: "flag_set", entity: "task", campo: "is_milestone", valore: 1, atteso: "yes" },
    { nome: "flag_clear", entity: "kanban_column", campo: "is_done", valore: 0, atteso: "no" },
    { nome: "number_that_is_no_flag", entity: "kanban_column", campo: "position", valore: 1, atteso: "1" },
    { nome: "day", entity: "daily_report", campo: "report_date", valore: "2026-12-16", atteso: "16/12/2026" },
    { nome: "instant", entity: "daily_report", campo: "created_at", valore: "2026-12-16T09:30:00Z", atteso: formatoDataOra("2026-12-16T09:30:00Z") },
    { nome: "same_word_elsewhere", entity: "task", campo: "name", valore: "in_progress", atteso: "in_progress" },
    { nome: "empty", entity: "punch_item", campo: "state", valore: null, atteso: "—" },
    { nome: "wbs_budget", entity: "wbs", campo: "bac", valore: 8400, atteso: "8.400\u00a0€" },
    { nome: "baseline_total", entity: "baseline", campo: "bac_total", valore: 443200.5, atteso: "443.200,5\u00a0€" },
    { nome: "rate", entity: "resource", campo: "std_rate", valore: 45, atteso: "45\u00a0€" },
    { nome: "planned_cost", entity: "baseline_task", campo: "cost", valore: 12000, atteso: "12.000\u00a0€" },
    { nome: "amount_missing", entity: "wbs", campo: "bac", valore: null, atteso: "—" },
    { nome: "number_that_is_no_amount", entity: "task", campo: "duration_planned_days", valore: 8400, atteso: "8400" },
  ])("$nome", ({ entity, campo, valore, atteso }) => {
    expect(valoreCampo(entity, campo, valore)).toBe(atteso);
  });
});
