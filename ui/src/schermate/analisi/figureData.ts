// The EVM figures of one status date: the point of the snapshot chosen in the context bar with its per-task,
// per-WBS and per-workstream measures, the BAC, the coverage and the findings of the budget spread. The task grid,
// the Gantt, the WBS tree, the reserves and the data-quality checks show no more than that, so they do not build the
// whole series: they read the monitoring data of that date alone (`dati_monitoraggio` with `soloData`) and compute
// this in a worker. Each point of the series depends only on its own snapshot, so the figures are those of the whole
// series at that date.
import {
  evmIndices,
  indiciPerChiave,
  mappaPigra,
  nuovaMappa,
  type EngineFinding,
  type EvmMeasures,
  type EvmResult,
  type Mappa,
} from "@orvana/engine";
import {
  SOGLIE_SEMAFORO,
  coperturaBac,
  costruisciVistaMonitoraggio,
  filtraPerimetro,
  inPerimetroWbs,
  uidDelleRighe,
  type DatiMonitoraggio,
  type SelezioneContesto,
  type SnapshotMonitoraggio,
} from "./vistaMonitoraggio";
import type { SorgenteRisposta } from "@/ponte/shell";

/** A request to the figures' worker (figureData.worker.ts). */
export interface RichiestaFigure {
  id: number;
  /** Which data: the project, the data version and the snapshot asked for. */
  chiave: string;
  /** The reply to read; absent when the worker holds the data of `chiave` already. */
  sorgente?: SorgenteRisposta;
  codice: string | null;
  sel: SelezioneContesto;
}

/** Answered when the worker no longer holds the data of the request: the page sends the reply again. */
export const DATI_ASSENTI = "dati assenti";

/** What the worker hands back: plain values and typed arrays, cheap to move between threads. */
export interface FigureGrezze {
  bac: number;
  copertura: number;
  avvisi: EngineFinding[];
  /** Per exact WBS code of the scope's budgeted tasks: their baseline cost and the part the newest snapshot reports. */
  coperturaPerCodice: [codice: string, totale: number, coperto: number][];
  punto: PuntoGrezzo | null;
}

/** The point's snapshot and its totals, the same as it travels and as the screens read it. */
export interface TestaPunto {
  snapshotId: number | null;
  data: string;
  sorgente: string;
  etichetta: string | null;
  pv: number;
  ev: number;
  ac: number;
  evm: EvmResult;
}

export interface PuntoGrezzo extends TestaPunto {
  perWbsMisure: Mappa<EvmMeasures>;
  perFiloneMisure: Mappa<EvmMeasures>;
  /** The budgeted tasks of the series, and their measures at the point, position by position. */
  uid: string[];
  bacTask: Float64Array;
  pvTask: Float64Array;
  evTask: Float64Array;
  acTask: Float64Array;
}

/** The point as the screens read it: every keyed map is built on first read, one entry at a time. */
export interface PuntoData extends TestaPunto {
  perWbs: Mappa<EvmResult>;
  perWbsMisure: Mappa<EvmMeasures>;
  perTask: Mappa<EvmResult>;
  perTaskMisure: Mappa<EvmMeasures>;
  perFilone: Mappa<EvmResult>;
  perFiloneMisure: Mappa<EvmMeasures>;
}

export interface FigureData {
  bac: number;
  copertura: number;
  avvisi: EngineFinding[];
  punto: PuntoData | undefined;
  /** The coverage of a WBS node with its descendants, as `coperturaBac` gives it for that code. */
  coperturaNodo: (codice: string) => number;
}

/** Only the head of a point, whatever else the object carries. */
function testaPunto(p: TestaPunto): TestaPunto {
  return { snapshotId: p.snapshotId, data: p.data, sorgente: p.sorgente, etichetta: p.etichetta, pv: p.pv, ev: p.ev, ac: p.ac, evm: p.evm };
}

/** The budgeted tasks' baseline cost per exact WBS code, and how much of it the newest snapshot reports on. */
function coperturePerCodice(dati: DatiMonitoraggio): [string, number, number][] {
  // The newest snapshot as `coperturaBac` finds it: the last of the greatest date in list order.
  const ultimo = dati.snapshot.reduce<SnapshotMonitoraggio | null>((u, s) => (u === null || s.data >= u.data ? s : u), null);
  const presenti = new Set(ultimo === null ? [] : uidDelleRighe(ultimo.righe, dati.task));
  const perCodice = new Map<string, [number, number]>();
  for (const t of dati.task) {
    if (t.riepilogo || t.wbs === null || t.wbs === undefined) continue;
    const voce = perCodice.get(t.wbs) ?? [0, 0];
    voce[0] += t.costoBaseline;
    if (presenti.has(t.uid)) voce[1] += t.costoBaseline;
    perCodice.set(t.wbs, voce);
  }
  return [...perCodice].map(([codice, [totale, coperto]]) => [codice, totale, coperto]);
}

/**
 * The figures of the chosen snapshot (`sel`; "Latest" or an id it cannot find: the newest) for the scope's WBS code.
 * `dati` may hold every snapshot or only those `soloData` answers: the result is the same.
 */
export function calcolaFigureData(dati: DatiMonitoraggio, codice: string | null, sel: SelezioneContesto): FigureGrezze {
  const filtrati = filtraPerimetro(dati, codice);
  // The series of the one snapshot of the point: the same point as in the whole series.
  const scelto = snapshotScelto(filtrati.snapshot, sel);
  const vista = costruisciVistaMonitoraggio({ ...filtrati, snapshot: scelto === undefined ? [] : [scelto] });
  const p = vista.punti.at(-1);
  let punto: PuntoGrezzo | null = null;
  if (p !== undefined) {
    const uid = Object.keys(vista.budgetTask);
    const n = uid.length;
    const bacTask = new Float64Array(n);
    const pvTask = new Float64Array(n);
    const evTask = new Float64Array(n);
    const acTask = new Float64Array(n);
    uid.forEach((u, i) => {
      const m = p.perTaskMisure[u] as EvmMeasures;
      bacTask[i] = m.bac;
      pvTask[i] = m.pv;
      evTask[i] = m.ev;
      acTask[i] = m.ac;
    });
    punto = {
      ...testaPunto(p),
      perWbsMisure: { ...p.perWbsMisure },
      perFiloneMisure: { ...p.perFiloneMisure },
      uid,
      bacTask,
      pvTask,
      evTask,
      acTask,
    };
  }
  return {
    bac: vista.bac,
    copertura: coperturaBac(filtrati, codice),
    avvisi: vista.avvisi,
    coperturaPerCodice: coperturePerCodice(filtrati),
    punto,
  };
}

/**
 * The snapshot whose point `puntoSelezionato` would pick from the whole series: the chosen id; without ids, the first
 * of the chosen status date; else (Latest, or a choice not found) the last in series order, by date and then as listed.
 */
export function snapshotScelto(
  snapshot: readonly SnapshotMonitoraggio[],
  sel: SelezioneContesto,
): SnapshotMonitoraggio | undefined {
  const ordinati = snapshot.map((s, i) => ({ s, i })).sort((a, b) => (a.s.data < b.s.data ? -1 : a.s.data > b.s.data ? 1 : a.i - b.i));
  if (ordinati.length === 0) return undefined;
  if (sel.snapshotId !== null) {
    const perId = ordinati.find(({ s }) => s.id === sel.snapshotId);
    if (perId) return perId.s;
    if (ordinati.every(({ s }) => typeof s.id !== "number")) {
      const perData = ordinati.find(({ s }) => s.data === sel.statusDate);
      if (perData) return perData.s;
    }
  }
  return (ordinati[ordinati.length - 1] as { s: SnapshotMonitoraggio }).s;
}

/** The figures as the screens read them, built from what the worker sent. */
export function espandiFigure(g: FigureGrezze): FigureData {
  let punto: PuntoData | undefined;
  if (g.punto !== null) {
    const p = g.punto;
    const indice = new Map(p.uid.map((u, i) => [u, i]));
    const perTaskMisure = mappaPigra<EvmMeasures>(p.uid, indice, (i) => ({
      bac: p.bacTask[i] as number,
      pv: p.pvTask[i] as number,
      ev: p.evTask[i] as number,
      ac: p.acTask[i] as number,
    }));
    const perWbsMisure = Object.assign(nuovaMappa<EvmMeasures>(), p.perWbsMisure);
    const perFiloneMisure = Object.assign(nuovaMappa<EvmMeasures>(), p.perFiloneMisure);
    punto = {
      ...testaPunto(p),
      perWbs: indiciPerChiave(perWbsMisure, SOGLIE_SEMAFORO),
      perWbsMisure,
      perTask: mappaPigra<EvmResult>(p.uid, indice, (i) =>
        evmIndices(perTaskMisure[p.uid[i] as string] as EvmMeasures, SOGLIE_SEMAFORO),
      ),
      perTaskMisure,
      perFilone: indiciPerChiave(perFiloneMisure, SOGLIE_SEMAFORO),
      perFiloneMisure,
    };
  }
  const perNodo = new Map<string, number>();
  const coperturaNodo = (codice: string) => {
    let c = perNodo.get(codice);
    if (c === undefined) {
      let totale = 0;
      let coperto = 0;
      for (const [k, t, v] of g.coperturaPerCodice) {
        if (!inPerimetroWbs(k, codice)) continue;
        totale += t;
        coperto += v;
      }
      c = totale <= 0 ? 0 : coperto / totale;
      perNodo.set(codice, c);
    }
    return c;
  };
  return { bac: g.bac, copertura: g.copertura, avvisi: g.avvisi, punto, coperturaNodo };
}

/** Work done at the point as a percentage of the BAC; 0 without a point or a budget. */
export function lavoroCompletatoPct(f: Pick<FigureData, "bac" | "punto">): number {
  return f.punto !== undefined && f.bac > 0 ? (f.punto.ev / f.bac) * 100 : 0;
}

/** The typed arrays of the figures, handed over to the page without a copy. */
export function trasferibili(g: FigureGrezze): ArrayBuffer[] {
  if (g.punto === null) return [];
  return [g.punto.bacTask.buffer, g.punto.pvTask.buffer, g.punto.evTask.buffer, g.punto.acTask.buffer] as ArrayBuffer[];
}
