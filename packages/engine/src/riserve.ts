import { finding, type EngineFinding } from "./avvisi.js";
import type { TrafficLight } from "./indici.js";

export interface BufferThresholds {
  yellow: number;
  red: number;
}

/** Ratios of consumed buffer to work done. */
export const bufferThresholds: Readonly<BufferThresholds> = Object.freeze({ yellow: 1, red: 1.5 });

export interface BufferHealth {
  ratio: number | null;
  light: TrafficLight;
  warnings: EngineFinding[];
}

export interface ContingencyRisk {
  id: string;
  allocated: number;
  used: number;
  usageDate: string | null;
}

export interface ContingencyStatus {
  used: number;
  residual: number;
  allocatedTotal: number;
  warnings: EngineFinding[];
}

export interface ManagementReserveStatus {
  consumed: number;
  residual: number;
  warnings: EngineFinding[];
}

/** Both inputs in percent. Each bound belongs to the better light: 1 is green, 1.5 yellow. */
export function bufferHealth(
  consumedPct: number,
  completedPct: number,
  thresholds: BufferThresholds = bufferThresholds,
): BufferHealth {
  if (completedPct <= 0) {
    return {
      ratio: null,
      light: "nd",
      warnings: [finding("BUFFER_NO_PROGRESS", "Lavoro completato zero: indice di salute non calcolabile", "§3.7")],
    };
  }
  const ratio = consumedPct / completedPct;
  const light: TrafficLight = ratio <= thresholds.yellow ? "verde" : ratio <= thresholds.red ? "giallo" : "rosso";
  return { ratio, light, warnings: [] };
}

/** May be negative: an overrun buffer is shown as such. */
export function remainingBuffer(total: number, used: number): number {
  return total - used;
}

/** The name under which the reserves screen knows `remainingBuffer`. */
export const bufferResidual = remainingBuffer;

function euro2(importo: number): string {
  return importo.toFixed(2);
}

export function contingencyStatus(risks: readonly ContingencyRisk[], budgeted: number): ContingencyStatus {
  let used = 0;
  let allocatedTotal = 0;
  let conData = false;
  for (const r of risks) {
    used += r.used;
    allocatedTotal += r.allocated;
    if (r.usageDate !== null && r.usageDate !== undefined) conData = true;
  }
  const warnings: EngineFinding[] = [];
  if (used > 0 && !conData) {
    warnings.push(finding("RES_CONT_NO_RISK", "Contingency utilizzata senza rischi con data di utilizzo", "§3.7"));
  }
  // One euro of slack absorbs the rounding of percentages against amounts typed by hand.
  if (Math.abs(budgeted - allocatedTotal) > 1) {
    warnings.push(
      finding(
        "RES_CONT_MISMATCH",
        `Contingency a budget ${euro2(budgeted)} € diversa dalla somma stanziata ${euro2(allocatedTotal)} €`,
        "§3.7",
      ),
    );
  }
  return { used, residual: allocatedTotal - used, allocatedTotal, warnings };
}

export function managementReserveStatus(total: number, consumed: number, approved: boolean): ManagementReserveStatus {
  const warnings: EngineFinding[] = [];
  if (consumed > 0 && !approved) {
    warnings.push(finding("RES_MR_UNAPPROVED", "Management reserve usata senza approvazione registrata", "§3.7"));
  }
  return { consumed, residual: total - consumed, warnings };
}
