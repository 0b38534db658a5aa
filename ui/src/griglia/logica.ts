// The grid's rules that need no DOM: quick filters, column filter, clipboard blocks, fill-down, moving the active
// cell and reading keys. GrigliaDati wires them to TanStack Table and the cells.
import type { FilterFn } from "@tanstack/react-table";
import { interpretaData } from "@/formati/date";
import type { FiltroRapido, IndirizzoCella } from "./tipi";

export const LARGHEZZA_COLONNA = 140;
export const LARGHEZZA_MINIMA = 60;

/** A field as the edit box and onCellEdit see it: the empty text for a missing value. */
export function testoValore(valore: unknown): string {
  if (valore === null || valore === undefined) return "";
  if (typeof valore === "string") return valore;
  if (typeof valore === "object") return JSON.stringify(valore);
  return String(valore);
}

/** The rows handed to the table: those that satisfy every active quick filter (all rows with none active). */
export function righeFiltriRapidi<R>(righe: R[], filtri: FiltroRapido<R>[] | undefined, attivi: ReadonlySet<string>): R[] {
  const inUso = (filtri ?? []).filter((f) => attivi.has(f.id));
  if (inUso.length === 0) return righe;
  return righe.filter((r) => inUso.every((f) => f.predicate(r)));
}

/**
 * Case-insensitive containment on every column. For text it is exactly the table library's automatic filter; for
 * numbers that automatic filter would read the box as a range, so a number matches its plain text or, since users
 * type Italian decimals, the same text with a decimal comma. An empty value never matches a typed filter.
 */
export const filtroContieneTesto: FilterFn<unknown> = (riga, columnId, filtro) => {
  const valore = riga.getValue(columnId);
  if (valore === null || valore === undefined) return false;
  const cercato = String(filtro).toLowerCase();
  const testo = testoValore(valore).toLowerCase();
  if (testo.includes(cercato)) return true;
  return typeof valore === "number" && testo.replace(".", ",").includes(cercato);
};
filtroContieneTesto.autoRemove = (valore) => valore === undefined || valore === null || valore === "";

/** What every column starts with unless its definition says otherwise. */
export const COLONNA_PREDEFINITA = { size: LARGHEZZA_COLONNA, minSize: LARGHEZZA_MINIMA, filterFn: filtroContieneTesto };

/** Clipboard text as lines of values: carriage returns dropped, empty lines dropped, values split at tabs. */
export function dividiAppunti(testo: string): string[][] {
  return testo
    .replace(/\r/g, "")
    .split("\n")
    .filter((riga) => riga !== "")
    .map((riga) => riga.split("\t"));
}

export interface ModificaCella {
  rowId: string;
  columnId: string;
  testo: string;
}

/**
 * Where a pasted block lands: value k of line j goes j rows down and k columns right of the active cell, counted
 * in the displayed rows and columns, in reading order; whatever falls beyond the last row or column is dropped.
 */
export function modificheIncolla(
  blocco: string[][],
  attiva: IndirizzoCella,
  righe: readonly string[],
  colonne: readonly string[],
): ModificaCella[] {
  const r0 = righe.indexOf(attiva.rowId);
  const c0 = colonne.indexOf(attiva.columnId);
  if (r0 < 0 || c0 < 0) return [];
  const esito: ModificaCella[] = [];
  blocco.forEach((valori, j) => {
    const rowId = righe[r0 + j];
    if (rowId === undefined) return;
    valori.forEach((testo, k) => {
      const columnId = colonne[c0 + k];
      if (columnId !== undefined) esito.push({ rowId, columnId, testo });
    });
  });
  return esito;
}

/** Fill-down copies the active cell's text into the cell right below it; nothing on the last displayed row. */
export function modificaRiempimento(attiva: IndirizzoCella, righe: readonly string[], testo: string): ModificaCella | null {
  const r = righe.indexOf(attiva.rowId);
  if (r < 0 || r + 1 >= righe.length) return null;
  return { rowId: righe[r + 1], columnId: attiva.columnId, testo };
}

export type Direzione = "su" | "giu" | "sinistra" | "destra";

/** The neighbour in the displayed order, held at the edges; null when the active cell is no longer displayed. */
export function cellaVicina(
  attiva: IndirizzoCella,
  righe: readonly string[],
  colonne: readonly string[],
  direzione: Direzione,
): IndirizzoCella | null {
  const r = righe.indexOf(attiva.rowId);
  const c = colonne.indexOf(attiva.columnId);
  if (r < 0 || c < 0) return null;
  const dr = direzione === "su" ? -1 : direzione === "giu" ? 1 : 0;
  const dc = direzione === "sinistra" ? -1 : direzione === "destra" ? 1 : 0;
  const nr = Math.min(Math.max(r + dr, 0), righe.length - 1);
  const nc = Math.min(Math.max(c + dc, 0), colonne.length - 1);
  return { rowId: righe[nr], columnId: colonne[nc] };
}

/** The parts of a keyboard event that the rules read. */
export interface TastoPremuto {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export type AzioneCella = { tipo: "modifica" } | { tipo: "muovi"; direzione: Direzione } | { tipo: "riempi" };

const FRECCE: Record<string, Direzione> = { ArrowUp: "su", ArrowDown: "giu", ArrowLeft: "sinistra", ArrowRight: "destra" };

/**
 * A key on the active cell while it is not being edited. Typing a character does not start editing and Tab is
 * the browser's; null means the key is left alone.
 */
export function azioneTastoCella(tasto: TastoPremuto, modificabile: boolean): AzioneCella | null {
  const comando = tasto.ctrlKey || tasto.metaKey;
  if (tasto.altKey) return null;
  const freccia = FRECCE[tasto.key];
  if (freccia) return { tipo: "muovi", direzione: freccia };
  if (comando && tasto.key.toLowerCase() === "d") return { tipo: "riempi" };
  if (comando) return null;
  if ((tasto.key === "F2" || tasto.key === "Enter") && modificabile) return { tipo: "modifica" };
  return null;
}

export type AzioneEditor = { tipo: "conferma"; direzione: Direzione } | { tipo: "annulla" };

/** A key in the edit box: Enter commits downwards, Tab rightwards, Shift+Tab leftwards, Escape drops the edit. */
export function azioneTastoEditor(tasto: TastoPremuto): AzioneEditor | null {
  if (tasto.key === "Escape") return { tipo: "annulla" };
  if (tasto.key === "Enter") return { tipo: "conferma", direzione: "giu" };
  if (tasto.key === "Tab") return { tipo: "conferma", direzione: tasto.shiftKey ? "sinistra" : "destra" };
  return null;
}

/** The text a commit sends: in a date column the normalised day when the text reads as one, else the text as typed. */
export function testoDaConfermare(testo: string, colonnaData: boolean): string {
  if (!colonnaData) return testo;
  return interpretaData(testo) ?? testo;
}

/** A header dropped on another: the dragged id leaves the order and takes the index the target had. */
export function spostaColonna(ordine: readonly string[], trascinata: string, bersaglio: string): string[] {
  if (trascinata === bersaglio) return [...ordine];
  const da = ordine.indexOf(trascinata);
  const a = ordine.indexOf(bersaglio);
  if (da < 0 || a < 0) return [...ordine];
  const nuovo = ordine.filter((id) => id !== trascinata);
  nuovo.splice(a, 0, trascinata);
  return nuovo;
}
