import { describe, expect, test } from "vitest";
import {
  EngineInputError,
  estimateActivity,
  estimateProject,
  withDefaultParams,
  type ActivityInput,
} from "../src/index.js";

function attivita(parziale: Partial<ActivityInput> = {}): ActivityInput {
  return { id: "A1", o: 2, m: 4, p: 12, hoursPerDay: 8, hourlyCost: 50, materials: 0, externalServices: 0, ...parziale };
}

describe("estimateActivity", () => {
  test("PERT di una attività ordinata", () => {
    const stima = estimateActivity(attivita());
    expect(stima.pert).toBeCloseTo(5, 12);
    expect(stima.sigma).toBeCloseTo(5 / 3, 12);
    expect(stima.directCost).toBeCloseTo(2000, 9);
    expect(stima.warnings).toEqual([]);
  });

  test("materiali e servizi entrano nel costo diretto", () => {
    expect(estimateActivity(attivita({ materials: 300, externalServices: 200 })).directCost).toBeCloseTo(2500, 9);
  });

  test.each([
    { nome: "o_oltre_m", o: 5, m: 3, p: 8 },
    { nome: "m_oltre_p", o: 1, m: 9, p: 8 },
  ])("$nome: un avviso EST_ORDER e la stima prosegue", ({ o, m, p }) => {
    const stima = estimateActivity(attivita({ o, m, p }));
    expect(stima.warnings).toEqual([
      { code: "EST_ORDER", message: `Attività A1: attesa O ≤ M ≤ P (ricevuto ${o}, ${m}, ${p})`, ref: "Q011" },
    ]);
    expect(stima.pert).toBeCloseTo((o + 4 * m + p) / 6, 12);
    expect(stima.sigma).toBeCloseTo((p - o) / 6, 12);
  });

  test.each([
    { nome: "costo_orario_negativo", parziale: { hourlyCost: -1 }, inizio: "hourlyCost (A1) deve", ricevuto: "-1" },
    { nome: "prima_la_o", parziale: { o: -2, hourlyCost: -1 }, inizio: "O (A1) deve", ricevuto: "-2" },
    { nome: "p_non_finita", parziale: { p: Number.POSITIVE_INFINITY }, inizio: "P (A1) deve", ricevuto: "Infinity" },
    { nome: "servizi_assenti", parziale: { externalServices: undefined }, inizio: "externalServices (A1) deve", ricevuto: "undefined" },
    { nome: "ore_null", parziale: { hoursPerDay: null as unknown as number }, inizio: "hoursPerDay (A1) deve", ricevuto: "null" },
  ])("$nome: INPUT_NEGATIVE sul primo campo non valido", ({ parziale, inizio, ricevuto }) => {
    const prova = () => estimateActivity(attivita(parziale as Partial<ActivityInput>));
    expect(prova).toThrow(EngineInputError);
    try {
      prova();
    } catch (e) {
      expect((e as EngineInputError).code).toBe("INPUT_NEGATIVE");
      expect((e as EngineInputError).message.startsWith(inizio)).toBe(true);
      expect((e as EngineInputError).message.endsWith(`(ricevuto ${ricevuto})`)).toBe(true);
    }
  });
});

describe("estimateProject", () => {
  // Un'attività con costo diretto 1000: pert 2.5 × 8 h × 50 €/h.
  const mille = attivita({ o: 1, m: 2, p: 6, hoursPerDay: 8, hourlyCost: 50 });

  test.each([
    { nome: "senza_contingency", modo: "bac_senza_contingency" as const, bacMeasure: 1100 },
    { nome: "con_contingency", modo: "bac_con_contingency" as const, bacMeasure: 1155 },
  ])("costi indiretti, contingency e riserva: base EV $nome", ({ modo, bacMeasure }) => {
    const stima = estimateProject(
      [mille],
      withDefaultParams({ overheadPct: 0.1, contingencyPct: 0.05, mgmtReservePct: 0.1, evBaseMode: modo }),
    );
    expect(stima.direct).toBeCloseTo(1000, 9);
    expect(stima.indirect).toBeCloseTo(100, 9);
    expect(stima.contingency).toBeCloseTo(55, 9);
    expect(stima.bacTotal).toBeCloseTo(1155, 9);
    expect(stima.bacMeasure).toBeCloseTo(bacMeasure, 9);
    expect(stima.evBaseMode).toBe(modo);
    expect(stima.mgmtReserve).toBeCloseTo(115.5, 9);
    expect(stima.budgetApproved).toBeCloseTo(1270.5, 9);
  });

  test("una sola attività: intervalli simmetrici attorno a effortDays e bacTotal", () => {
    const stima = estimateProject([attivita({ o: 5, m: 3, p: 2 })], withDefaultParams({ overheadPct: 0.2 }));
    const sigma = stima.activities[0]!.sigma;
    expect(sigma).toBeLessThan(0);
    expect(stima.sigmaProject).toBeCloseTo(Math.abs(sigma), 12);
    const { effortDays, sigmaProject, bacTotal, sigmaCost } = stima;
    expect(stima.effortRange.low1).toBeCloseTo(effortDays - sigmaProject, 12);
    expect(stima.effortRange.high2).toBeCloseTo(effortDays + 2 * sigmaProject, 12);
    expect(stima.effortRange.high1 - effortDays).toBeCloseTo(effortDays - stima.effortRange.low1, 12);
    expect(sigmaCost).toBeCloseTo(Math.abs(sigma) * 8 * 50 * 1.2, 9);
    expect(stima.bacRange.low2).toBeCloseTo(bacTotal - 2 * sigmaCost, 9);
    expect(stima.bacRange.high1).toBeCloseTo(bacTotal + sigmaCost, 9);
  });

  test("le incertezze si sommano in quadratura; materiali e contingency non ne aggiungono", () => {
    const a = attivita({ id: "A", o: 0, m: 3, p: 6, hoursPerDay: 1, hourlyCost: 10, materials: 999 }); // sigma 1
    const b = attivita({ id: "B", o: 0, m: 6, p: 12, hoursPerDay: 2, hourlyCost: 15, materials: 999 }); // sigma 2
    const stima = estimateProject([a, b], withDefaultParams({ overheadPct: 0.5, contingencyPct: 0.3 }));
    expect(stima.effortDays).toBeCloseTo(9, 12);
    expect(stima.sigmaProject).toBeCloseTo(Math.sqrt(5), 12);
    expect(stima.sigmaCost).toBeCloseTo(Math.sqrt(10 * 10 + 60 * 60) * 1.5, 9);
    expect(stima.activities.map((x) => x.id)).toEqual(["A", "B"]);
  });

  test("gli avvisi seguono l'ordine delle attività", () => {
    const stima = estimateProject(
      [attivita({ id: "X", o: 3, m: 2 }), attivita({ id: "Y" }), attivita({ id: "Z", m: 20 })],
      withDefaultParams(),
    );
    expect(stima.warnings.map((w) => w.message)).toEqual([
      "Attività X: attesa O ≤ M ≤ P (ricevuto 3, 2, 12)",
      "Attività Z: attesa O ≤ M ≤ P (ricevuto 2, 20, 12)",
    ]);
  });

  test("lista vuota: EMPTY_ACTIVITIES", () => {
    expect(() => estimateProject([], withDefaultParams())).toThrow(
      expect.objectContaining({ name: "EngineInputError", code: "EMPTY_ACTIVITIES", message: "La stima richiede almeno un'attività" }),
    );
  });

  test("un valore non valido in una attività successiva ferma tutta la stima", () => {
    expect(() => estimateProject([attivita({ id: "A1" }), attivita({ id: "A2", materials: -5 })], withDefaultParams())).toThrow(
      "materials (A2) deve essere un numero finito ≥ 0 (ricevuto -5)",
    );
  });
});
