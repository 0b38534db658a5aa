import { addDays, daysBetween } from "./date.js";

/** One point of the cumulative planned-value curve. */
export interface PvCurvePoint {
  date: string;
  cumulative: number;
}

export interface EarnedScheduleInput {
  pvCurve: readonly PvCurvePoint[];
  ev: number;
  bac: number;
  statusDate: string;
  startDate: string;
  plannedEndDate: string;
}

/** Every duration is in calendar days from the project start. */
export interface EarnedScheduleResult {
  es: number;
  at: number;
  pd: number;
  spiT: number | null;
  svT: number;
  ieacT: number | null;
  estimatedFinish: string | null;
}

export interface PvOffsetPoint {
  t: number;
  pv: number;
}

export interface EarnedScheduleCore {
  es: number;
  spiT: number | null;
  svT: number;
  ieacT: number | null;
}

function tempoGuadagnato(points: readonly PvOffsetPoint[], ev: number, bac: number, pd: number): number {
  if (ev <= 0) return 0;
  if (ev >= bac) return pd;
  // The first segment that holds EV wins; on a plateau (equal PV at both ends) no EV fits
  // pv(n) ≤ ev < pv(n+1), so ES lands where the curve starts rising again.
  for (let n = 0; n + 1 < points.length; n++) {
    const a = points[n] as PvOffsetPoint;
    const b = points[n + 1] as PvOffsetPoint;
    if (a.pv <= ev && ev < b.pv) {
      return a.t + ((ev - a.pv) / (b.pv - a.pv)) * (b.t - a.t);
    }
  }
  const primo = points[0];
  // No curve carries no schedule to earn against: as for a curve that were only its origin,
  // ES stays at the start.
  if (primo === undefined) return 0;
  if (ev >= primo.pv) return (points[points.length - 1] as PvOffsetPoint).t;
  // EV below the first point's PV: the ev ≤ 0 rule anchors ES at the start with nothing earned,
  // so ES moves on the straight line from (0, 0) to the first point. This keeps ES continuous
  // at both ends and never makes work already earned look like work not yet started.
  return (primo.t * ev) / primo.pv;
}

export function earnedScheduleCore(
  points: readonly PvOffsetPoint[],
  ev: number,
  bac: number,
  at: number,
  pd: number,
): EarnedScheduleCore {
  const es = tempoGuadagnato(points, ev, bac, pd);
  const spiT = at > 0 ? es / at : null;
  const svT = es - at;
  const ieacT = spiT !== null && spiT > 0 ? pd / spiT : null;
  return { es, spiT, svT, ieacT };
}

/**
 * Schedule performance in days. The curve carries no implicit origin: pass a curve that starts
 * at the project start with PV 0 (`plannedValueCurve` builds one) to let ES run ahead of AT.
 */
export function earnedSchedule(input: EarnedScheduleInput): EarnedScheduleResult {
  const { pvCurve, ev, bac, statusDate, startDate, plannedEndDate } = input;
  const at = daysBetween(startDate, statusDate);
  const pd = daysBetween(startDate, plannedEndDate);
  const points = pvCurve.map((p) => ({ t: daysBetween(startDate, p.date), pv: p.cumulative }));
  const { es, spiT, svT, ieacT } = earnedScheduleCore(points, ev, bac, at, pd);
  const estimatedFinish = ieacT === null ? null : addDays(startDate, Math.ceil(ieacT));
  return { es, at, pd, spiT, svT, ieacT, estimatedFinish };
}
