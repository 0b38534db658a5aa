import { describe, expect, test } from "vitest";
import { assignmentCost, averageRate, costFromHours } from "../src/index.js";

const assegnazioni = [
  { unita: 1, tariffa: 50 },
  { unita: 0.5, tariffa: 80 },
];

describe("averageRate e costFromHours", () => {
  test.each([
    { nome: "media_pesata_sulle_unita", lista: assegnazioni, tariffa: 60 },
    { nome: "nessuna_assegnazione", lista: [], tariffa: null },
    { nome: "unita_a_zero", lista: [{ unita: 0, tariffa: 90 }], tariffa: null },
    { nome: "unita_che_si_annullano", lista: [{ unita: 1, tariffa: 90 }, { unita: -1, tariffa: 10 }], tariffa: null },
  ])("$nome: tariffa $tariffa", ({ lista, tariffa }) => {
    const r = averageRate(lista);
    if (tariffa === null) expect(r).toBeNull();
    else expect(r).toBeCloseTo(tariffa, 9);
  });

  test.each([
    { nome: "dieci_ore", ore: 10, lista: assegnazioni, costo: 600 },
    { nome: "zero_ore", ore: 0, lista: assegnazioni, costo: 0 },
    { nome: "ore_negative", ore: -1, lista: assegnazioni, costo: null },
    { nome: "ore_assenti", ore: null, lista: assegnazioni, costo: null },
    { nome: "senza_assegnazioni", ore: 10, lista: [], costo: null },
  ])("$nome: costo $costo", ({ ore, lista, costo }) => {
    const r = costFromHours(ore, lista);
    if (costo === null) expect(r).toBeNull();
    else expect(r).toBeCloseTo(costo, 9);
  });
});

describe("assignmentCost", () => {
  test("unità × ore × tariffa", () => {
    expect(assignmentCost(0.5, 80, 40)).toBeCloseTo(1600, 9);
  });
});
