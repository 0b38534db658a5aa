import { describe, expect, test } from "vitest";
import { euroWorkbook, percentoWorkbook } from "./SezioneWorkbook";
import { parametriDaWorkbook, vistaStimaWorkbook, type DatiWorkbook } from "./workbook";

function workbook(extra: Partial<DatiWorkbook> = {}): DatiWorkbook {
  return {
    parametri: {
      overhead: 10,
      contingency: 5,
      riservaGestione: 10,
      sogliaVerde: 90,
      sogliaGialla: 80,
      inizio: "2025-01-01",
      fine: "2025-06-30",
      bufferGiorni: 10,
      baseEv: "BAC senza contingency",
    },
    attivita: [
      { id: "A1", attivita: "Scavo", o: 2, m: 4, p: 12, oreGiorno: 8, costoOrario: 50, materiali: null, serviziEsterni: null },
    ],
    checkpoint: [],
    rischi: [],
    ...extra,
  };
}

describe("workbook parameters", () => {
  test.each([
    { nome: "'senza' in any case measures without contingency", baseEv: "BAC SENZA contingency", modo: "bac_senza_contingency" },
    { nome: "another text measures with it", baseEv: "BAC con contingency", modo: "bac_con_contingency" },
    { nome: "no text measures with it", baseEv: null, modo: "bac_con_contingency" },
  ])("$nome", ({ baseEv, modo }) => {
    const w = workbook();
    expect(parametriDaWorkbook({ ...w, parametri: { ...w.parametri, baseEv } }).evBaseMode).toBe(modo);
  });

  test("missing thresholds are 95 and 85", () => {
    const w = workbook();
    const p = parametriDaWorkbook({ ...w, parametri: { ...w.parametri, sogliaVerde: null, sogliaGialla: null } });
    expect([p.greenThreshold, p.yellowThreshold]).toEqual([0.95, 0.85]);
  });
});

describe("the workbook estimate view", () => {
  test("no activity, no section", () => {
    expect(vistaStimaWorkbook(workbook({ attivita: [] }))).toBeNull();
  });

  test("the measure base without contingency is direct + indirect", () => {
    const v = vistaStimaWorkbook(workbook())!;
    // PERT 5 days × 8 h × 50 €/h = 2000 direct, 200 indirect, 110 contingency.
    expect(v.baseMisura).toBeCloseTo(2200, 9);
    expect(v.stima.bacTotal).toBeCloseTo(2310, 9);
    expect(v.etichettaBase).toBe("BAC without contingency");
    expect(v.nomi).toEqual(["Scavo"]);
  });

  test("a checkpoint without figures has no indices, and says why", () => {
    const v = vistaStimaWorkbook(workbook({ checkpoint: [{ date: "2025-02-01", note: null, pctPlanned: null, pctActual: null, ac: null }] }))!;
    const r = v.checkpoint[0]!;
    expect([r.pv, r.ev, r.ac]).toEqual([0, 0, 0]);
    expect([r.cpiLight, r.spiLight]).toEqual(["nd", "nd"]);
    expect(r.motivi).toEqual(["CPI non definito: EV = 0", "ETC stimato a ritmo di piano: CPI non definito"]);
  });

  test("the workbook's own thresholds colour its checkpoints", () => {
    // CPI 0.9: yellow with the fixed 0.95, green with the workbook's 90.
    const v = vistaStimaWorkbook(
      workbook({ checkpoint: [{ date: "2025-02-01", note: "m", pctPlanned: 0.5, pctActual: 0.45, ac: 1100 }] }),
    )!;
    expect(v.checkpoint[0]!.cpi).toBeCloseTo(0.9, 12);
    expect(v.checkpoint[0]!.cpiLight).toBe("verde");
  });

  test("risks against the estimate's contingency; the management reserve is all available", () => {
    const v = vistaStimaWorkbook(
      workbook({ rischi: [{ contingenza: 100, importoUtilizzato: 40, dataUtilizzo: null }] }),
    )!;
    expect(v.contingenza).toMatchObject({ used: 40, allocatedTotal: 100, residual: 60 });
    expect(v.riservaGestione.residual).toBeCloseTo(231, 9);
    expect(v.avvisi).toEqual([
      "Contingency utilizzata senza rischi con data di utilizzo",
      "Contingency a budget 110.00 € diversa dalla somma stanziata 100.00 €",
    ]);
  });
});

test.each([
  { nome: "cents are kept", v: 1234.5, atteso: /^1\.234,5\s€$/ },
  { nome: "whole amounts have none", v: 2200, atteso: /^2\.200\s€$/ },
])("workbook amounts: $nome", ({ v, atteso }) => {
  expect(euroWorkbook(v)).toMatch(atteso);
});

test("workbook percentages: a fraction with at most two decimals", () => {
  expect(percentoWorkbook(0.125)).toBe("12,5 %");
  expect(percentoWorkbook(1 / 3)).toBe("33,33 %");
});
