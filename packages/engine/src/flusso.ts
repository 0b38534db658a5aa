import { finding, type EngineFinding } from "./avvisi.js";

/** One flow period: items finished in the period and their mean cycle time in days. */
export interface FlowPeriod {
  throughput: number;
  cycleTime: number;
}

/** A flow period as `flusso_elenco` lists it, oldest first. */
export interface PeriodoFlusso {
  id: number;
  inizioPeriodo: string;
  finePeriodo: string;
  throughput: number | null;
  cycleTimeGiorni: number | null;
  wipOsservato: number | null;
}

/** Little's law: the average work in progress. */
export function littleWip(throughput: number, cycleTime: number): number {
  return throughput * cycleTime;
}

function media(valori: readonly number[]): number {
  let somma = 0;
  for (const v of valori) somma += v;
  return somma / valori.length;
}

/**
 * Cycle time growing while throughput holds steady is the signature of too much work in
 * progress (Little's law: more items in the system, same exit rate, longer waits). The recent
 * window is split into an older and a newer half; with an odd count the newer half is larger.
 */
export function flowWipCheck(periods: readonly FlowPeriod[], window = 4): EngineFinding | null {
  const recenti = periods.slice(Math.max(0, periods.length - window));
  if (recenti.length < 2) return null;
  const h = Math.floor(recenti.length / 2);
  const prima = recenti.slice(0, h);
  const dopo = recenti.slice(h);
  const c1 = media(prima.map((p) => p.cycleTime));
  const c2 = media(dopo.map((p) => p.cycleTime));
  const t1 = media(prima.map((p) => p.throughput));
  const t2 = media(dopo.map((p) => p.throughput));
  if (c1 <= 0 || t1 <= 0) return null;
  const variazioneCiclo = (c2 - c1) / c1;
  const variazioneThroughput = (t2 - t1) / t1;
  if (variazioneCiclo > 0.2 && Math.abs(variazioneThroughput) < 0.1) {
    return finding("FLOW_WIP_EXCESS", "Cycle Time in crescita con throughput stabile ⇒ WIP eccessivo", "§3.9.5");
  }
  return null;
}

/** The periods that can be compared: those with both a throughput and a cycle time. */
export function campioniFlusso(periodi: readonly PeriodoFlusso[]): FlowPeriod[] {
  const campioni: FlowPeriod[] = [];
  for (const p of periodi) {
    if (p.throughput === null || p.throughput === undefined) continue;
    if (p.cycleTimeGiorni === null || p.cycleTimeGiorni === undefined) continue;
    campioni.push({ throughput: p.throughput, cycleTime: p.cycleTimeGiorni });
  }
  return campioni;
}

export function controlloFlusso(periodi: readonly PeriodoFlusso[]): EngineFinding | null {
  return flowWipCheck(campioniFlusso(periodi));
}
