import { formatIsoDate, parseIsoDate } from "./date.js";
import type { PvCurvePoint } from "./earnedSchedule.js";
import type { Mappa } from "./mappe.js";
import { taskBudgetizzati, type SeriesTask } from "./ripartizioneBudget.js";

/** A change of the curve's value or slope from a given day offset on. */
interface Variazione {
  giorno: number;
  pendenza: number;
  /** Slope × ramp start, so the active ramps add up to pendenza × d − scarto. */
  scarto: number;
  gradino: number;
}

/**
 * The cumulative planned-value curve of the budgeted tasks, for earned schedule. The status
 * points of the snapshots are too coarse for it: they stop at the latest status date (so ES could
 * never pass AT) and start at the first snapshot (so an EV below its PV had no segment). This
 * curve runs from the origin (project start, 0) to the planned end and has a point on every day
 * where it bends, so linear interpolation between its points gives the planned value of every
 * day exactly as `plannedValueAt` summed over the tasks would.
 *
 * Per task, the bends are the planned start and finish of a ramp, and the day before and the
 * day of a zero-length task's step. Task dates are read in `budgetTask` order, start before
 * finish, as the time series reads them.
 */
export function plannedValueCurve(
  budgetTask: Readonly<Mappa<number>>,
  tasks: readonly SeriesTask[],
  startDate: string,
  plannedEndDate: string,
): PvCurvePoint[] {
  const inizio = parseIsoDate(startDate);
  const fine = parseIsoDate(plannedEndDate) - inizio;
  const perUid = taskBudgetizzati(tasks);

  // Offsets from the project start keep the sums small, so the running total loses no precision.
  const variazioni: Variazione[] = [];
  const pieghe = new Set<number>();
  for (const uid of Object.keys(budgetTask)) {
    const task = perUid.get(uid);
    if (task === undefined || task.start === null || task.start === undefined) continue;
    const budget = budgetTask[uid] as number;
    const a = parseIsoDate(task.start) - inizio;
    const f = task.finish === null || task.finish === undefined ? a : parseIsoDate(task.finish) - inizio;
    if (f <= a) {
      variazioni.push({ giorno: a, pendenza: 0, scarto: 0, gradino: budget });
      pieghe.add(a - 1).add(a);
    } else {
      const k = budget / (f - a);
      variazioni.push({ giorno: a, pendenza: k, scarto: k * a, gradino: 0 });
      variazioni.push({ giorno: f, pendenza: -k, scarto: -k * a, gradino: budget });
      pieghe.add(a).add(f);
    }
  }
  variazioni.sort((x, y) => x.giorno - y.giorno);

  const giorni = [...pieghe].filter((g) => g > 0 && g < fine);
  giorni.push(0);
  if (fine > 0) giorni.push(fine);
  giorni.sort((x, y) => x - y);

  const curva: PvCurvePoint[] = [{ date: formatIsoDate(inizio), cumulative: 0 }];
  let pendenza = 0;
  let scarto = 0;
  let completato = 0;
  let prossima = 0;
  for (const giorno of giorni) {
    while (prossima < variazioni.length && (variazioni[prossima] as Variazione).giorno <= giorno) {
      const v = variazioni[prossima++] as Variazione;
      pendenza += v.pendenza;
      scarto += v.scarto;
      completato += v.gradino;
    }
    const valore = completato + pendenza * giorno - scarto;
    // Work planned on or before the start shows as a jump at offset 0 after the origin; a start
    // with nothing planned yet needs no second point.
    if (giorno === 0 && valore === 0) continue;
    curva.push({ date: formatIsoDate(inizio + giorno), cumulative: valore });
  }
  return curva;
}
