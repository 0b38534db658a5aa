import { describe, expect, test } from "vitest";
import { campioniFlusso, controlloFlusso, flowWipCheck, littleWip, type FlowPeriod, type PeriodoFlusso } from "../src/index.js";

const p = (throughput: number, cycleTime: number): FlowPeriod => ({ throughput, cycleTime });
const eccesso = { code: "FLOW_WIP_EXCESS", message: "Cycle Time in crescita con throughput stabile ⇒ WIP eccessivo", ref: "§3.9.5" };

describe("flowWipCheck", () => {
  test.each([
    { nome: "ciclo_in_crescita_throughput_stabile", periodi: [p(10, 5), p(10, 5), p(10.5, 6.5), p(10, 6.5)], atteso: eccesso },
    { nome: "periodo_piu_vecchio_fuori_finestra", periodi: [p(1, 100), p(10, 5), p(10, 5), p(10.5, 6.5), p(10, 6.5)], atteso: eccesso },
    { nome: "un_solo_periodo", periodi: [p(10, 5)], atteso: null },
    { nome: "nessun_periodo", periodi: [], atteso: null },
    { nome: "ciclo_cresciuto_esattamente_del_20", periodi: [p(10, 5), p(10, 6)], atteso: null },
    { nome: "throughput_variato_del_10", periodi: [p(10, 5), p(11, 7)], atteso: null },
    { nome: "throughput_in_calo_sotto_il_10", periodi: [p(10, 5), p(9.5, 7)], atteso: eccesso },
    { nome: "ciclo_in_calo", periodi: [p(10, 7), p(10, 5)], atteso: null },
    { nome: "prima_meta_senza_ciclo", periodi: [p(10, 0), p(10, 5)], atteso: null },
    { nome: "prima_meta_senza_throughput", periodi: [p(0, 5), p(0, 9)], atteso: null },
    // Three periods: the older half is the first one, the newer half the other two.
    { nome: "tre_periodi", periodi: [p(10, 5), p(10, 6), p(10, 7)], atteso: eccesso },
  ])("$nome", ({ periodi, atteso }) => {
    expect(flowWipCheck(periodi)).toEqual(atteso);
  });

  test("finestra data dal chiamante", () => {
    // The rise happened before the last four periods: only a wider window still sees it.
    const periodi = [p(10, 5), p(10, 5), p(10, 9), p(10, 9), p(10, 9), p(10, 9)];
    expect(flowWipCheck(periodi)).toBeNull();
    expect(flowWipCheck(periodi, 2)).toBeNull();
    expect(flowWipCheck(periodi, 6)).toEqual(eccesso);
  });
});

describe("adattatori del flusso", () => {
  const periodo = (id: number, throughput: number | null, cycleTimeGiorni: number | null): PeriodoFlusso => ({
    id,
    inizioPeriodo: "2025-01-01",
    finePeriodo: "2025-01-07",
    throughput,
    cycleTimeGiorni,
    wipOsservato: null,
  });

  test("solo i periodi con throughput e cycle time, nell'ordine dato", () => {
    expect(campioniFlusso([periodo(1, 10, 5), periodo(2, null, 4), periodo(3, 0, 6), periodo(4, 8, null)])).toEqual([
      { throughput: 10, cycleTime: 5 },
      { throughput: 0, cycleTime: 6 },
    ]);
  });

  test("controlloFlusso applica la finestra predefinita ai campioni", () => {
    const periodi = [periodo(1, 10, 5), periodo(2, null, 50), periodo(3, 10, 5), periodo(4, 10.5, 6.5), periodo(5, 10, 6.5)];
    expect(controlloFlusso(periodi)).toEqual(eccesso);
    expect(controlloFlusso([periodo(1, 10, 5), periodo(2, 10, null)])).toBeNull();
  });

  test("littleWip", () => {
    expect(littleWip(4, 2.5)).toBe(10);
  });
});
