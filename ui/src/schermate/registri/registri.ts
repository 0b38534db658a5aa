// What the register screens compute without the core: labels, the state filter and tiles, the value a daily
// report field sends, the number check that keeps a typo from reaching the file, and the CSV lines.
import type { RigaOpenPoint, RigaPunchItem, StatoVoce } from "./tipi";

export const ETICHETTE_GRAVITA: Readonly<Record<string, string>> = { minor: "Minor", major: "Major", critical: "Critical" };
export const ETICHETTE_PRIORITA: Readonly<Record<string, string>> = { low: "Low", medium: "Medium", high: "High" };
export const ETICHETTE_STATO_VOCE: Readonly<Record<StatoVoce, string>> = {
  open: "Open",
  in_progress: "In progress",
  closed: "Closed",
  verified: "Verified",
};
export const ETICHETTE_TIPO_CAMPO: Readonly<Record<string, string>> = {
  number: "Number",
  text: "Text",
  boolean: "Yes/No",
  markdown: "Markdown text",
};

/** The label of a value, or the value itself when the table does not know it. */
export function etichetta(tabella: Readonly<Record<string, string>>, valore: string): string {
  return Object.hasOwn(tabella, valore) ? tabella[valore] : valore;
}

/** The roles that may verify an item; the core checks again. */
export const RUOLI_VERIFICA = ["supervisore", "coordinatore_piano"] as const;

export function puoVerificare(ruoli: readonly string[]): boolean {
  return ruoli.some((r) => (RUOLI_VERIFICA as readonly string[]).includes(r));
}

/** The items in the filter's state ("" = all), in list order. */
export function filtraPerStato<T extends { state: string }>(voci: readonly T[], filtro: string): T[] {
  return filtro === "" ? [...voci] : voci.filter((v) => v.state === filtro);
}

/** The three tiles count the whole register, whatever the filter; verified items are in none. */
export function contaStati(voci: readonly { state: string }[]): { open: number; inProgress: number; closed: number } {
  const c = { open: 0, inProgress: 0, closed: 0 };
  for (const v of voci) {
    if (v.state === "open") c.open++;
    else if (v.state === "in_progress") c.inProgress++;
    else if (v.state === "closed") c.closed++;
  }
  return c;
}

/** The optional texts of the create form: trimmed, and nothing left means none. */
export function testoOpzionale(t: string): string | null {
  const pulito = t.trim();
  return pulito === "" ? null : pulito;
}

// The same grammar the core checks: sign, digits with an optional fraction, optional exponent; or inf, infinity,
// nan in any case. No spaces, no decimal comma, no thousands separator.
const NUMERO_DECIMALE = /^[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|inf|infinity|nan)$/i;

export function eNumeroDecimale(testo: string): boolean {
  return NUMERO_DECIMALE.test(testo);
}

/**
 * The value "Save" sends for one field, or the reason it must not be sent. Yes/No sends "1" or "0" (also for a
 * field that never had a value); the other types send none when the text is blank, which clears the value on
 * purpose, and the text as typed otherwise. A number field whose text is not a number is refused here, so a typo
 * never reaches the file, let alone clears what is stored.
 */
export function valoreDaSalvare(tipo: string, testo: string): { valore: string | null } | { errore: string } {
  if (tipo === "boolean") return { valore: testo === "1" ? "1" : "0" };
  if (testo.trim() === "") return { valore: null };
  if (tipo === "number" && !eNumeroDecimale(testo)) {
    return { errore: `"${testo}" is not a number: write digits with a point for decimals, e.g. 12.5` };
  }
  return { valore: testo };
}

/** The note as sent: none when blank, otherwise as typed. */
export function notaDaSalvare(testo: string): string | null {
  return testo.trim() === "" ? null : testo;
}

/** The toast after attaching progress entries. */
export function testoAggancio(n: number): string {
  if (n <= 0) return "No unlinked progress entry found for this date";
  return n === 1 ? `Attached ${n} progress entry` : `Attached ${n} progress entries`;
}

// The shared CSV writer neutralises every cell a spreadsheet would run; re-exported where the registers' rows are
// built.
export { neutralizzaCella } from "@/componenti/csv";

export const INTESTAZIONI_CSV_PUNCH = ["Severity", "Task", "Category", "Description", "Owner", "Due date", "State", "Created by"] as const;
export const INTESTAZIONI_CSV_OPEN_POINT = ["Priority", "Task", "Description", "Owner", "Due date", "State", "Created by"] as const;

// Description, owner, due date, state and creator: the columns both registers end with, in their order.
function codaCsv(v: RigaPunchItem | RigaOpenPoint): (string | null)[] {
  return [v.description, v.ownerNome, v.dueDate, etichetta(ETICHETTE_STATO_VOCE, v.state), v.createdByNome];
}

export function righeCsvPunch(voci: readonly RigaPunchItem[]): string[][] {
  return voci.map((v) =>
    [etichetta(ETICHETTE_GRAVITA, v.severity), v.taskUid, v.category, ...codaCsv(v)].map((x) => x ?? ""),
  );
}

export function righeCsvOpenPoint(voci: readonly RigaOpenPoint[]): string[][] {
  return voci.map((v) => [etichetta(ETICHETTE_PRIORITA, v.priority), v.taskUid, ...codaCsv(v)].map((x) => x ?? ""));
}
