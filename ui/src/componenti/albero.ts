// Tree and order helpers of task lists: parent links by UID, depth-first order, WBS code order.

export interface NodoTask {
  id: number;
  uid: string;
  padreUid?: string | null;
}

export interface VoceVisita {
  id: number;
  /** The parent's id; 0 for the root. */
  padre: number;
  /** 0 for the children of the root. */
  livello: number;
}

/** Map from a parent's id (0 = the root) to its children's ids in list order. */
export function alberoFigli(tasks: readonly NodoTask[]): Map<number, number[]> {
  const perUid = new Map<string, number>();
  for (const t of tasks) if (!perUid.has(t.uid)) perUid.set(t.uid, t.id);
  const figli = new Map<number, number[]>();
  for (const t of tasks) {
    const padre = t.padreUid ? (perUid.get(t.padreUid) ?? 0) : 0;
    const lista = figli.get(padre);
    if (lista) lista.push(t.id);
    else figli.set(padre, [t.id]);
  }
  return figli;
}

/**
 * Depth-first from the root; a task already visited is skipped, so a cycle of parent links ends there. Tasks that
 * only a cycle holds (A's parent is B, B's is A) are never reached from the root: they follow at the top level, in
 * map order, so that a damaged plan still shows every task.
 */
export function visitaAlbero(figli: ReadonlyMap<number, readonly number[]>): VoceVisita[] {
  const risultato: VoceVisita[] = [];
  const visti = new Set<number>();
  // An explicit stack: a deep plan must not exhaust the call stack.
  const pila: VoceVisita[] = [];
  const accoda = (padre: number, livello: number) => {
    const lista = figli.get(padre) ?? [];
    for (let i = lista.length - 1; i >= 0; i--) pila.push({ id: lista[i], padre, livello });
  };
  const scendi = () => {
    while (pila.length > 0) {
      const voce = pila.pop()!;
      if (visti.has(voce.id)) continue;
      visti.add(voce.id);
      risultato.push(voce);
      accoda(voce.id, voce.livello + 1);
    }
  };
  accoda(0, 0);
  scendi();
  for (const [padre, lista] of figli) {
    if (padre === 0) continue;
    for (const id of lista) {
      if (visti.has(id)) continue;
      pila.push({ id, padre: 0, livello: 0 });
      scendi();
    }
  }
  return risultato;
}

const collatoreNumerico = new Intl.Collator(undefined, { numeric: true });
const collatore = new Intl.Collator();

/** Orders WBS codes segment by segment, digits as numbers ("1.9" before "1.10"); a missing code goes last. */
export function confrontaCodiciWbs(a: string | null | undefined, b: string | null | undefined): number {
  if (a === b) return 0;
  if (a === null || a === undefined) return 1;
  if (b === null || b === undefined) return -1;
  const sa = a.split(".");
  const sb = b.split(".");
  const n = Math.min(sa.length, sb.length);
  for (let i = 0; i < n; i++) {
    const c = collatoreNumerico.compare(sa[i], sb[i]);
    if (c !== 0) return c;
  }
  return sa.length - sb.length;
}

/** Locale order of texts; a missing text goes last. */
export function confrontaTesti(a: string | null | undefined, b: string | null | undefined): number {
  if (a === b) return 0;
  if (a === null || a === undefined) return 1;
  if (b === null || b === undefined) return -1;
  return collatore.compare(a, b);
}
