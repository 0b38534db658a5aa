// The EVM series of every snapshot as the Dashboard, EVM Monitoring and Forecast show it, computed in a worker: on a
// 50,000-task plan the monitoring reply is 70 MB of JSON whose parse, and the series of a hundred snapshots built
// from it, held the page's thread for seconds. The worker reads the reply, builds the series with the same code the
// page used, and hands back what those screens draw. The per-task measures of each point are left behind: none of
// the three reads them (the task grid and the Gantt take theirs from the figures of one status date), and they are
// most of the series' size, a million objects to copy between threads at 10,000 tasks.
import { nuovaMappa, type Mappa } from "@orvana/engine";
import type { SorgenteRisposta } from "@/ponte/shell";
import {
  coperturaBac,
  costruisciVistaMonitoraggio,
  filtraPerimetro,
  type CheckpointMonitoraggio,
  type DatiMonitoraggio,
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

function senzaPrototipo<T>(m: Mappa<T>): Mappa<T> {
  return Object.assign(nuovaMappa<T>(), m);
}

/**
 * The series as it came from the worker, with its maps given back their null prototype (a copy between threads
 * gives every object the ordinary one, under which a key such as "constructor" would be found in any map).
 */
export function serieRicevuta(s: SerieEvm): SerieEvm {
  return {
    ...s,
    vista: {
      ...s.vista,
      budgetTask: senzaPrototipo(s.vista.budgetTask),
      punti: s.vista.punti.map((p) => ({
        ...p,
        perTask: senzaPrototipo(p.perTask),
        perTaskMisure: senzaPrototipo(p.perTaskMisure),
        perWbs: senzaPrototipo(p.perWbs),
        perWbsMisure: senzaPrototipo(p.perWbsMisure),
        perFilone: senzaPrototipo(p.perFilone),
        perFiloneMisure: senzaPrototipo(p.perFiloneMisure),
      })),
    },
  };
}
