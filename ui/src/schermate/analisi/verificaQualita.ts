// The data-quality checks run on their own: when a project is opened and after every change made through a screen,
// the same findings that Data quality ▸ Recalculate collects for "Latest" are computed and reconciled with the
// register, so that the status bar's count, the Data quality screen and the Dashboard's anomalies speak of the same
// issues without anyone pressing Recalculate first. Recalculate stays for another status date.
import type { DatiRiserve, PeriodoFlusso } from "@orvana/engine";
import { invocaComando } from "@/ponte/comandi";
import { caricaFigureData } from "./caricoFigure";
import { lavoroCompletatoPct, type FigureData } from "./figureData";
import {
  raccogliAnomalieMotore,
  snapshotBersaglio,
  type AnomaliaTask,
  type FiloneQualita,
  type NuovoProblema,
  type RisorsaQualita,
} from "./qualita";
import type { SnapshotInfo } from "./vistaMonitoraggio";

/** The whole project's findings at the newest status date, with its snapshot and coverage. */
export interface EsitoVerifica {
  snapshotId: number | null;
  problemi: NuovoProblema[];
  /** The share of the budgeted baseline cost the latest progress covers, 0..1. */
  copertura: number;
  figure: FigureData;
}

/** The findings of the checks on one status date's figures and the lists they read (Recalculate and the checks alike). */
export function anomalieDelleFigure(
  figure: FigureData,
  risorse: readonly RisorsaQualita[],
  periodi: readonly PeriodoFlusso[],
  filoni: readonly FiloneQualita[],
  riserve: DatiRiserve,
  anomalieTask: readonly AnomaliaTask[],
): NuovoProblema[] {
  return raccogliAnomalieMotore(figure, figure.punto, risorse, periodi, filoni, riserve, lavoroCompletatoPct(figure), anomalieTask);
}

/** Reads what the checks need, all of it: a check on a partial picture would resolve issues whose list did not load. */
export async function verificaQualita(percorso: string): Promise<EsitoVerifica> {
  const [figure, risorse, periodi, filoni, riserve, snapshot, cruscotto] = await Promise.all([
    caricaFigureData(percorso, null, { snapshotId: null, statusDate: "—" }),
    invocaComando<RisorsaQualita[]>(percorso, "risorse_elenco"),
    invocaComando<PeriodoFlusso[]>(percorso, "flusso_elenco"),
    invocaComando<FiloneQualita[]>(percorso, "elenco_filoni"),
    invocaComando<DatiRiserve>(percorso, "riserve_dati"),
    invocaComando<SnapshotInfo[]>(percorso, "snapshot_elenco"),
    invocaComando<{ anomalie: AnomaliaTask[] }>(percorso, "dashboard"),
  ]);
  const problemi = anomalieDelleFigure(figure, risorse, periodi, filoni, riserve, cruscotto.anomalie);
  return { snapshotId: snapshotBersaglio(null, snapshot), problemi, copertura: figure.copertura, figure };
}

export interface EsitoRicalcolo {
  nuove: number;
  riaperte: number;
  risolte: number;
}
