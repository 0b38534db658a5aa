import { finding, type EngineFinding } from "./avvisi.js";
import type { TrafficLightThresholds } from "./parametri.js";

/** A measure at or below this many euros counts as zero (a negative one too). */
export const EPSILON = 1e-9;

export type TrafficLight = "verde" | "giallo" | "rosso" | "nd";

/** Extra fields are ignored, so a per-task record with `wbs`, `uid` and `filone` passes unchanged. */
export interface EvmMeasures {
  bac: number;
  pv: number;
  ev: number;
  ac: number;
}

export interface EvmResult {
  cv: number;
  sv: number;
  cpi: number | null;
  spi: number | null;
  etc: number;
  eac: number;
  eacOptimistic: number;
  eacLinear: number | null;
  vac: number;
  tcpi: number | null;
  etcFallback: boolean;
  cpiLight: TrafficLight;
  spiLight: TrafficLight;
  warnings: EngineFinding[];
}

/** Each bound belongs to the better light: with the defaults 0.95 is green and 0.85 yellow. */
export function trafficLight(value: number | null, params: TrafficLightThresholds): TrafficLight {
  if (value === null || value === undefined) return "nd";
  if (value >= params.greenThreshold) return "verde";
  if (value >= params.yellowThreshold) return "giallo";
  return "rosso";
}

export function evmIndices(measures: EvmMeasures, params: TrafficLightThresholds): EvmResult {
  const { bac, pv, ev, ac } = measures;
  const warnings: EngineFinding[] = [];
  const cv = ev - ac;
  const sv = ev - pv;

  let cpi: number | null = null;
  if (ac > EPSILON && ev > EPSILON) {
    cpi = ev / ac;
  } else {
    // With nothing earned the missing EV is the cause, whatever AC holds.
    const causa = ev <= EPSILON ? "CPI non definito: EV = 0" : "CPI non definito: AC = 0";
    warnings.push(finding("EVM_CPI_UNDEFINED", causa, "§3.6"));
  }

  let spi: number | null = null;
  if (pv > EPSILON) {
    spi = ev / pv;
  } else if (ev > EPSILON) {
    // Nothing planned and nothing earned is simply "not started": only earned work without a
    // plan behind it is an anomaly.
    warnings.push(finding("EVM_SPI_UNDEFINED", "SPI non definito: PV = 0 con EV > 0", "§3.6"));
  }

  let etc: number;
  let etcFallback: boolean;
  if (cpi === null) {
    etc = bac - ev;
    etcFallback = true;
    warnings.push(finding("EVM_NO_CPI", "ETC stimato a ritmo di piano: CPI non definito", "§3.7"));
  } else {
    etc = (bac - ev) / cpi;
    etcFallback = false;
  }

  const eac = ac + etc;
  const eacOptimistic = ac + (bac - ev);
  const eacLinear = cpi === null ? null : bac / cpi;
  const vac = bac - eac;
  // A spent or overspent budget leaves no remainder to measure the required efficiency against.
  const tcpi = bac - ac > EPSILON ? (bac - ev) / (bac - ac) : null;

  return {
    cv,
    sv,
    cpi,
    spi,
    etc,
    eac,
    eacOptimistic,
    eacLinear,
    vac,
    tcpi,
    etcFallback,
    cpiLight: trafficLight(cpi, params),
    spiLight: trafficLight(spi, params),
    warnings,
  };
}
