import { describe, expect, test } from "vitest";
import {
  bufferConsumato,
  bufferHealth,
  bufferResiduo,
  bufferThresholds,
  contingencyStatus,
  controlloBuffer,
  controlloContingency,
  controlloRiservaGestione,
  managementReserveStatus,
  remainingBuffer,
  type DatiRiserve,
} from "../src/index.js";

describe("bufferHealth", () => {
  test.each([
    { nome: "rapporto_uno_verde", consumato: 30, completato: 30, rapporto: 1, luce: "verde" },
    { nome: "rapporto_uno_e_mezzo_giallo", consumato: 30, completato: 20, rapporto: 1.5, luce: "giallo" },
    { nome: "oltre_uno_e_mezzo_rosso", consumato: 31, completato: 20, rapporto: 1.55, luce: "rosso" },
    { nome: "nessun_consumo", consumato: 0, completato: 40, rapporto: 0, luce: "verde" },
  ])("$nome", ({ consumato, completato, rapporto, luce }) => {
    const r = bufferHealth(consumato, completato);
    expect(r.ratio).toBeCloseTo(rapporto, 12);
    expect(r.light).toBe(luce);
    expect(r.warnings).toEqual([]);
  });

  test.each([
    { nome: "lavoro_zero", completato: 0 },
    { nome: "lavoro_negativo", completato: -5 },
  ])("$nome: nd con BUFFER_NO_PROGRESS", ({ completato }) => {
    expect(bufferHealth(10, completato)).toEqual({
      ratio: null,
      light: "nd",
      warnings: [{ code: "BUFFER_NO_PROGRESS", message: "Lavoro completato zero: indice di salute non calcolabile", ref: "§3.7" }],
    });
  });

  test("soglie date dal chiamante", () => {
    expect(bufferHealth(30, 20, { yellow: 2, red: 3 }).light).toBe("verde");
    expect(bufferThresholds).toEqual({ yellow: 1, red: 1.5 });
  });

  test("buffer residuo, anche negativo", () => {
    expect(remainingBuffer(10, 4)).toBe(6);
    expect(remainingBuffer(10, 12.5)).toBe(-2.5);
  });
});

describe("contingencyStatus", () => {
  const rischi = [
    { id: "1", allocated: 100, used: 50, usageDate: null },
    { id: "2", allocated: 200, used: 0, usageDate: null },
  ];

  test("uso senza date e importi diversi: i due avvisi in ordine", () => {
    expect(contingencyStatus(rischi, 310)).toEqual({
      used: 50,
      residual: 250,
      allocatedTotal: 300,
      warnings: [
        { code: "RES_CONT_NO_RISK", message: "Contingency utilizzata senza rischi con data di utilizzo", ref: "§3.7" },
        { code: "RES_CONT_MISMATCH", message: "Contingency a budget 310.00 € diversa dalla somma stanziata 300.00 €", ref: "§3.7" },
      ],
    });
  });

  test.each([
    { nome: "scarto_di_un_euro_passa", budget: 301, avviso: false },
    { nome: "scarto_sotto_passa", budget: 299.5, avviso: false },
    { nome: "scarto_oltre_un_euro", budget: 301.01, avviso: true },
    { nome: "scarto_in_difetto", budget: 298.99, avviso: true },
  ])("$nome", ({ budget, avviso }) => {
    const codici = contingencyStatus(rischi, budget).warnings.map((w) => w.code);
    expect(codici.includes("RES_CONT_MISMATCH")).toBe(avviso);
  });

  test("importi a due decimali con il punto", () => {
    const [avviso] = contingencyStatus([{ id: "1", allocated: 1234.567, used: 0, usageDate: null }], 0.1).warnings;
    expect(avviso!.message).toBe("Contingency a budget 0.10 € diversa dalla somma stanziata 1234.57 €");
  });

  test.each([
    { nome: "un_rischio_con_data", date: [null, "2025-03-01"], avviso: false },
    { nome: "nessun_uso", date: [null, null], avviso: false, usato: 0 },
  ])("$nome: nessun RES_CONT_NO_RISK", ({ date, usato }) => {
    const lista = [
      { id: "1", allocated: 100, used: usato ?? 50, usageDate: date[0] ?? null },
      { id: "2", allocated: 200, used: 0, usageDate: date[1] ?? null },
    ];
    expect(contingencyStatus(lista, 300).warnings).toEqual([]);
  });

  test("nessun rischio", () => {
    expect(contingencyStatus([], 0)).toEqual({ used: 0, residual: 0, allocatedTotal: 0, warnings: [] });
  });
});

describe("managementReserveStatus", () => {
  test.each([
    { nome: "uso_non_approvato", consumato: 200, approvato: false, avvisi: ["RES_MR_UNAPPROVED"] },
    { nome: "nessun_uso", consumato: 0, approvato: false, avvisi: [] },
    { nome: "uso_approvato", consumato: 200, approvato: true, avvisi: [] },
  ])("$nome", ({ consumato, approvato, avvisi }) => {
    const r = managementReserveStatus(1000, consumato, approvato);
    expect(r.consumed).toBe(consumato);
    expect(r.residual).toBe(1000 - consumato);
    expect(r.warnings.map((w) => w.code)).toEqual(avvisi);
  });

  test("testo dell'avviso", () => {
    expect(managementReserveStatus(1000, 1, false).warnings).toEqual([
      { code: "RES_MR_UNAPPROVED", message: "Management reserve usata senza approvazione registrata", ref: "§3.7" },
    ]);
  });
});

describe("adattatori dei dati di riserva", () => {
  const dati: DatiRiserve = {
    bacTotale: 10000,
    contingencyPct: 5,
    mgmtReservePct: 10,
    timeBufferDays: 20,
    contingenzaAllocata: 450,
    rischi: [
      { id: 7, contingenza: 300, utilizzato: 120, dataUtilizzo: null },
      { id: 9, contingenza: null, utilizzato: null, dataUtilizzo: null },
      { id: 11, contingenza: 150, utilizzato: null, dataUtilizzo: null },
    ],
    consumi: [
      { tipo: "management_reserve", importo: 200, approvato: true },
      { tipo: "buffer_tempo", importo: 3, approvato: false },
      { tipo: "contingency", importo: 999, approvato: false },
      { tipo: "management_reserve", importo: 50, approvato: false },
      { tipo: "buffer_tempo", importo: 2.5, approvato: true },
    ],
  };

  test("controlloContingency: rischi nulli a zero, budget dal BAC", () => {
    const r = controlloContingency(dati);
    expect(r.used).toBe(120);
    expect(r.allocatedTotal).toBe(450);
    expect(r.residual).toBe(330);
    // Budget 10000 × 5 % = 500 against 450 allocated.
    expect(r.warnings.map((w) => w.message)).toEqual([
      "Contingency utilizzata senza rischi con data di utilizzo",
      "Contingency a budget 500.00 € diversa dalla somma stanziata 450.00 €",
    ]);
  });

  test.each([
    { nome: "un_uso_non_approvato", consumi: dati.consumi, consumato: 250, avvisi: ["RES_MR_UNAPPROVED"] },
    { nome: "tutti_approvati", consumi: [{ tipo: "management_reserve", importo: 80, approvato: true }], consumato: 80, avvisi: [] },
    { nome: "nessun_uso_della_riserva", consumi: [{ tipo: "buffer_tempo", importo: 5, approvato: false }], consumato: 0, avvisi: [] },
  ])("controlloRiservaGestione: $nome", ({ consumi, consumato, avvisi }) => {
    const r = controlloRiservaGestione({ ...dati, consumi });
    expect(r.consumed).toBe(consumato);
    expect(r.residual).toBeCloseTo(1000 - consumato, 9);
    expect(r.warnings.map((w) => w.code)).toEqual(avvisi);
  });

  test("senza BAC la riserva e la contingency a budget sono zero", () => {
    const senza = { ...dati, bacTotale: null, consumi: [] };
    expect(controlloRiservaGestione(senza).residual).toBe(0);
    expect(controlloContingency(senza).warnings.at(-1)!.message).toBe(
      "Contingency a budget 0.00 € diversa dalla somma stanziata 450.00 €",
    );
  });

  test("buffer: giorni consumati, residuo e salute", () => {
    expect(bufferConsumato(dati)).toBe(5.5);
    expect(bufferResiduo(dati)).toBe(14.5);
    // 5.5 of 20 days is 27.5 % consumed against 25 % of work done.
    const salute = controlloBuffer(dati, 25);
    expect(salute.ratio).toBeCloseTo(1.1, 12);
    expect(salute.light).toBe("giallo");
  });

  test("buffer: senza giorni di buffer il consumo conta zero; senza lavoro nd", () => {
    expect(controlloBuffer({ ...dati, timeBufferDays: 0 }, 25)).toEqual({ ratio: 0, light: "verde", warnings: [] });
    expect(controlloBuffer(dati, 0).light).toBe("nd");
  });
});
