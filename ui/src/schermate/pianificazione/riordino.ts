// The reorder dialog's working tree: children lists per parent, their depth-first order and the moves that keep a
// summary with its subtree and every task under its parent.
import { alberoFigli, type NodoTask } from "@/componenti/albero";

export const RADICE_ALBERO = 0;

/** Parent id (RADICE_ALBERO for the top level) → its children's ids, in order. */
export type FigliPerPadre = ReadonlyMap<number, readonly number[]>;

export interface VoceRiordino {
  id: number;
  padre: number;
  livello: number;
}

/** The initial arrangement: children in list (UID) order; an unknown parent UID puts the task at the top. */
export function figliPerPadre(tasks: readonly NodoTask[]): FigliPerPadre {
  return alberoFigli(tasks);
}

/**
 * Depth-first, each task after its parent and before its later siblings. A task is emitted once; tasks that only a
 * cycle of parent links holds are never reached and stay out, so the core's renumbering refuses the incomplete
 * order instead of the dialog inventing a place for them.
 */
export function appiattisciAlbero(figli: FigliPerPadre): VoceRiordino[] {
  const risultato: VoceRiordino[] = [];
  const emessi = new Set<number>();
  // An explicit stack, so a deep plan cannot exhaust the call stack.
  const pila: VoceRiordino[] = [];
  const accoda = (padre: number, livello: number) => {
    const lista = figli.get(padre) ?? [];
    for (let i = lista.length - 1; i >= 0; i--) pila.push({ id: lista[i], padre, livello });
  };
  accoda(RADICE_ALBERO, 0);
  while (pila.length > 0) {
    const voce = pila.pop()!;
    if (emessi.has(voce.id)) continue;
    emessi.add(voce.id);
    risultato.push(voce);
    accoda(voce.id, voce.livello + 1);
  }
  return risultato;
}

function conLista(figli: FigliPerPadre, padre: number, lista: number[]): FigliPerPadre {
  const copia = new Map(figli);
  copia.set(padre, lista);
  return copia;
}

/** Swaps a task with its previous (-1) or next (+1) sibling; at either end nothing changes. */
export function spostaTraFratelli(figli: FigliPerPadre, padre: number, id: number, verso: -1 | 1): FigliPerPadre {
  const lista = [...(figli.get(padre) ?? [])];
  const i = lista.indexOf(id);
  const j = i + verso;
  if (i < 0 || j < 0 || j >= lista.length) return figli;
  [lista[i], lista[j]] = [lista[j], lista[i]];
  return conLista(figli, padre, lista);
}

/** Puts a task at a sibling's place, the others shifting; null when the target has another parent. */
export function trascinaSu(
  figli: FigliPerPadre,
  padreDi: ReadonlyMap<number, number>,
  id: number,
  suId: number,
): FigliPerPadre | null {
  const padre = padreDi.get(id);
  if (padre === undefined || padreDi.get(suId) !== padre) return null;
  const lista = [...(figli.get(padre) ?? [])];
  const da = lista.indexOf(id);
  const a = lista.indexOf(suId);
  if (da < 0 || a < 0 || da === a) return figli;
  lista.splice(da, 1);
  lista.splice(a, 0, id);
  return conLista(figli, padre, lista);
}

/** Sorts every children list with a stable comparison of task ids. */
export function ordinaOgniLivello(figli: FigliPerPadre, confronta: (a: number, b: number) => number): FigliPerPadre {
  const copia = new Map<number, readonly number[]>();
  for (const [padre, lista] of figli) copia.set(padre, [...lista].sort(confronta));
  return copia;
}

/** Planned starts as text; a task without start goes last. */
export function confrontaDateInizio(a: string | null | undefined, b: string | null | undefined): number {
  if (a === b) return 0;
  if (!a) return b ? 1 : 0;
  if (!b) return -1;
  return a < b ? -1 : a > b ? 1 : 0;
}

/** How many tasks get a UID other than their own: position i becomes UID i + 1, compared as text. */
export function uidCheCambiano(piatto: readonly VoceRiordino[], uidPerId: ReadonlyMap<number, string>): number {
  let n = 0;
  piatto.forEach((v, i) => {
    if (uidPerId.get(v.id) !== String(i + 1)) n++;
  });
  return n;
}
