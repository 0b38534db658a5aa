import type { EngineFinding } from "./avvisi.js";
import { parseIsoDate } from "./date.js";
import { evmIndices, type EvmMeasures, type EvmResult } from "./indici.js";
import { nuovaMappa, type Mappa } from "./mappe.js";
import type { TrafficLightThresholds } from "./parametri.js";
import { spreadWbsBudget, taskBudgetizzati, type SeriesTask, type WbsBudget } from "./ripartizioneBudget.js";
import { valorePianificatoGiorni } from "./valorePianificato.js";

export interface SnapshotRow {
  uid: string;
  /** Progress as a fraction 0..1. */
  pct: number;
  ac: number;
}

export interface SeriesSnapshot {
  date: string;
  righe: readonly SnapshotRow[];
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

function aggiungi<T>(gruppi: Mappa<T[]>, chiave: string, valore: T): void {
  const gruppo = gruppi[chiave];
  if (gruppo) gruppo.push(valore);
  else gruppi[chiave] = [valore];
}

function indiciPerGruppo(
  gruppi: Mappa<TaskMeasures[]>,
  params: TrafficLightThresholds,
): { indici: Mappa<EvmResult>; misure: Mappa<EvmMeasures> } {
  const indici = nuovaMappa<EvmResult>();
  const misure = nuovaMappa<EvmMeasures>();
  for (const chiave in gruppi) {
    const somme = sumMeasures(gruppi[chiave] as TaskMeasures[]);
    misure[chiave] = somme;
    indici[chiave] = evmIndices(somme, params);
  }
  return { indici, misure };
}

/** Start and finish as day numbers; a task without start has no planned value at all. */
interface DateTask {
  inizio: number | null;
  fine: number;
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
  const date: DateTask[] = [];
  if (ordinati.length > 0) {
    for (const task of compiti) {
      if (task.start === null || task.start === undefined) {
        date.push({ inizio: null, fine: 0 });
        continue;
      }
      const inizio = parseIsoDate(task.start);
      const fine = task.finish === null || task.finish === undefined ? inizio : parseIsoDate(task.finish);
      date.push({ inizio, fine });
    }
  }

  const punti: SeriesPoint[] = [];
  for (const { snapshot, giorno } of ordinati) {
    const righe = new Map<string, SnapshotRow>();
    for (const riga of snapshot.righe) righe.set(riga.uid, riga);

    const tutte: TaskMeasures[] = [];
    const perTask = nuovaMappa<EvmResult>();
    const perTaskMisure = nuovaMappa<TaskMeasures>();
    const gruppiWbs = nuovaMappa<TaskMeasures[]>();
    const gruppiFilone = nuovaMappa<TaskMeasures[]>();
    uids.forEach((uid, i) => {
      const task = compiti[i] as SeriesTask;
      const { inizio, fine } = date[i] as DateTask;
      const budget = budgetTask[uid] as number;
      const riga = righe.get(uid);
      const misure: TaskMeasures = {
        wbs: task.wbs,
        uid,
        filone: task.filone,
        bac: budget,
        pv: inizio === null ? 0 : valorePianificatoGiorni(budget, inizio, fine, giorno),
        ev: riga ? budget * riga.pct : 0,
        ac: riga ? riga.ac : 0,
      };
      tutte.push(misure);
      perTaskMisure[uid] = misure;
      perTask[uid] = evmIndices(misure, params);
      aggiungi(gruppiWbs, task.wbs as string, misure);
      if (task.filone !== null && task.filone !== undefined) aggiungi(gruppiFilone, task.filone, misure);
    });

    const totali = sumMeasures(tutte);
    const wbs = indiciPerGruppo(gruppiWbs, params);
    const filoni = indiciPerGruppo(gruppiFilone, params);
    punti.push({
      date: snapshot.date,
      pv: totali.pv,
      ev: totali.ev,
      ac: totali.ac,
      evm: evmIndices({ bac, pv: totali.pv, ev: totali.ev, ac: totali.ac }, params),
      perWbs: wbs.indici,
      perWbsMisure: wbs.misure,
      perTask,
      perTaskMisure,
      perFilone: filoni.indici,
      perFiloneMisure: filoni.misure,
    });
  }

  return { bac, budgetTask, punti, warnings };
}
