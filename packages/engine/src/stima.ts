import { finding, type EngineFinding } from "./avvisi.js";
import { EngineInputError, requireNonNegative, testoValore } from "./errori.js";
import type { EngineParams, EvBaseMode } from "./parametri.js";

/** One activity of a three-point estimate: durations in days, costs in euros. */
export interface ActivityInput {
  id: string;
  o: number;
  m: number;
  p: number;
  hoursPerDay: number;
  hourlyCost: number;
  materials: number;
  externalServices: number;
}

export interface ActivityEstimate {
  id: string;
  pert: number;
  sigma: number;
  directCost: number;
  warnings: EngineFinding[];
}

export interface EstimateRange {
  low1: number;
  high1: number;
  low2: number;
  high2: number;
}

export interface ProjectEstimate {
  activities: ActivityEstimate[];
  effortDays: number;
  sigmaProject: number;
  direct: number;
  indirect: number;
  contingency: number;
  bacTotal: number;
  bacMeasure: number;
  evBaseMode: EvBaseMode;
  mgmtReserve: number;
  budgetApproved: number;
  effortRange: EstimateRange;
  sigmaCost: number;
  bacRange: EstimateRange;
  warnings: EngineFinding[];
}

export function pertMean(o: number, m: number, p: number): number {
  return (o + 4 * m + p) / 6;
}

export function pertSigma(o: number, p: number): number {
  return (p - o) / 6;
}

export function estimateActivity(activity: ActivityInput): ActivityEstimate {
  const { id } = activity;
  const o = requireNonNegative(activity.o, `O (${id})`);
  const m = requireNonNegative(activity.m, `M (${id})`);
  const p = requireNonNegative(activity.p, `P (${id})`);
  const hoursPerDay = requireNonNegative(activity.hoursPerDay, `hoursPerDay (${id})`);
  const hourlyCost = requireNonNegative(activity.hourlyCost, `hourlyCost (${id})`);
  const materials = requireNonNegative(activity.materials, `materials (${id})`);
  const externalServices = requireNonNegative(activity.externalServices, `externalServices (${id})`);

  // Out-of-order estimates are still estimated as given (sigma may turn negative): the finding
  // lets the user fix the row without losing the rest of the estimate.
  const warnings: EngineFinding[] = [];
  if (o > m || m > p) {
    warnings.push(
      finding(
        "EST_ORDER",
        `Attività ${id}: attesa O ≤ M ≤ P (ricevuto ${testoValore(o)}, ${testoValore(m)}, ${testoValore(p)})`,
        "Q011",
      ),
    );
  }
  const pert = pertMean(o, m, p);
  const sigma = pertSigma(o, p);
  const directCost = pert * hoursPerDay * hourlyCost + materials + externalServices;
  return { id, pert, sigma, directCost, warnings };
}

function intorno(centro: number, sigma: number): EstimateRange {
  return { low1: centro - sigma, high1: centro + sigma, low2: centro - 2 * sigma, high2: centro + 2 * sigma };
}

export function estimateProject(activities: readonly ActivityInput[], params: EngineParams): ProjectEstimate {
  if (!activities || activities.length === 0) {
    throw new EngineInputError("EMPTY_ACTIVITIES", "La stima richiede almeno un'attività");
  }
  // Every activity is estimated before anything is summed, so the first bad value throws and no
  // partial estimate can escape.
  const stime = activities.map(estimateActivity);

  let effortDays = 0;
  let varianzaDurata = 0;
  let direct = 0;
  let varianzaCosto = 0;
  const warnings: EngineFinding[] = [];
  stime.forEach((stima, i) => {
    const attivita = activities[i] as ActivityInput;
    effortDays += stima.pert;
    varianzaDurata += stima.sigma * stima.sigma;
    direct += stima.directCost;
    // Only labour carries uncertainty: materials and services are quoted amounts.
    const sigmaCostoAttivita = stima.sigma * attivita.hoursPerDay * attivita.hourlyCost;
    varianzaCosto += sigmaCostoAttivita * sigmaCostoAttivita;
    warnings.push(...stima.warnings);
  });

  const sigmaProject = Math.sqrt(varianzaDurata);
  const indirect = direct * params.overheadPct;
  const contingency = (direct + indirect) * params.contingencyPct;
  const bacTotal = direct + indirect + contingency;
  const bacMeasure = params.evBaseMode === "bac_con_contingency" ? bacTotal : direct + indirect;
  const mgmtReserve = bacTotal * params.mgmtReservePct;
  const sigmaCost = Math.sqrt(varianzaCosto) * (1 + params.overheadPct);

  return {
    activities: stime,
    effortDays,
    sigmaProject,
    direct,
    indirect,
    contingency,
    bacTotal,
    bacMeasure,
    evBaseMode: params.evBaseMode,
    mgmtReserve,
    budgetApproved: bacTotal + mgmtReserve,
    effortRange: intorno(effortDays, sigmaProject),
    sigmaCost,
    bacRange: intorno(bacTotal, sigmaCost),
    warnings,
  };
}
