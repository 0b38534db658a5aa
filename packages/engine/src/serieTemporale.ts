import type { EngineFinding } from "./avvisi.js";
import { parseIsoDate } from "./date.js";
import { evmIndices, type EvmMeasures, type EvmResult } from "./indici.js";
import { mappaPigra, nuovaMappa, type Mappa } from "./mappe.js";
import type { TrafficLightThresholds } from "./parametri.js";
import { spreadWbsBudget, taskBudgetizzati, type SeriesTask, type WbsBudget } from "./ripartizioneBudget.js";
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

export interface SeriesSnapshot {
  date: string;
  /** One record per row, or the same rows as columns: the series is the same to the last digit. */
  righe: readonly SnapshotRow[] | SnapshotColumns;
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
 * Sums per group key (WBS code or workstream name), kept in arrays indexed by group. Adding each
 * task as it comes gives the same floating-point sums as `sumMeasures` over the group's tasks in
 * the same order.
 */
class SommePerGruppo {
  readonly chiavi: string[] = [];
  /** The group of each task of the series, -1 for none. */
  readonly gruppoDelTask: Int32Array;
  private readonly indice = new Map<string, number>();
  private bac = new Float64Array(0);
  private pv = new Float64Array(0);
  private ev = new Float64Array(0);
  private ac = new Float64Array(0);

  constructor(chiaviDeiTask: readonly (string | null | undefined)[]) {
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
  }

  azzera(): void {
    const n = this.chiavi.length;
    this.bac = new Float64Array(n);
    this.pv = new Float64Array(n);
    this.ev = new Float64Array(n);
    this.ac = new Float64Array(n);
  }

  aggiungi(task: number, bac: number, pv: number, ev: number, ac: number): void {
    const g = this.gruppoDelTask[task] as number;
    if (g < 0) return;
    this.bac[g] = (this.bac[g] as number) + bac;
    this.pv[g] = (this.pv[g] as number) + pv;
    this.ev[g] = (this.ev[g] as number) + ev;
    this.ac[g] = (this.ac[g] as number) + ac;
  }

  /** Keys inserted in order of first occurrence; the object itself puts whole-number keys first. */
  misure(): Mappa<EvmMeasures> {
    const misure = nuovaMappa<EvmMeasures>();
    this.chiavi.forEach((chiave, g) => {
      misure[chiave] = {
        bac: this.bac[g] as number,
        pv: this.pv[g] as number,
        ev: this.ev[g] as number,
        ac: this.ac[g] as number,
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

/** The rows as columns, read in place when they come so. */
function colonne(righe: readonly SnapshotRow[] | SnapshotColumns): SnapshotColumns {
  if (!Array.isArray(righe)) return righe as SnapshotColumns;
  const record = righe as readonly SnapshotRow[];
  return {
    uid: record.map((r) => r.uid),
    pct: record.map((r) => r.pct),
    ac: record.map((r) => r.ac),
  };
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
  let bac = 0;
  for (const uid of uids) bac += budgetTask[uid] as number;

  // Array sort is stable, so snapshots of one date keep their input order.
  const ordinati = snapshots
    .map((snapshot) => ({ snapshot, giorno: parseIsoDate(snapshot.date) }))
    .sort((x, y) => x.giorno - y.giorno);

  const perUid = taskBudgetizzati(tasks);
  const compiti = uids.map((uid) => perUid.get(uid) as SeriesTask);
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

  const n = uids.length;
  const indiceUid = new Map<string, number>();
  uids.forEach((uid, i) => indiceUid.set(uid, i));
  const budget = Float64Array.from(uids, (uid) => budgetTask[uid] as number);
  const perWbs = new SommePerGruppo(compiti.map((t) => t.wbs));
  const perFilone = new SommePerGruppo(compiti.map((t) => t.filone));

  const punti: SeriesPoint[] = [];
  for (const { snapshot, giorno } of ordinati) {
    // The row of each task, by position; a UID listed twice keeps its later row, and rows of
    // tasks outside the series (summaries, tasks without WBS, unknown UIDs) are dropped here.
    const { uid: uidRighe, pct: pctRighe, ac: acRighe } = colonne(snapshot.righe);
    const riga = new Int32Array(n).fill(-1);
    for (let k = 0; k < uidRighe.length; k++) {
      const i = indiceUid.get(uidRighe[k] as string);
      if (i !== undefined) riga[i] = k;
    }

    // One pass over the tasks computes every sum; the per-task records are built from these
    // arrays only when a screen reads them.
    const pv = new Float64Array(n);
    const ev = new Float64Array(n);
    const ac = new Float64Array(n);
    let pvTotale = 0;
    let evTotale = 0;
    let acTotale = 0;
    perWbs.azzera();
    perFilone.azzera();
    for (let i = 0; i < n; i++) {
      const b = budget[i] as number;
      const k = riga[i] as number;
      const pvi = pianifica[i] === 0 ? 0 : valorePianificatoGiorni(b, inizi[i] as number, fini[i] as number, giorno);
      const evi = k < 0 ? 0 : b * (pctRighe[k] as number);
      const aci = k < 0 ? 0 : (acRighe[k] as number);
      pv[i] = pvi;
      ev[i] = evi;
      ac[i] = aci;
      pvTotale += pvi;
      evTotale += evi;
      acTotale += aci;
      perWbs.aggiungi(i, b, pvi, evi, aci);
      perFilone.aggiungi(i, b, pvi, evi, aci);
    }
    const perWbsMisure = perWbs.misure();
    const perFiloneMisure = perFilone.misure();

    const perTaskMisure = mappaPigra<TaskMeasures>(uids, indiceUid, (i) => {
      const task = compiti[i] as SeriesTask;
      return {
        wbs: task.wbs,
        uid: uids[i] as string,
        filone: task.filone,
        bac: budget[i] as number,
        pv: pv[i] as number,
        ev: ev[i] as number,
        ac: ac[i] as number,
      };
    });
    const perTask = mappaPigra<EvmResult>(uids, indiceUid, (i) =>
      evmIndices(perTaskMisure[uids[i] as string] as TaskMeasures, params),
    );

    punti.push({
      date: snapshot.date,
      pv: pvTotale,
      ev: evTotale,
      ac: acTotale,
      // Against the series' BAC, which also counts tasks whose rows are missing from this snapshot.
      evm: evmIndices({ bac, pv: pvTotale, ev: evTotale, ac: acTotale }, params),
      perWbs: indiciPerChiave(perWbsMisure, params),
      perWbsMisure,
      perTask,
      perTaskMisure,
      perFilone: indiciPerChiave(perFiloneMisure, params),
      perFiloneMisure,
    });
  }

  return { bac, budgetTask, punti, warnings };
}
