import { describe, expect, test } from "vitest";
import { righeAssegnazioni, righeRisorse, rilieviTariffe } from "./costiRisorse";
import type { RigaAssegnazione, RigaRisorsa } from "./tipi";

const risorsa = (id: number, nome: string, tariffa: number | null, costoOrarioReale: number | null = null): RigaRisorsa => ({
  id,
  nome,
  tipo: "lavoro",
  tariffa,
  tariffaStraordinario: null,
  costoPerUso: null,
  costoOrarioReale,
  fonte: costoOrarioReale === null ? "importata" : "costo_reale",
  task: 1,
  unita: 1,
});
const assegnazione = (id: number, taskUid: string, risorsaId: number, unita: number): RigaAssegnazione => ({
  id,
  taskUid,
  taskNome: `Task ${taskUid}`,
  risorsaId,
  risorsaNome: `R${risorsaId}`,
  unita,
});
const tasks = [
  { uid: "1", nome: "Mon-Fri", inizioPianificato: "2025-03-03", finePianificata: "2025-03-07" },
  { uid: "2", nome: "Fri-Mon", inizioPianificato: "2025-03-07", finePianificata: "2025-03-10" },
  { uid: "3", nome: "no finish", inizioPianificato: "2025-03-07", finePianificata: null },
];

describe("planned hours and cost", () => {
  test.each([
    { nome: "five days at 50% of 30 €/h", a: assegnazione(1, "1", 1, 0.5), risorse: [risorsa(1, "A", 30)], ore: 40, costo: 600 },
    { nome: "calendar days, weekend included", a: assegnazione(1, "2", 1, 1), risorse: [risorsa(1, "A", 30)], ore: 32, costo: 960 },
    { nome: "the real cost wins over the rate", a: assegnazione(1, "1", 1, 1), risorse: [risorsa(1, "A", 30, 40)], ore: 40, costo: 1600 },
    { nome: "a task without finish", a: assegnazione(1, "3", 1, 1), risorse: [risorsa(1, "A", 30)], ore: null, costo: null },
    { nome: "a resource without any rate", a: assegnazione(1, "1", 1, 1), risorse: [risorsa(1, "A", null)], ore: 40, costo: null },
  ])("$nome", ({ a, risorse, ore, costo }) => {
    const [riga] = righeAssegnazioni([a], risorse, tasks);
    expect(riga.orePianificate).toBe(ore);
    if (costo === null) expect(riga.costoPianificato).toBeNull();
    else expect(riga.costoPianificato).toBeCloseTo(costo);
  });

  test("the percentage keeps at most two decimals", () => {
    expect(righeAssegnazioni([assegnazione(1, "1", 1, 0.123456)], [], tasks)[0].percentuale).toBe(12.35);
  });

  test("a resource sums the costs its assignments have and shows its rate source", () => {
    const risorse = [risorsa(1, "A", 30), risorsa(2, "B", null, 50)];
    const righe = righeRisorse(risorse, [assegnazione(1, "1", 1, 0.5), assegnazione(2, "3", 1, 1), assegnazione(3, "1", 1, 1)], tasks);
    expect(righe[0].costoPianificato).toBeCloseTo(600 + 1200);
    expect(righe.map((r) => r.fonte)).toEqual(["imported rate", "verified real cost"]);
    expect(righe[1].costoPianificato).toBe(0);
  });
});

test("rate findings list missing rates first, a real cost not counting as a rate", () => {
  expect(rilieviTariffe([risorsa(1, "Gru", 80), risorsa(2, "Operaio", null, 35), risorsa(3, "Geometra", 45, 50)])).toEqual([
    "Resource Operaio has no rate",
    "Unverified hourly cost for Gru: possible underestimate",
  ]);
});
