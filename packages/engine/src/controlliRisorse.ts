import type { EngineFinding } from "./avvisi.js";

export interface RateResource {
  name: string;
  rate: number | null;
  realHourlyCost?: number | null;
}

// These two texts are English on purpose: the resources screen lists them as they are.

export function missingRateFindings(resources: readonly RateResource[]): EngineFinding[] {
  const findings: EngineFinding[] = [];
  for (const r of resources) {
    if (r.rate === null || r.rate === undefined) {
      findings.push({ code: "Q007", severity: "avviso", message: `Resource ${r.name} has no rate`, ref: "§2.3", taskId: "" });
    }
  }
  return findings;
}

/** A standard rate without a verified real cost may understate what the hours actually cost. */
export function unverifiedCostFindings(resources: readonly RateResource[]): EngineFinding[] {
  const findings: EngineFinding[] = [];
  for (const r of resources) {
    const haTariffa = r.rate !== null && r.rate !== undefined;
    const haCostoReale = r.realHourlyCost !== null && r.realHourlyCost !== undefined;
    if (haTariffa && !haCostoReale) {
      findings.push({
        code: "Q013",
        severity: "info",
        message: `Unverified hourly cost for ${r.name}: possible underestimate`,
        ref: "§6-bis.7",
        taskId: "",
      });
    }
  }
  return findings;
}
