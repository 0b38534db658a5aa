import { describe, expect, test } from "vitest";
import { missingRateFindings, unverifiedCostFindings, type RateResource } from "../src/index.js";

const risorse: RateResource[] = [
  { name: "Gru", rate: null },
  { name: "Elettricista", rate: 45, realHourlyCost: null },
  { name: "Geometra", rate: 38, realHourlyCost: 41.5 },
  { name: "Muratore", rate: 0 },
  { name: "Consulente", rate: null, realHourlyCost: 90 },
];

describe("controlli sulle tariffe delle risorse", () => {
  test("Q007 per ogni risorsa senza tariffa, in ordine", () => {
    expect(missingRateFindings(risorse)).toEqual([
      { code: "Q007", severity: "avviso", message: "Resource Gru has no rate", ref: "§2.3", taskId: "" },
      { code: "Q007", severity: "avviso", message: "Resource Consulente has no rate", ref: "§2.3", taskId: "" },
    ]);
  });

  test("Q013 per ogni tariffa senza costo reale, anche a zero o con il campo assente", () => {
    expect(unverifiedCostFindings(risorse)).toEqual([
      {
        code: "Q013",
        severity: "info",
        message: "Unverified hourly cost for Elettricista: possible underestimate",
        ref: "§6-bis.7",
        taskId: "",
      },
      {
        code: "Q013",
        severity: "info",
        message: "Unverified hourly cost for Muratore: possible underestimate",
        ref: "§6-bis.7",
        taskId: "",
      },
    ]);
  });

  test("nessuna risorsa, nessun avviso", () => {
    expect(missingRateFindings([])).toEqual([]);
    expect(unverifiedCostFindings([])).toEqual([]);
  });
});
