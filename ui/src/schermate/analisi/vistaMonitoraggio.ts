// The monitoring view every analysis screen shares: the `dati_monitoraggio` reply turned into the engine's EVM
// series, with the helpers that filter it by scope, pick the point of the context bar's status date, measure how
// much of the budget the latest snapshot covers and roll a WBS node up with its descendants.
import {
  EngineInputError,
  evmIndices,
  evmTimeSeries,
  parseIsoDate,
  sumMeasures,
  type EngineFinding,
  type EvmMeasures,
  type EvmResult,
  type EvmSeries,
  type Mappa,
  type SeriesPoint,
  type SeriesTask,
} from "@orvana/engine";

export interface BudgetWbsMonitoraggio {
  codice: string;
  budget: number | null;
}

export interface TaskMonitoraggio {
  uid: string;
  wbs: string | null;
  filone: string | null;
  riepilogo: boolean;
  inizio: string | null;
  fine: string | null;
  costoBaseline: number;
}

export interface RigaSnapshotMonitoraggio {
  uid: string;
  pct: number;
  ac: number;
}

export interface SnapshotMonitoraggio {
  /** The snapshot's id, when the core lists it; otherwise `conIdSnapshot` supplies it from `snapshot_elenco`. */
  id?: number;
  data: string;
  etichetta: string | null;
  sorgente: string;
  righe: RigaSnapshotMonitoraggio[] | ColonneSnapshotMonitoraggio | PosizioniSnapshotMonitoraggio;
}

/** A snapshot's rows as `dati_monitoraggio` sends them with `colonne`: row k is `uid[k]`, `pct[k]`, `ac[k]`. */
export interface ColonneSnapshotMonitoraggio {
  uid: string[];
  pct: number[];
  ac: number[];
}

/**
 * A snapshot's rows with each task named by its position in the reply's `task` list: row k is the task
 * `task[posizione[k]]`, with `pct[k]` and `ac[k]` (the series' worker rebuilds them so from `variazioni`).
 */
export interface PosizioniSnapshotMonitoraggio {
  posizione: ArrayLike<number>;
  pct: ArrayLike<number>;
  ac: ArrayLike<number>;
}

function inPosizioni(righe: SnapshotMonitoraggio["righe"]): righe is PosizioniSnapshotMonitoraggio {
  return !Array.isArray(righe) && "posizione" in righe;
}

/** The UIDs of a snapshot's rows, in row order, whichever form they came in; `task` is the list of the same reply. */
export function uidDelleRighe(righe: SnapshotMonitoraggio["righe"], task: readonly TaskMonitoraggio[]): readonly string[] {
  if (Array.isArray(righe)) return righe.map((r) => r.uid);
  if (!inPosizioni(righe)) return (righe as ColonneSnapshotMonitoraggio).uid;
  const uid: string[] = [];
  for (let k = 0; k < righe.posizione.length; k++) {
    const t = task[righe.posizione[k] as number];
    if (t !== undefined) uid.push(t.uid);
  }
  return uid;
}

export interface CheckpointMonitoraggio {
  data: string;
  nota: string | null;
  pctPianificato: number | null;
  pctReale: number | null;
  ac: number | null;
}

/** The reply of `dati_monitoraggio`. */
export interface DatiMonitoraggio {
  wbs: BudgetWbsMonitoraggio[];
  task: TaskMonitoraggio[];
  snapshot: SnapshotMonitoraggio[];
  checkpoint: CheckpointMonitoraggio[];
}

/** A snapshot as `snapshot_elenco` lists it (newest first). */
export interface SnapshotInfo {
  id: number;
  statusDate: string;
  label: string | null;
  source: string;
  state: string;
}

export interface PerimetroElenco {
  id: number;
  nome: string;
  codiceWbs: string | null;
}

/** One point of the series as the screens show it: the engine's point with its snapshot's identity. */
export interface EvmPoint extends Omit<SeriesPoint, "date"> {
  snapshotId: number | null;
  data: string;
  sorgente: string;
  etichetta: string | null;
}

export interface MonitoringView {
  bac: number;
  punti: EvmPoint[];
  avvisi: EngineFinding[];
  budgetPerWbs: Map<string, number | null>;
  /** Task UID → budget share; with `taskSerie`, what the planned-value curve of earned schedule is drawn from. */
  budgetTask: Mappa<number>;
  /** The tasks exactly as the series read them (dates the engine refused already dropped). */
  taskSerie: SeriesTask[];
}

/** The traffic-light thresholds of every monitoring view; the project's own parameters are not read here. */
export const SOGLIE_SEMAFORO = Object.freeze({ greenThreshold: 0.95, yellowThreshold: 0.85 });

export const CODICE_DATA_TASK = "TASK_DATE_INVALID";

/** The selection of the context bar that the views follow. */
export interface SelezioneContesto {
  snapshotId: number | null;
  statusDate: string;
}

function riceveBudget(t: TaskMonitoraggio): boolean {
  return !t.riepilogo && t.wbs !== null && t.wbs !== undefined;
}

function rifiutoDellaData(testo: string | null): string | null {
  if (testo === null || testo === undefined) return null;
  try {
    parseIsoDate(testo);
    return null;
  } catch (e) {
    if (e instanceof EngineInputError) return e.message;
    throw e;
  }
}

/**
 * The tasks as the series reads them. A planned date the engine refuses would fail the whole series, and with it
 * every figure of the project; instead that task keeps its budget, progress and AC but plans no value, and the
 * refusal becomes a finding that the data-quality screen stores against the task.
 */
function taskPerSerie(task: readonly TaskMonitoraggio[]): { taskSerie: SeriesTask[]; avvisi: EngineFinding[] } {
  const avvisi: EngineFinding[] = [];
  // A plan's tasks share a few hundred dates: each is judged once.
  const giudicate = new Map<string | null, string | null>();
  const dataRifiutata = (testo: string | null): string | null => {
    let esito = giudicate.get(testo);
    if (esito === undefined) {
      esito = rifiutoDellaData(testo);
      giudicate.set(testo, esito);
    }
    return esito;
  };
  const taskSerie = task.map((t): SeriesTask => {
    const base = { uid: t.uid, wbs: t.wbs, filone: t.filone, riepilogo: t.riepilogo, costoBaseline: t.costoBaseline };
    if (!riceveBudget(t)) return { ...base, start: t.inizio, finish: t.fine };
    const rifiuto = dataRifiutata(t.inizio) ?? dataRifiutata(t.fine);
    if (rifiuto === null) return { ...base, start: t.inizio, finish: t.fine };
    avvisi.push({
      code: CODICE_DATA_TASK,
      message: `Task ${t.uid}: ${rifiuto}; il task resta fuori dal valore pianificato`,
      ref: "",
      taskId: t.uid,
    });
    return { ...base, start: null, finish: null };
  });
  return { taskSerie, avvisi };
}

/** The series of the reply. An invalid status date still throws: the core writes those itself. */
export function costruisciVistaMonitoraggio(dati: DatiMonitoraggio): MonitoringView {
  const passi = passiVistaMonitoraggio(dati, Number.POSITIVE_INFINITY);
  for (;;) {
    const passo = passi.next();
    if (passo.done) return passo.value;
  }
}

/**
 * The same view computed a few snapshots at a time, with a pause between them, so that a large project's series
 * (a hundred snapshots of 50,000 tasks) never holds the page for seconds. Each point depends only on its own
 * snapshot, so the points are those of one whole computation.
 */
export async function costruisciVistaMonitoraggioAPezzi(
  dati: DatiMonitoraggio,
  snapshotPerPezzo: number,
  pausa: () => Promise<void>,
): Promise<MonitoringView> {
  const passi = passiVistaMonitoraggio(dati, snapshotPerPezzo);
  for (;;) {
    const passo = passi.next();
    if (passo.done) return passo.value;
    await pausa();
  }
}

function* passiVistaMonitoraggio(dati: DatiMonitoraggio, snapshotPerPezzo: number): Generator<void, MonitoringView, void> {
  const { taskSerie, avvisi: avvisiDate } = taskPerSerie(dati.task);
  const wbs = dati.wbs.map((w) => ({ codice: w.codice, budget: w.budget }));
  // Both sorts are stable and ISO dates sort the same as text and as day numbers, so the n-th sorted snapshot is
  // the n-th point, and the engine's own sort keeps each piece in this order.
  const ordinati = dati.snapshot.map((s, i) => ({ s, i })).sort((a, b) => (a.s.data < b.s.data ? -1 : a.s.data > b.s.data ? 1 : a.i - b.i));
  let serie: EvmSeries;
  if (ordinati.length <= snapshotPerPezzo) {
    serie = evmTimeSeries(wbs, taskSerie, dati.snapshot.map((s) => ({ date: s.data, righe: s.righe })), SOGLIE_SEMAFORO);
  } else {
    const puntiSerie: SeriesPoint[] = [];
    let prima: EvmSeries | null = null;
    for (let da = 0; da < ordinati.length; da += snapshotPerPezzo) {
      const pezzo = ordinati.slice(da, da + snapshotPerPezzo).map(({ s }) => ({ date: s.data, righe: s.righe }));
      const parte = evmTimeSeries(wbs, taskSerie, pezzo, SOGLIE_SEMAFORO);
      prima ??= parte;
      for (const p of parte.punti) puntiSerie.push(p);
      if (da + snapshotPerPezzo < ordinati.length) yield;
    }
    const base = prima as EvmSeries;
    serie = { bac: base.bac, budgetTask: base.budgetTask, warnings: base.warnings, punti: puntiSerie };
  }
  const punti = serie.punti.map((p, n): EvmPoint => {
    const s = ordinati[n]?.s;
    return {
      snapshotId: typeof s?.id === "number" ? s.id : null,
      data: p.date,
      sorgente: s?.sorgente ?? "",
      etichetta: s?.etichetta ?? null,
      pv: p.pv,
      ev: p.ev,
      ac: p.ac,
      evm: p.evm,
      perWbs: p.perWbs,
      perWbsMisure: p.perWbsMisure,
      perTask: p.perTask,
      perTaskMisure: p.perTaskMisure,
      perFilone: p.perFilone,
      perFiloneMisure: p.perFiloneMisure,
    };
  });
  const budgetPerWbs = new Map<string, number | null>();
  for (const w of dati.wbs) budgetPerWbs.set(w.codice, w.budget);
  return {
    bac: serie.bac,
    punti,
    avvisi: [...serie.warnings, ...avvisiDate],
    budgetPerWbs,
    budgetTask: serie.budgetTask,
    taskSerie,
  };
}

/**
 * Gives each snapshot of the reply its id from `snapshot_elenco` when the reply does not carry one. Both lists
 * order one date's snapshots by id, so the k-th snapshot of a date in the reply is the k-th smallest id of that
 * date in the list. When the two lists disagree (a snapshot was added between the two loads) nothing is guessed.
 */
export function conIdSnapshot(dati: DatiMonitoraggio, elenco: readonly SnapshotInfo[] | null): DatiMonitoraggio {
  if (dati.snapshot.every((s) => typeof s.id === "number") || elenco === null) return dati;
  const perData = new Map<string, number[]>();
  for (const s of elenco) {
    const ids = perData.get(s.statusDate) ?? [];
    ids.push(s.id);
    perData.set(s.statusDate, ids);
  }
  for (const ids of perData.values()) ids.sort((a, b) => a - b);
  const visti = new Map<string, number>();
  for (const s of dati.snapshot) visti.set(s.data, (visti.get(s.data) ?? 0) + 1);
  if (elenco.length !== dati.snapshot.length) return dati;
  for (const [data, n] of visti) if (perData.get(data)?.length !== n) return dati;
  const usati = new Map<string, number>();
  return {
    ...dati,
    snapshot: dati.snapshot.map((s) => {
      const k = usati.get(s.data) ?? 0;
      usati.set(s.data, k + 1);
      return { ...s, id: (perData.get(s.data) as number[])[k] };
    }),
  };
}

/** True when the code is the scope's code or one of its descendants (1.2 holds 1.2.3, not 1.20). */
export function inPerimetroWbs(codice: string | null, perimetro: string): boolean {
  return codice !== null && codice !== undefined && (codice === perimetro || codice.startsWith(`${perimetro}.`));
}

/** The WBS code that bounds the chosen scope; none while the scope list has not loaded or names no code. */
export function codicePerimetro(perimetri: readonly PerimetroElenco[] | null, scopeId: number | null): string | null {
  if (scopeId === null || perimetri === null) return null;
  return perimetri.find((p) => p.id === scopeId)?.codiceWbs ?? null;
}

/**
 * The reply restricted to a scope; snapshot rows of other tasks are simply not read by the series. Rows that name
 * their task by position are renumbered on the shorter list, and those of the tasks left out are dropped.
 */
export function filtraPerimetro(dati: DatiMonitoraggio, perimetro: string | null): DatiMonitoraggio {
  if (perimetro === null) return dati;
  // The position on the scope's list of each task of the reply, -1 for one left out.
  const nuova = new Int32Array(dati.task.length).fill(-1);
  const task: TaskMonitoraggio[] = [];
  dati.task.forEach((t, p) => {
    if (!inPerimetroWbs(t.wbs, perimetro)) return;
    nuova[p] = task.length;
    task.push(t);
  });
  const rinumera = (righe: PosizioniSnapshotMonitoraggio): PosizioniSnapshotMonitoraggio => {
    const posizione: number[] = [];
    const pct: number[] = [];
    const ac: number[] = [];
    for (let k = 0; k < righe.posizione.length; k++) {
      const p = nuova[righe.posizione[k] as number];
      if (p === undefined || p < 0) continue;
      posizione.push(p);
      pct.push(righe.pct[k] as number);
      ac.push(righe.ac[k] as number);
    }
    return { posizione: Int32Array.from(posizione), pct: Float64Array.from(pct), ac: Float64Array.from(ac) };
  };
  return {
    ...dati,
    wbs: dati.wbs.filter((w) => inPerimetroWbs(w.codice, perimetro)),
    task,
    snapshot: dati.snapshot.map((s) => (inPosizioni(s.righe) ? { ...s, righe: rinumera(s.righe) } : s)),
  };
}

/**
 * The point of the chosen snapshot, found by its id: two snapshots can share a status date, and the second one's
 * figures must not hide behind the first's. Without ids the first point of the chosen date stands in; with
 * "Latest", or when the choice is not found, the last point.
 */
export function puntoSelezionato(vista: MonitoringView, sel: SelezioneContesto): EvmPoint | undefined {
  if (vista.punti.length === 0) return undefined;
  if (sel.snapshotId !== null) {
    const perId = vista.punti.find((p) => p.snapshotId === sel.snapshotId);
    if (perId) return perId;
    if (vista.punti.every((p) => p.snapshotId === null)) {
      const perData = vista.punti.find((p) => p.data === sel.statusDate);
      if (perData) return perData;
    }
  }
  return vista.punti[vista.punti.length - 1];
}

/** The share of the budgeted baseline cost that the latest snapshot reports on, 0..1. */
export function coperturaBac(dati: DatiMonitoraggio, perimetro: string | null): number {
  if (dati.snapshot.length === 0) return 0;
  let ultimo = dati.snapshot[0] as SnapshotMonitoraggio;
  for (const s of dati.snapshot) if (s.data >= ultimo.data) ultimo = s;
  const presenti = new Set(uidDelleRighe(ultimo.righe, dati.task));
  let totale = 0;
  let coperto = 0;
  for (const t of dati.task) {
    if (!riceveBudget(t)) continue;
    if (perimetro !== null && !inPerimetroWbs(t.wbs, perimetro)) continue;
    totale += t.costoBaseline;
    if (presenti.has(t.uid)) coperto += t.costoBaseline;
  }
  return totale <= 0 ? 0 : coperto / totale;
}

/** Each code rolled up with its descendants, with its indices. */
export function indiciPerNodoWbs(
  punto: Pick<EvmPoint, "perWbsMisure">,
  codici: readonly string[],
): Map<string, { input: EvmMeasures; output: EvmResult }> {
  const esito = new Map<string, { input: EvmMeasures; output: EvmResult }>();
  for (const codice of codici) {
    const parti: EvmMeasures[] = [];
    for (const chiave in punto.perWbsMisure) {
      if (inPerimetroWbs(chiave, codice)) parti.push(punto.perWbsMisure[chiave] as EvmMeasures);
    }
    const input = sumMeasures(parti);
    esito.set(codice, { input, output: evmIndices(input, SOGLIE_SEMAFORO) });
  }
  return esito;
}
