// The monitoring reply asked with `variazioni`: each snapshot carries only what changed since the snapshot before it
// in the reply, tasks named by their position in the reply's `task` list. A large project's weekly snapshots repeat
// the same values for every task finished or not yet started, so the reply is a fraction of the one in columns, and
// its parse a fraction too. Here the snapshots get back their whole rows, as the series reads them.
import type { DatiMonitoraggio, PosizioniSnapshotMonitoraggio, SnapshotMonitoraggio } from "./vistaMonitoraggio";

/** What a snapshot changes: the rows new or with other values, and the tasks whose row is gone. */
export interface VariazioniSnapshotMonitoraggio {
  posizione: number[];
  pct: number[];
  ac: number[];
  tolte: number[];
}

/** The reply as `dati_monitoraggio` sends it with `variazioni`. */
export type DatiMonitoraggioVariati = Omit<DatiMonitoraggio, "snapshot"> & {
  snapshot: (Omit<SnapshotMonitoraggio, "righe"> & { righe: VariazioniSnapshotMonitoraggio })[];
};

export function inVariazioni(dati: DatiMonitoraggio | DatiMonitoraggioVariati): dati is DatiMonitoraggioVariati {
  return dati.snapshot.some((s) => !Array.isArray(s.righe) && "tolte" in s.righe);
}

/**
 * Every snapshot with its whole rows, in the reply's order, each task's row in task-list order. Each snapshot starts
 * from the rows of the one before, drops those in `tolte` and takes the new values; a position outside the task list
 * names no task and is passed over. The rows come as typed arrays: a hundred snapshots of 50,000 tasks are a few
 * arrays each instead of millions of numbers in ordinary lists.
 */
export function daVariazioni(dati: DatiMonitoraggioVariati): DatiMonitoraggio {
  const n = dati.task.length;
  const presente = new Uint8Array(n);
  const pct = new Float64Array(n);
  const ac = new Float64Array(n);
  let presenti = 0;
  const valida = (p: number) => Number.isInteger(p) && p >= 0 && p < n;
  const snapshot = dati.snapshot.map((s): SnapshotMonitoraggio => {
    const v = s.righe;
    for (const p of v.tolte) {
      if (valida(p) && presente[p] === 1) {
        presente[p] = 0;
        presenti--;
      }
    }
    for (let k = 0; k < v.posizione.length; k++) {
      const p = v.posizione[k] as number;
      if (!valida(p)) continue;
      if (presente[p] === 0) {
        presente[p] = 1;
        presenti++;
      }
      pct[p] = v.pct[k] as number;
      ac[p] = v.ac[k] as number;
    }
    const righe: PosizioniSnapshotMonitoraggio = {
      posizione: new Int32Array(presenti),
      pct: new Float64Array(presenti),
      ac: new Float64Array(presenti),
    };
    copiaPresenti(presente, pct, ac, righe as { posizione: Int32Array; pct: Float64Array; ac: Float64Array });
    return { ...s, righe };
  });
  return { ...dati, snapshot };
}

/** The reply with every snapshot's whole rows, whichever form it came in. */
export function conRigheIntere(dati: DatiMonitoraggio | DatiMonitoraggioVariati): DatiMonitoraggio {
  return inVariazioni(dati) ? daVariazioni(dati) : dati;
}

/** The reply's text as the series reads it. */
export function datiDellaRisposta(testo: string): DatiMonitoraggio {
  return conRigheIntere(JSON.parse(testo) as DatiMonitoraggio | DatiMonitoraggioVariati);
}

/** The rows of the tasks present, in task-list order: a function of its own, which the engine compiles once. */
function copiaPresenti(
  presente: Uint8Array,
  pct: Float64Array,
  ac: Float64Array,
  righe: { posizione: Int32Array; pct: Float64Array; ac: Float64Array },
): void {
  let k = 0;
  for (let p = 0; p < presente.length; p++) {
    if (presente[p] === 0) continue;
    righe.posizione[k] = p;
    righe.pct[k] = pct[p] as number;
    righe.ac[k] = ac[p] as number;
    k++;
  }
}
