import { parseIsoDate } from "./date.js";

/**
 * Planned value on day numbers: linear in calendar days from start `a` to finish `f`, 0 up to the
 * start and the whole budget from the finish on. A zero-length or inverted task is a step on its
 * start day.
 */
export function valorePianificatoGiorni(budget: number, a: number, f: number, d: number): number {
  if (f <= a) return d >= a ? budget : 0;
  return budget * Math.min(Math.max((d - a) / (f - a), 0), 1);
}

export function plannedValueAt(budget: number, start: string | null, finish: string | null, date: string): number {
  if (start === null || start === undefined) return 0;
  const a = parseIsoDate(start);
  const f = finish === null || finish === undefined ? a : parseIsoDate(finish);
  const d = parseIsoDate(date);
  return valorePianificatoGiorni(budget, a, f, d);
}
