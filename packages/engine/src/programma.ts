import { finding, type EngineFinding } from "./avvisi.js";
import { formatIsoDate, parseIsoDate } from "./date.js";
import { evmIndices, type EvmMeasures, type TrafficLight } from "./indici.js";
import type { EngineParams } from "./parametri.js";
import { sumMeasures } from "./serieTemporale.js";

export interface ProgramRow extends EvmMeasures {
  /** Level-of-effort work, which earns value by the passing of time rather than by output. */
  loe: boolean;
}

export interface ProgramWorkstream {
  name: string;
  kind: string;
  rows: readonly ProgramRow[];
  variableScope: boolean;
}

export interface Gate {
  fromWorkstream: string;
  toWorkstream: string;
  dueDate: string;
  bufferDays: number;
}

export interface WorkstreamMetrics {
  name: string;
  kind: string;
  bac: number;
  pv: number;
  ev: number;
  ac: number;
  cpi: number | null;
  spi: number | null;
  loeShare: number;
  spiExLoe: number | null;
  evShare: number;
  acShare: number;
  cpiLight: TrafficLight;
  spiLight: TrafficLight;
}

export interface ProgramMetrics {
  bacProgram: number;
  pvProgram: number;
  evProgram: number;
  acProgram: number;
  cpiProgram: number | null;
  spiProgram: number | null;
  workstreams: WorkstreamMetrics[];
  warnings: EngineFinding[];
}

export type ProgramParams = Pick<EngineParams, "greenThreshold" | "yellowThreshold" | "loeShareThreshold">;

export function safeShare(a: number, b: number): number {
  return b > 0 ? a / b : 0;
}

/**
 * A gate's buffer matters only where scope can still move: a fixed-scope workstream's delay is
 * a schedule problem that the indices already show.
 */
export function gateCheck(gate: Gate, deliveryDate: string, variableScope: boolean): EngineFinding | null {
  if (!variableScope) return null;
  const consegna = parseIsoDate(deliveryDate);
  const ritardo = consegna - parseIsoDate(gate.dueDate);
  if (ritardo <= 0 || gate.bufferDays >= ritardo) return null;
  return finding(
    "GATE_NO_BUFFER",
    `Gate ${gate.fromWorkstream} → ${gate.toWorkstream}: consegna prevista ${formatIsoDate(consegna)}, ` +
      `ritardo ${String(ritardo)} gg oltre un buffer di ${String(gate.bufferDays)} gg`,
    "§3.9.7",
  );
}

export function programMetrics(
  workstreams: readonly ProgramWorkstream[],
  gates: readonly Gate[],
  params: ProgramParams,
  deliveryDates: Readonly<Record<string, string>> = {},
): ProgramMetrics {
  const avvisiLoe: EngineFinding[] = [];
  const calcoli = workstreams.map((filone) => {
    const totali = sumMeasures(filone.rows);
    const loeShare = safeShare(sumMeasures(filone.rows.filter((r) => r.loe)).bac, totali.bac);
    // Level-of-effort work earns exactly what it plans, so a large share of it pulls SPI towards
    // 1 and hides the delay of the real work.
    let base = totali;
    if (loeShare > params.loeShareThreshold) {
      avvisiLoe.push(
        finding(
          "LOE_SHARE",
          `Filone ${filone.name}: quota LOE ${(loeShare * 100).toFixed(1)}% oltre la soglia, SPI calcolato senza LOE`,
          "§3.5",
        ),
      );
      base = sumMeasures(filone.rows.filter((r) => !r.loe));
    }
    const spiExLoe = base.pv > 0 ? base.ev / base.pv : null;
    return { filone, totali, loeShare, spiExLoe };
  });

  const somme = sumMeasures(calcoli.map((c) => c.totali));
  const indiciProgramma = evmIndices(somme, params);
  const avvisiProgramma = indiciProgramma.warnings.map((w) => finding(w.code, `Programma: ${w.message}`, w.ref));

  const avvisiGate: EngineFinding[] = [];
  for (const gate of gates) {
    const filone = workstreams.find((w) => w.name === gate.fromWorkstream);
    // Own keys only: a workstream called "constructor" must not find a function as its date.
    const consegna = Object.hasOwn(deliveryDates, gate.fromWorkstream) ? deliveryDates[gate.fromWorkstream] : undefined;
    if (filone === undefined || consegna === undefined || consegna === null) continue;
    const esito = gateCheck(gate, consegna, filone.variableScope === true);
    if (esito !== null) avvisiGate.push(esito);
  }

  const risultati: WorkstreamMetrics[] = calcoli.map(({ filone, totali, loeShare, spiExLoe }) => {
    // The program reports its own index findings; repeating them per workstream would only
    // multiply the same anomaly.
    const indici = evmIndices(totali, params);
    return {
      name: filone.name,
      kind: filone.kind,
      bac: totali.bac,
      pv: totali.pv,
      ev: totali.ev,
      ac: totali.ac,
      cpi: indici.cpi,
      spi: indici.spi,
      loeShare,
      spiExLoe,
      evShare: safeShare(totali.ev, somme.ev),
      acShare: safeShare(totali.ac, somme.ac),
      cpiLight: indici.cpiLight,
      spiLight: indici.spiLight,
    };
  });

  return {
    bacProgram: somme.bac,
    pvProgram: somme.pv,
    evProgram: somme.ev,
    acProgram: somme.ac,
    cpiProgram: indiciProgramma.cpi,
    spiProgram: indiciProgramma.spi,
    workstreams: risultati,
    warnings: [...avvisiLoe, ...avvisiProgramma, ...avvisiGate],
  };
}
