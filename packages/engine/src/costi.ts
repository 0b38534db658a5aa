/** One assignment as the cost helpers see it: units as a fraction of the task's hours, rate in €/h. */
export interface UnitaTariffa {
  unita: number;
  tariffa: number;
}

/** The unit-weighted mean rate of a task's assignments, or null when no units are assigned. */
export function averageRate(assegnazioni: readonly UnitaTariffa[]): number | null {
  let unita = 0;
  let costo = 0;
  for (const a of assegnazioni) {
    unita += a.unita;
    costo += a.unita * a.tariffa;
  }
  return unita > 0 ? costo / unita : null;
}

/** The actual cost that recorded hours suggest, or null when hours or rates cannot give one. */
export function costFromHours(hours: number | null, assegnazioni: readonly UnitaTariffa[]): number | null {
  if (hours === null || hours === undefined || hours < 0) return null;
  const tariffa = averageRate(assegnazioni);
  return tariffa === null ? null : hours * tariffa;
}

export function assignmentCost(units: number, hours: number, rate: number): number {
  return units * hours * rate;
}
