// The EVM series of every snapshot as the Dashboard, EVM Monitoring and Forecast show it, computed in a worker: on a
// 50,000-task plan the monitoring reply is 70 MB of JSON whose parse, and the series of a hundred snapshots built
// from it, held the page's thread for seconds. The worker reads the reply, builds the series with the same code the
// page used, and hands back what those screens draw. The per-task measures of each point are left behind: none of
// the three reads them (the task grid and the Gantt take theirs from the figures of one status date), and they are
// most of the series' size, a million objects to copy between threads at 10,000 tasks. The indices of each WBS node
// and workstream are left behind too, and their measures travel as arrays of numbers: at 50,000 tasks a hundred
// points of a thousand nodes each were a hundred thousand objects to copy; the page works a node's indices out of its
// measures, with the same function, when a screen first reads them. The tasks of the series and their budget shares,
// which Forecast's planned-value curve reads, travel as lists of plain values.
import { indiciPerChiave, mappaPigra, nuovaMappa, type EvmMeasures, type Mappa, type SeriesTask } from "@orvana/engine";
import type { SorgenteRisposta } from "@/ponte/shell";
import {
  coperturaBac,
  costruisciVistaMonitoraggio,
  filtraPerimetro,
  SOGLIE_SEMAFORO,
  type CheckpointMonitoraggio,
  type DatiMonitoraggio,
  type EvmPoint,
  type MonitoringView,
} from "./vistaMonitoraggio";

/** A request to the series' worker (serieEvm.worker.ts). */
export interface RichiestaSerie {
  id: number;
  /** Which data: the project, the data version and the change count. */
  chiave: string;
  /** The reply to read; absent when the worker holds the data of `chiave` already. */
  sorgente?: SorgenteRisposta;
  codice: string | null;
}

/** Answered when the worker no longer holds the data of the request: the page sends the reply again. */
export const SERIE_DATI_ASSENTI = "dati assenti";

/** The series of a scope with its coverage, and the project's checkpoints. */
export interface SerieEvm {
  vista: MonitoringView;
  copertura: number;
  checkpoint: CheckpointMonitoraggio[];
}

/** True when every snapshot carries its id: without them the page's own road pairs them with `snapshot_elenco`. */
export function conIdCompleti(dati: DatiMonitoraggio): boolean {
  return dati.snapshot.every((s) => typeof s.id === "number");
}

/** The series of the reply for a scope, without the per-task measures of its points. */
export function calcolaSerieEvm(dati: DatiMonitoraggio, codice: string | null): SerieEvm {
  const filtrati = filtraPerimetro(dati, codice);
  const vista = costruisciVistaMonitoraggio(filtrati);
  const senzaTask = nuovaMappa<never>();
  return {
    vista: { ...vista, punti: vista.punti.map((p) => ({ ...p, perTask: senzaTask, perTaskMisure: senzaTask })) },
    copertura: coperturaBac(filtrati, codice),
    checkpoint: dati.checkpoint,
  };
}

/** The measures of a point by key: the keys in the map's own order, and bac, pv, ev and ac of each key in a row. */
export interface MisurePerChiave {
  chiavi: string[];
  valori: Float64Array;
}

type PuntoInviato = Omit<EvmPoint, "perTask" | "perTaskMisure" | "perWbs" | "perWbsMisure" | "perFilone" | "perFiloneMisure"> & {
  perWbs: MisurePerChiave;
  perFilone: MisurePerChiave;
};

/**
 * The tasks of the series as lists side by side, task k being the k-th of each. As objects, 50,000 tasks with their
 * budget shares took the page's thread about half a second to receive; lists of plain values come across several
 * times faster, and the page makes the objects again in a few milliseconds.
 */
interface TaskInviati {
  uid: string[];
  wbs: (string | null)[];
  filone: (string | null)[];
  riepilogo: boolean[];
  start: (string | null)[];
  finish: (string | null)[];
  costoBaseline: Float64Array;
}

/** Each task's budget share: the keys in the map's own order, and the share of each key. */
interface BudgetInviato {
  chiavi: string[];
  valori: Float64Array;
}

/** The series as the worker sends it (`serieDaInviare`); `serieRicevuta` gives it back its shape on the page. */
export interface SerieInviata {
  vista: Omit<MonitoringView, "punti" | "taskSerie" | "budgetTask"> & {
    punti: PuntoInviato[];
    taskSerie: TaskInviati;
    budgetTask: BudgetInviato;
  };
  copertura: number;
  checkpoint: CheckpointMonitoraggio[];
}

function stesseChiavi(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((k, i) => k === b[i]);
}

/**
 * The series in the form it crosses between threads, with the arrays to move rather than copy. Every point of a
 * series lists the same keys: they travel once, shared by the points.
 */
export function serieDaInviare(s: SerieEvm): { serie: SerieInviata; trasferibili: ArrayBuffer[] } {
  const trasferibili: ArrayBuffer[] = [];
  const ultime: Record<"wbs" | "filone", string[]> = { wbs: [], filone: [] };
  const compatte = (misure: Mappa<EvmMeasures>, tipo: "wbs" | "filone"): MisurePerChiave => {
    let chiavi = Object.keys(misure);
    if (stesseChiavi(chiavi, ultime[tipo])) chiavi = ultime[tipo];
    else ultime[tipo] = chiavi;
    const valori = new Float64Array(chiavi.length * 4);
    chiavi.forEach((k, i) => {
      const m = misure[k] as EvmMeasures;
      valori[4 * i] = m.bac;
      valori[4 * i + 1] = m.pv;
      valori[4 * i + 2] = m.ev;
      valori[4 * i + 3] = m.ac;
    });
    trasferibili.push(valori.buffer);
    return { chiavi, valori };
  };
  const punti = s.vista.punti.map(
    ({ perTask: _t, perTaskMisure: _m, perWbs: _w, perWbsMisure, perFilone: _f, perFiloneMisure, ...testa }): PuntoInviato => ({
      ...testa,
      perWbs: compatte(perWbsMisure, "wbs"),
      perFilone: compatte(perFiloneMisure, "filone"),
    }),
  );
  const { taskSerie, budgetTask } = s.vista;
  const costoBaseline = new Float64Array(taskSerie.length);
  taskSerie.forEach((t, i) => {
    costoBaseline[i] = t.costoBaseline;
  });
  const chiaviBudget = Object.keys(budgetTask);
  const valoriBudget = new Float64Array(chiaviBudget.length);
  chiaviBudget.forEach((k, i) => {
    valoriBudget[i] = budgetTask[k] as number;
  });
  const task: TaskInviati = {
    uid: taskSerie.map((t) => t.uid),
    wbs: taskSerie.map((t) => t.wbs),
    filone: taskSerie.map((t) => t.filone),
    riepilogo: taskSerie.map((t) => t.riepilogo),
    start: taskSerie.map((t) => t.start),
    finish: taskSerie.map((t) => t.finish),
    costoBaseline,
  };
  trasferibili.push(costoBaseline.buffer, valoriBudget.buffer);
  const budget: BudgetInviato = { chiavi: chiaviBudget, valori: valoriBudget };
  return { serie: { ...s, vista: { ...s.vista, punti, taskSerie: task, budgetTask: budget } }, trasferibili };
}

/** The tasks as objects again, fields in the order the series made them. */
function taskRicevuti(t: TaskInviati): SeriesTask[] {
  const task = new Array<SeriesTask>(t.uid.length);
  for (let i = 0; i < task.length; i++) {
    task[i] = {
      uid: t.uid[i] as string,
      wbs: t.wbs[i] as string | null,
      filone: t.filone[i] as string | null,
      riepilogo: t.riepilogo[i] as boolean,
      costoBaseline: t.costoBaseline[i] as number,
      start: t.start[i] as string | null,
      finish: t.finish[i] as string | null,
    };
  }
  return task;
}

function budgetRicevuto({ chiavi, valori }: BudgetInviato): Mappa<number> {
  const budget = nuovaMappa<number>();
  chiavi.forEach((k, i) => {
    budget[k] = valori[i] as number;
  });
  return budget;
}

/**
 * The series as it came from the worker: the measures by key as maps again, and the indices of a key worked out
 * when first read. A copy between threads gives every object the ordinary prototype, under which a key such as
 * "constructor" would be found in any map: the maps get their null prototype back.
 */
export function serieRicevuta(s: SerieInviata): SerieEvm {
  const indici = new Map<string[], Map<string, number>>();
  const espandi = ({ chiavi, valori }: MisurePerChiave) => {
    let indice = indici.get(chiavi);
    if (indice === undefined) {
      indice = new Map(chiavi.map((k, i) => [k, i]));
      indici.set(chiavi, indice);
    }
    const misure = mappaPigra<EvmMeasures>(chiavi, indice, (i) => ({
      bac: valori[4 * i] as number,
      pv: valori[4 * i + 1] as number,
      ev: valori[4 * i + 2] as number,
      ac: valori[4 * i + 3] as number,
    }));
    return { misure, indici: indiciPerChiave(misure, SOGLIE_SEMAFORO, chiavi, indice) };
  };
  const senzaTask = nuovaMappa<never>();
  return {
    ...s,
    vista: {
      ...s.vista,
      budgetTask: budgetRicevuto(s.vista.budgetTask),
      taskSerie: taskRicevuti(s.vista.taskSerie),
      punti: s.vista.punti.map(({ perWbs, perFilone, ...testa }) => {
        const wbs = espandi(perWbs);
        const filone = espandi(perFilone);
        return {
          ...testa,
          perTask: senzaTask,
          perTaskMisure: senzaTask,
          perWbs: wbs.indici,
          perWbsMisure: wbs.misure,
          perFilone: filone.indici,
          perFiloneMisure: filone.misure,
        };
      }),
    },
  };
}
