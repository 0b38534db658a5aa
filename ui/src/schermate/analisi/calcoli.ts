// What the dashboard, monitoring and forecast screens derive from the monitoring view beyond the engine's figures.
import {
  earnedSchedule,
  plannedValueCurve,
  type EarnedScheduleResult,
  type EvmResult,
  type PvCurvePoint,
} from "@orvana/engine";
import { formatoNumero2 } from "@/formati";
import type { EvmPoint, MonitoringView } from "./vistaMonitoraggio";

/** "60,00%": the share of the BAC that the latest snapshot covers. */
export function testoCopertura(copertura: number): string {
  return `${formatoNumero2(copertura * 100)}%`;
}

export interface Deviazione {
  codice: string;
  evm: EvmResult;
}

/** The WBS nodes with the largest cost variance either way, at most ten; ties keep the series' order. */
export function deviazioniPrincipali(punto: EvmPoint, quante = 10): Deviazione[] {
  return Object.entries(punto.perWbs)
    .map(([codice, evm]) => ({ codice, evm }))
    .sort((a, b) => Math.abs(b.evm.cv) - Math.abs(a.evm.cv))
    .slice(0, quante);
}

/** Above 1.1 the remainder needs an efficiency nobody plans for. */
export function tcpiDaSegnalare(tcpi: number | null): boolean {
  return tcpi !== null && tcpi > 1.1;
}

/** SV(t) in days, "+" in front of a gain. */
export function testoSvT(svT: number): string {
  return `${svT > 0 ? "+" : ""}${formatoNumero2(svT)} d`;
}

/** The messages of a result's findings, as the tooltip of an index. */
export function motiviIndici(evm: EvmResult): string {
  return evm.warnings.map((w) => w.message).join("; ");
}

export interface EsitoEarnedSchedule {
  risultato: EarnedScheduleResult;
  curva: PvCurvePoint[];
}

/**
 * Earned schedule of the selected point, measured on the planned-value curve of the whole plan, from the project
 * start to the planned end. The status points alone would stop the curve at the latest status date, so a project
 * ahead of plan could never show ES beyond it. Null without the project's two dates.
 */
export function calcolaEarnedSchedule(
  vista: MonitoringView,
  punto: EvmPoint,
  dataInizio: string | null,
  dataFinePrevista: string | null,
): EsitoEarnedSchedule | null {
  if (!dataInizio || !dataFinePrevista) return null;
  const curva = plannedValueCurve(vista.budgetTask, vista.taskSerie, dataInizio, dataFinePrevista);
  const risultato = earnedSchedule({
    pvCurve: curva,
    ev: punto.ev,
    bac: vista.bac,
    statusDate: punto.data,
    startDate: dataInizio,
    plannedEndDate: dataFinePrevista,
  });
  return { risultato, curva };
}
