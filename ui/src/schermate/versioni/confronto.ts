// The version history's own logic, apart from the screen: reading the two sides of a commit and comparing them field
// by field, and the texts of the save button and its notices.

/** One commit of this copy as `cronologia_locale` answers it; the two sides are the stored snapshot texts. */
export interface VoceCronologia {
  id: number;
  localSeq: number;
  ts: string;
  utente: string;
  entity: string;
  entityId: number;
  action: string;
  prima: string | null;
  dopo: string | null;
}

export interface EsitoVersione {
  entitaVersionate: number;
  entitaSenzaModificheNette: number;
}

/** The history loads the most recent commits only. */
export const LIMITE_CRONOLOGIA = 500;

/** A side of a commit as an object of fields: anything that is not a JSON object (null, empty, broken) has none. */
export function leggiLato(testo: string | null | undefined): Record<string, unknown> {
  if (!testo) return {};
  try {
    const v: unknown = JSON.parse(testo);
    return v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

const numeroSemplice = new Intl.NumberFormat("en-US", { useGrouping: false, maximumFractionDigits: 20 });

/** A field's value as the comparison shows it: missing and null as "—", booleans as yes/no, numbers plain. */
export function testoValore(v: unknown): string {
  if (v === undefined || v === null) return "—";
  if (v === true) return "yes";
  if (v === false) return "no";
  if (typeof v === "number") return numeroSemplice.format(v);
  if (typeof v === "string") return v;
  return JSON.stringify(v);
}

export interface RigaConfronto {
  campo: string;
  prima: string;
  dopo: string;
  invariato: boolean;
}

/**
 * The fields of both sides, by name in character-code order. A field is unchanged when both sides give the same JSON
 * text; a field missing on one side and null on the other therefore counts as changed.
 */
export function confrontaCampi(prima: string | null, dopo: string | null): RigaConfronto[] {
  const a = leggiLato(prima);
  const b = leggiLato(dopo);
  const nomi = [...new Set([...Object.keys(a), ...Object.keys(b)])].sort();
  return nomi.map((campo) => ({
    campo,
    prima: testoValore(a[campo]),
    dopo: testoValore(b[campo]),
    invariato: JSON.stringify(a[campo]) === JSON.stringify(b[campo]),
  }));
}

/** The save button's label: the pending count in brackets when there is any. */
export function etichettaSalva(pendenti: number | null): string {
  return pendenti !== null && pendenti > 0 ? `Save version (${pendenti})` : "Save version";
}

/** The notice after a successful save. */
export function titoloSalvataggio(esito: EsitoVersione): string {
  const n = esito.entitaVersionate;
  if (n <= 0) return "Nothing to save";
  return `Version saved — ${n} ${n === 1 ? "change" : "changes"}`;
}

/** The status bar's text for the changes not yet saved as a version. */
export function testoModifiche(n: number | null): string {
  if (n === null || n <= 0) return "Saved";
  return `${n} unsaved ${n === 1 ? "change" : "changes"}`;
}
