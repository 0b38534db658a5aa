import type { EngineFinding } from "./avvisi.js";
import { parseIsoDate } from "./date.js";
import { evmIndices, type EvmMeasures, type EvmResult } from "./indici.js";
import { mappaPigra, nuovaMappa, type Mappa } from "./mappe.js";
import type { TrafficLightThresholds } from "./parametri.js";
import { riceveBudget, spreadWbsBudget, type SeriesTask, type WbsBudget } from "./ripartizioneBudget.js";
import { valorePianificatoGiorni } from "./valorePianificato.js";

export interface SnapshotRow {
  uid: string;
  /** Progress as a fraction 0..1. */
  pct: number;
  ac: number;
}

/**
 * A snapshot's rows as three lists side by side: row k is `uid[k]`, `pct[k]`, `ac[k]`. A large plan's hundred
 * snapshots are a few lists each this way instead of hundreds of thousands of small objects to read and keep.
 */
export interface SnapshotColumns {
  uid: readonly string[];
  pct: ArrayLike<number>;
  ac: ArrayLike<number>;
}

/**
 * A snapshot's rows as columns that name each row's task by its position in the task list given to the series:
 * row k is the task `tasks[posizione[k]]`, with `pct[k]` and `ac[k]`. The same rows as with the task's UID, without
 * a string per row; a position outside the list names no task and its row is dropped, as an unknown UID's is.
 */
export interface SnapshotPositions {
  posizione: ArrayLike<number>;
  pct: ArrayLike<number>;
  ac: ArrayLike<number>;
}

export interface SeriesSnapshot {
  date: string;
  /** One record per row, or the same rows as columns: the series is the same to the last digit. */
  righe: readonly SnapshotRow[] | SnapshotColumns | SnapshotPositions;
}

/** A task's budget share and its measures at one status date; a valid `EvmMeasures`. */
export interface TaskMeasures extends EvmMeasures {
  wbs: string | null;
  uid: string;
  filone: string | null;
}

export interface SeriesPoint {
  date: string;
  pv: number;
  ev: number;
  ac: number;
  evm: EvmResult;
  perWbs: Mappa<EvmResult>;
  perWbsMisure: Mappa<EvmMeasures>;
  perTask: Mappa<EvmResult>;
  perTaskMisure: Mappa<TaskMeasures>;
  perFilone: Mappa<EvmResult>;
  perFiloneMisure: Mappa<EvmMeasures>;
}

export interface EvmSeries {
  bac: number;
  budgetTask: Mappa<number>;
  punti: SeriesPoint[];
  warnings: EngineFinding[];
}

export function sumMeasures(list: readonly EvmMeasures[]): EvmMeasures {
  let bac = 0;
  let pv = 0;
  let ev = 0;
  let ac = 0;
  for (const m of list) {
    bac += m.bac;
    pv += m.pv;
    ev += m.ev;
    ac += m.ac;
  }
  return { bac, pv, ev, ac };
}

/**
 * The groups (WBS code or workstream name) of the series' tasks, and each group's sums at one status date, kept in
 * arrays indexed by group. Adding each task as it comes gives the same floating-point sums as `sumMeasures` over the
 * group's tasks in the same order.
 */
class Gruppi {
  readonly chiavi: string[] = [];
  /** The group of each task of the series, -1 for none. */
  readonly gruppoDelTask: Int32Array;
  /** Each group's BAC: the same at every status date, so added up once. */
  readonly bac: Float64Array;
  private readonly indice = new Map<string, number>();
  private ordine: string[] | undefined;
  private indiceOrdine: Map<string, number> | undefined;

  constructor(chiaviDeiTask: readonly (string | null | undefined)[], budget: Float64Array) {
    this.gruppoDelTask = new Int32Array(chiaviDeiTask.length);
    chiaviDeiTask.forEach((chiave, i) => {
      if (chiave === null || chiave === undefined) {
        this.gruppoDelTask[i] = -1;
        return;
      }
      let g = this.indice.get(chiave);
      if (g === undefined) {
        g = this.chiavi.length;
        this.indice.set(chiave, g);
        this.chiavi.push(chiave);
      }
      this.gruppoDelTask[i] = g;
    });
    this.bac = new Float64Array(this.chiavi.length);
    for (let i = 0; i < chiaviDeiTask.length; i++) {
      const g = this.gruppoDelTask[i] as number;
      if (g >= 0) this.bac[g] = (this.bac[g] as number) + (budget[i] as number);
    }
  }

  /**
   * The indices of each group, worked out when first read. Every point's measures list the same keys in the same
   * order: their order, and the index of each, are worked out once for the series.
   */
  indici(misure: Mappa<EvmMeasures>, params: TrafficLightThresholds): Mappa<EvmResult> {
    this.ordine ??= Object.keys(misure);
    this.indiceOrdine ??= new Map(this.ordine.map((k, i) => [k, i]));
    return indiciPerChiave(misure, params, this.ordine, this.indiceOrdine);
  }

  /** Keys inserted in order of first occurrence; the object itself puts whole-number keys first. */
  misure(pv: Float64Array, ev: Float64Array, ac: Float64Array): Mappa<EvmMeasures> {
    const misure = nuovaMappa<EvmMeasures>();
    this.chiavi.forEach((chiave, g) => {
      misure[chiave] = {
        bac: this.bac[g] as number,
        pv: pv[g] as number,
        ev: ev[g] as number,
        ac: ac[g] as number,
      };
    });
    return misure;
  }
}

/**
 * The indices of each key of `somme`, each worked out when first read, in the keys' order: a screen reads those of
 * a point or two, and a large plan's hundred points of a thousand WBS nodes were a hundred thousand results built
 * for nothing. `chiavi` and `indice` may be given when several maps share the same keys.
 */
export function indiciPerChiave(
  somme: Mappa<EvmMeasures>,
  params: TrafficLightThresholds,
  chiavi: readonly string[] = Object.keys(somme),
  indice: ReadonlyMap<string, number> = new Map(chiavi.map((k, i) => [k, i])),
): Mappa<EvmResult> {
  return mappaPigra(chiavi, indice, (i) => evmIndices(somme[chiavi[i] as string] as EvmMeasures, params));
}

function inPosizioni(righe: readonly SnapshotRow[] | SnapshotColumns | SnapshotPositions): righe is SnapshotPositions {
  return !Array.isArray(righe) && "posizione" in righe;
}

// The row of each task of the series (`riga`, by the task's index), from a snapshot's rows in order, so that a task
// listed twice keeps its later row. Functions of their own, as the pass below, for the same reason.
function righePerUid(riga: Int32Array, uid: ArrayLike<string>, indiceUid: ReadonlyMap<string, number>): void {
  for (let k = 0; k < uid.length; k++) {
    const i = indiceUid.get(uid[k] as string);
    if (i !== undefined) riga[i] = k;
  }
}

function righePerPosizione(riga: Int32Array, posizione: ArrayLike<number>, taskDellaPosizione: Int32Array): void {
  for (let k = 0; k < posizione.length; k++) {
    const i = taskDellaPosizione[posizione[k] as number];
    if (i !== undefined && i >= 0) riga[i] = k;
  }
}

/** What one status date's pass over the tasks reads, and the sums it leaves: the totals and those of each group. */
interface SommeIstantanea {
  n: number;
  budget: Float64Array;
  pianifica: Uint8Array;
  inizi: Float64Array;
  fini: Float64Array;
  giorno: number;
  wbsDelTask: Int32Array;
  filoneDelTask: Int32Array;
  pvWbs: Float64Array;
  evWbs: Float64Array;
  acWbs: Float64Array;
  pvFilone: Float64Array;
  evFilone: Float64Array;
  acFilone: Float64Array;
  pv: number;
  ev: number;
  ac: number;
}

/**
 * The pass over the tasks at one status date, each task's row (`riga`, -1 for none) read from the snapshot's
 * columns. A function of its own, with everything it reads passed in: the engine compiles it once for every
 * snapshot, where inside the series' loop it ran many times slower.
 */
function sommaIstantanea(s: SommeIstantanea, riga: Int32Array, pct: ArrayLike<number>, ac: ArrayLike<number>): void {
  const { n, budget, pianifica, inizi, fini, giorno, wbsDelTask, filoneDelTask } = s;
  const { pvWbs, evWbs, acWbs, pvFilone, evFilone, acFilone } = s;
  pvWbs.fill(0);
  evWbs.fill(0);
  acWbs.fill(0);
  pvFilone.fill(0);
  evFilone.fill(0);
  acFilone.fill(0);
  let pvTotale = 0;
  let evTotale = 0;
  let acTotale = 0;
  for (let i = 0; i < n; i++) {
    const b = budget[i] as number;
    const k = riga[i] as number;
    const pvi = pianifica[i] === 0 ? 0 : valorePianificatoGiorni(b, inizi[i] as number, fini[i] as number, giorno);
    const evi = k < 0 ? 0 : b * (pct[k] as number);
    const aci = k < 0 ? 0 : (ac[k] as number);
    pvTotale += pvi;
    evTotale += evi;
    acTotale += aci;
    const w = wbsDelTask[i] as number;
    if (w >= 0) {
      pvWbs[w] = (pvWbs[w] as number) + pvi;
      evWbs[w] = (evWbs[w] as number) + evi;
      acWbs[w] = (acWbs[w] as number) + aci;
    }
    const f = filoneDelTask[i] as number;
    if (f >= 0) {
      pvFilone[f] = (pvFilone[f] as number) + pvi;
      evFilone[f] = (evFilone[f] as number) + evi;
      acFilone[f] = (acFilone[f] as number) + aci;
    }
  }
  s.pv = pvTotale;
  s.ev = evTotale;
  s.ac = acTotale;
}

/**
 * One EVM point per status snapshot. Each point stands on its own snapshot: a task missing from
 * it counts EV 0 and AC 0 there, since carrying old progress forward would report work nobody
 * confirmed at that date.
 */
export function evmTimeSeries(
  wbsBudgets: readonly WbsBudget[],
  tasks: readonly SeriesTask[],
  snapshots: readonly SeriesSnapshot[],
  params: TrafficLightThresholds,
): EvmSeries {
  const { budgetTask, warnings } = spreadWbsBudget(wbsBudgets, tasks);
  const uids = Object.keys(budgetTask);
  const n = uids.length;
  const indiceUid = new Map<string, number>();
  const budget = new Float64Array(n);
  let bac = 0;
  uids.forEach((uid, i) => {
    indiceUid.set(uid, i);
    budget[i] = budgetTask[uid] as number;
    bac += budget[i] as number;
  });

  // Array sort is stable, so snapshots of one date keep their input order.
  const ordinati = snapshots
    .map((snapshot) => ({ snapshot, giorno: parseIsoDate(snapshot.date) }))
    .sort((x, y) => x.giorno - y.giorno);

  // The task behind each key, and the task of the series at each position of `tasks` (-1 for a task outside it), for
  // rows that name their task by position. A UID listed twice is one task of the series, the later one, whichever
  // of the two positions a row names, as with rows by UID.
  const compiti = new Array<SeriesTask>(n);
  const perPosizione = new Int32Array(tasks.length).fill(-1);
  tasks.forEach((t, p) => {
    if (!riceveBudget(t)) return;
    const i = indiceUid.get(t.uid) as number;
    compiti[i] = t;
    perPosizione[p] = i;
  });
  // Planned dates are read once instead of once per snapshot; with no snapshot they are not read
  // at all, so a series without points never fails on a task date.
  // Day numbers side by side; a task without start plans nothing (`pianifica` 0).
  const inizi = new Float64Array(compiti.length);
  const fini = new Float64Array(compiti.length);
  const pianifica = new Uint8Array(compiti.length);
  if (ordinati.length > 0) {
    // A plan's tasks share a few hundred dates: each is read once.
    const giorni = new Map<string, number>();
    const giorno = (testo: string): number => {
      let g = giorni.get(testo);
      if (g === undefined) {
        g = parseIsoDate(testo);
        giorni.set(testo, g);
      }
      return g;
    };
    compiti.forEach((task, i) => {
      if (task.start === null || task.start === undefined) return;
      const inizio = giorno(task.start);
      inizi[i] = inizio;
      fini[i] = task.finish === null || task.finish === undefined ? inizio : giorno(task.finish);
      pianifica[i] = 1;
    });
  }

  const perWbs = new Gruppi(compiti.map((t) => t.wbs), budget);
  const perFilone = new Gruppi(compiti.map((t) => t.filone), budget);

  // Each status date's sums by group. The per-task values are not kept: a screen that reads a task's measures has
  // them worked out again, the same way, from the row that task had.
  const somme: SommeIstantanea = {
    n,
    budget,
    pianifica,
    inizi,
    fini,
    giorno: 0,
    wbsDelTask: perWbs.gruppoDelTask,
    filoneDelTask: perFilone.gruppoDelTask,
    pvWbs: new Float64Array(perWbs.chiavi.length),
    evWbs: new Float64Array(perWbs.chiavi.length),
    acWbs: new Float64Array(perWbs.chiavi.length),
    pvFilone: new Float64Array(perFilone.chiavi.length),
    evFilone: new Float64Array(perFilone.chiavi.length),
    acFilone: new Float64Array(perFilone.chiavi.length),
    pv: 0,
    ev: 0,
    ac: 0,
  };

  const punti: SeriesPoint[] = [];
  for (const { snapshot, giorno } of ordinati) {
    // The row of each task, by position; a task listed twice keeps its later row, and rows of tasks outside the
    // series (summaries, tasks without WBS, unknown UIDs or positions) are dropped here.
    const righe = snapshot.righe;
    const riga = new Int32Array(n).fill(-1);
    let pctRighe: ArrayLike<number>;
    let acRighe: ArrayLike<number>;
    if (inPosizioni(righe)) {
      righePerPosizione(riga, righe.posizione, perPosizione);
      ({ pct: pctRighe, ac: acRighe } = righe);
    } else if (Array.isArray(righe)) {
      const record = righe as readonly SnapshotRow[];
      righePerUid(riga, record.map((r) => r.uid), indiceUid);
      pctRighe = record.map((r) => r.pct);
      acRighe = record.map((r) => r.ac);
    } else {
      const colonne = righe as SnapshotColumns;
      righePerUid(riga, colonne.uid, indiceUid);
      ({ pct: pctRighe, ac: acRighe } = colonne);
    }

    // One pass over the tasks computes every sum; the per-task records are built only when a screen reads them.
    somme.giorno = giorno;
    sommaIstantanea(somme, riga, pctRighe, acRighe);
    const perWbsMisure = perWbs.misure(somme.pvWbs, somme.evWbs, somme.acWbs);
    const perFiloneMisure = perFilone.misure(somme.pvFilone, somme.evFilone, somme.acFilone);

    const perTaskMisure = mappaPigra<TaskMeasures>(uids, indiceUid, (i) => {
      const task = compiti[i] as SeriesTask;
      const b = budget[i] as number;
      const k = riga[i] as number;
      return {
        wbs: task.wbs,
        uid: uids[i] as string,
        filone: task.filone,
        bac: b,
        pv: pianifica[i] === 0 ? 0 : valorePianificatoGiorni(b, inizi[i] as number, fini[i] as number, giorno),
        ev: k < 0 ? 0 : b * (pctRighe[k] as number),
        ac: k < 0 ? 0 : (acRighe[k] as number),
      };
    });
    const perTask = mappaPigra<EvmResult>(uids, indiceUid, (i) =>
      evmIndices(perTaskMisure[uids[i] as string] as TaskMeasures, params),
    );

    const { pv: pvTotale, ev: evTotale, ac: acTotale } = somme;
    punti.push({
      date: snapshot.date,
      pv: pvTotale,
      ev: evTotale,
      ac: acTotale,
      // Against the series' BAC, which also counts tasks whose rows are missing from this snapshot.
      evm: evmIndices({ bac, pv: pvTotale, ev: evTotale, ac: acTotale }, params),
      perWbs: perWbs.indici(perWbsMisure, params),
      perWbsMisure,
      perTask,
      perTaskMisure,
      perFilone: perFilone.indici(perFiloneMisure, params),
      perFiloneMisure,
    });
  }

  return { bac, budgetTask, punti, warnings };
}
