import { describe, expect, test } from "vitest";
import { evmIndices, trafficLight, withDefaultParams, type EvmResult } from "../src/index.js";

const soglie = { greenThreshold: 0.95, yellowThreshold: 0.85 };

function codici(r: EvmResult): string[] {
  return r.warnings.map((w) => w.code);
}

describe("evmIndices", () => {
  test("progetto in ritardo e in perdita", () => {
    const r = evmIndices({ bac: 1000, pv: 400, ev: 300, ac: 360 }, withDefaultParams());
    expect(r.cv).toBeCloseTo(-60, 9);
    expect(r.sv).toBeCloseTo(-100, 9);
    expect(r.cpi).toBeCloseTo(0.8333333333, 9);
    expect(r.spi).toBeCloseTo(0.75, 12);
    expect(r.etc).toBeCloseTo(840, 9);
    expect(r.eac).toBeCloseTo(1200, 9);
    expect(r.eacOptimistic).toBeCloseTo(1060, 9);
    expect(r.eacLinear).toBeCloseTo(1200, 9);
    expect(r.vac).toBeCloseTo(-200, 9);
    expect(r.tcpi).toBeCloseTo(1.09375, 12);
    expect(r.etcFallback).toBe(false);
    expect([r.cpiLight, r.spiLight]).toEqual(["rosso", "rosso"]);
    expect(r.warnings).toEqual([]);
  });

  test("i campi escono nell'ordine del record", () => {
    expect(Object.keys(evmIndices({ bac: 1, pv: 1, ev: 1, ac: 1 }, soglie))).toEqual([
      "cv", "sv", "cpi", "spi", "etc", "eac", "eacOptimistic", "eacLinear", "vac", "tcpi",
      "etcFallback", "cpiLight", "spiLight", "warnings",
    ]);
  });

  test("nulla pianificato, guadagnato o speso: ETC a ritmo di piano", () => {
    const r = evmIndices({ bac: 1000, pv: 0, ev: 0, ac: 0 }, soglie);
    expect(r.cpi).toBeNull();
    expect(r.spi).toBeNull();
    expect([r.cpiLight, r.spiLight]).toEqual(["nd", "nd"]);
    expect(r.etc).toBe(1000);
    expect(r.eac).toBe(1000);
    expect(r.eacOptimistic).toBe(1000);
    expect(r.eacLinear).toBeNull();
    expect(r.vac).toBe(0);
    expect(r.tcpi).toBe(1);
    expect(r.etcFallback).toBe(true);
    expect(r.warnings).toEqual([
      { code: "EVM_CPI_UNDEFINED", message: "CPI non definito: EV = 0", ref: "§3.6" },
      { code: "EVM_NO_CPI", message: "ETC stimato a ritmo di piano: CPI non definito", ref: "§3.7" },
    ]);
  });

  test.each([
    {
      nome: "ev_senza_ac_ne_pv",
      misure: { bac: 1000, pv: 0, ev: 100, ac: 0 },
      attesi: ["EVM_CPI_UNDEFINED", "EVM_SPI_UNDEFINED", "EVM_NO_CPI"],
      causa: "CPI non definito: AC = 0",
    },
    {
      nome: "ac_senza_ev",
      misure: { bac: 1000, pv: 200, ev: 0, ac: 50 },
      attesi: ["EVM_CPI_UNDEFINED", "EVM_NO_CPI"],
      causa: "CPI non definito: EV = 0",
    },
    {
      nome: "ev_sotto_epsilon_conta_zero",
      misure: { bac: 1000, pv: 200, ev: 1e-9, ac: 50 },
      attesi: ["EVM_CPI_UNDEFINED", "EVM_NO_CPI"],
      causa: "CPI non definito: EV = 0",
    },
    {
      nome: "ac_negativo_conta_zero",
      misure: { bac: 1000, pv: 200, ev: 100, ac: -5 },
      attesi: ["EVM_CPI_UNDEFINED", "EVM_NO_CPI"],
      causa: "CPI non definito: AC = 0",
    },
  ])("$nome: avvisi nell'ordine fisso", ({ misure, attesi, causa }) => {
    const r = evmIndices(misure, soglie);
    expect(codici(r)).toEqual(attesi);
    expect(r.warnings[0]!.message).toBe(causa);
    expect(r.etc).toBeCloseTo(misure.bac - misure.ev, 9);
  });

  test("appena sopra epsilon gli indici sono definiti", () => {
    const r = evmIndices({ bac: 1000, pv: 2e-9, ev: 2e-9, ac: 2e-9 }, soglie);
    expect(r.cpi).toBeCloseTo(1, 12);
    expect(r.spi).toBeCloseTo(1, 12);
    expect(r.warnings).toEqual([]);
  });

  test.each([
    { nome: "ac_uguale_a_bac", ac: 1000 },
    { nome: "ac_oltre_bac", ac: 1200 },
    { nome: "residuo_entro_epsilon", ac: 1000 - 1e-10 },
  ])("$nome: TCPI non definito", ({ ac }) => {
    expect(evmIndices({ bac: 1000, pv: 900, ev: 800, ac }, soglie).tcpi).toBeNull();
  });

  test("le soglie date colorano le luci", () => {
    const r = evmIndices({ bac: 1000, pv: 500, ev: 450, ac: 500 }, { greenThreshold: 0.8, yellowThreshold: 0.5 });
    expect([r.cpiLight, r.spiLight]).toEqual(["verde", "verde"]);
  });

  test("campi in più nelle misure sono ignorati", () => {
    const misure = { wbs: "1.1", uid: "7", filone: null, bac: 100, pv: 50, ev: 50, ac: 50 };
    expect(evmIndices(misure, soglie)).toEqual(evmIndices({ bac: 100, pv: 50, ev: 50, ac: 50 }, soglie));
  });
});

describe("trafficLight", () => {
  test.each([
    { nome: "indefinito", valore: null, luce: "nd" },
    { nome: "sopra_verde", valore: 1.2, luce: "verde" },
    { nome: "soglia_verde_inclusa", valore: 0.95, luce: "verde" },
    { nome: "appena_sotto_verde", valore: 0.9499, luce: "giallo" },
    { nome: "soglia_gialla_inclusa", valore: 0.85, luce: "giallo" },
    { nome: "appena_sotto_giallo", valore: 0.8499, luce: "rosso" },
    { nome: "zero", valore: 0, luce: "rosso" },
  ])("$nome: $valore → $luce", ({ valore, luce }) => {
    expect(trafficLight(valore, soglie)).toBe(luce);
  });
});
