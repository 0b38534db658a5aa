// The board's rules that do not depend on React: grouping the cards, what a drop asks of the core, the order sent
// when two columns swap or a column is dragged, the WIP warning, and the reading of a number field.
import { leggiNumero } from "@/formati/numeroDigitato";
import type { ColonnaKanban, SottotaskKanban, TaskKanban } from "./tipi";

/** Each column's cards in board order (position, then id); cards of a column not on the board are left out. */
export function cartePerColonna(
  colonne: readonly ColonnaKanban[],
  carte: readonly SottotaskKanban[],
): Map<number, SottotaskKanban[]> {
  const gruppi = new Map<number, SottotaskKanban[]>();
  for (const c of colonne) gruppi.set(c.id, []);
  const ordinate = [...carte].sort((a, b) => a.posizione - b.posizione || a.id - b.id);
  for (const k of ordinate) gruppi.get(k.colonnaId)?.push(k);
  return gruppi;
}

export function colonneOrdinate(colonne: readonly ColonnaKanban[]): ColonnaKanban[] {
  return [...colonne].sort((a, b) => a.posizione - b.posizione);
}

export const idCarta = (id: number) => `sub-${id}`;
export const idColonna = (id: number) => `col-${id}`;
export const idOrdineColonna = (id: number) => `ordcol-${id}`;

function numeroDa(prefisso: string, id: string | number): number | null {
  const t = String(id);
  if (!t.startsWith(prefisso)) return null;
  const n = Number(t.slice(prefisso.length));
  return Number.isInteger(n) ? n : null;
}

export interface Spostamento {
  id: number;
  colonnaId: number;
  indice: number | null;
}

/**
 * What a card dropped on a target asks of the core, or null for nothing. On a column: its end (`indice` null). On
 * a card: that card's place in its column as shown, the dragged card included, which the core reads as the index
 * without the dragged card; so a card dropped downwards lands after the target and upwards before it.
 */
export function spostamentoDaRilascio(
  trascinata: number,
  bersaglio: string | number | null | undefined,
  gruppi: Map<number, SottotaskKanban[]>,
): Spostamento | null {
  if (bersaglio === null || bersaglio === undefined) return null;
  const origine = [...gruppi.entries()].find(([, l]) => l.some((k) => k.id === trascinata))?.[0];
  if (origine === undefined) return null;

  const colonna = numeroDa("col-", bersaglio);
  if (colonna !== null) {
    if (!gruppi.has(colonna) || colonna === origine) return null;
    return { id: trascinata, colonnaId: colonna, indice: null };
  }
  const carta = numeroDa("sub-", bersaglio);
  if (carta === null || carta === trascinata) return null;
  for (const [col, lista] of gruppi) {
    const i = lista.findIndex((k) => k.id === carta);
    if (i >= 0) return { id: trascinata, colonnaId: col, indice: i };
  }
  return null;
}

/** The whole order after a column swaps with its neighbour (-1 left, +1 right), or null at either end. */
export function ordineConScambio(colonne: readonly ColonnaKanban[], id: number, verso: -1 | 1): number[] | null {
  const ids = colonneOrdinate(colonne).map((c) => c.id);
  const i = ids.indexOf(id);
  const j = i + verso;
  if (i < 0 || j < 0 || j >= ids.length) return null;
  [ids[i], ids[j]] = [ids[j], ids[i]];
  return ids;
}

/** The whole order after a column is dragged onto another column's place, or null when nothing changes. */
export function ordineConTrascinamento(colonne: readonly ColonnaKanban[], da: number, su: number): number[] | null {
  const ids = colonneOrdinate(colonne).map((c) => c.id);
  const i = ids.indexOf(da);
  const j = ids.indexOf(su);
  if (i < 0 || j < 0 || i === j) return null;
  ids.splice(i, 1);
  ids.splice(j, 0, da);
  return ids;
}

/** Over the limit, not at it: a warning only, nothing is ever blocked. */
export function wipSuperato(colonna: Pick<ColonnaKanban, "wipLimit">, carte: number): boolean {
  return colonna.wipLimit !== null && carte > colonna.wipLimit;
}

export function conteggioWip(colonna: Pick<ColonnaKanban, "wipLimit">, carte: number): string {
  return colonna.wipLimit === null ? String(carte) : `${carte}/${colonna.wipLimit}`;
}

export type LetturaNumero = { tipo: "vuoto" } | { tipo: "numero"; valore: number } | { tipo: "non-numero" };

/**
 * A number field as submitted, read as every number field of the window reads it (a decimal comma, points grouping
 * the thousands). A text that is no number is refused, never read as empty: empty would send "no limit" or "0 hours"
 * and wipe the stored value. `inputNonValido` is the field's own word that its text is no number.
 */
export function leggiCampoNumero(valore: string, inputNonValido = false): LetturaNumero {
  const letto = leggiNumero(valore);
  if (inputNonValido || "errore" in letto) return { tipo: "non-numero" };
  return letto.valore === null ? { tipo: "vuoto" } : { tipo: "numero", valore: letto.valore };
}

/** Plan tasks on the board (in the list's order), and those that can be assigned to it. */
export function taskDellaLavagna(task: readonly TaskKanban[], lavagnaId: number) {
  return {
    assegnati: task.filter((t) => t.kanbanBoardId === lavagnaId),
    candidati: task.filter((t) => !t.riepilogo && t.kanbanBoardId !== lavagnaId),
  };
}

/** Completed share of a task's hours in percent, or null when it has no hours. */
export function percentoCompletato(totali: number, completati: number): number | null {
  return totali === 0 ? null : (completati / totali) * 100;
}
