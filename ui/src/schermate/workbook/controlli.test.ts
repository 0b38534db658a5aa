import { describe, expect, test } from "vitest";
import { estimateProject } from "@orvana/engine";
import { attivitaMotoreDaWorkbook, cacheExportDaWorkbook, controlliClientWorkbook, parametriMotoreDaWorkbook } from "./controlli";
import type { DatiWorkbookCompleti } from "./tipi";

function dati(extra: Partial<DatiWorkbookCompleti> = {}): DatiWorkbookCompleti {
  return {
    meta: null,
    parametri: {
      overhead: 10,
      contingency: 5,
      riservaGestione: 8,
      sogliaVerde: null,
      sogliaGialla: null,
      inizio: "2025-01-06",
      fine: "2025-06-30",
      bufferGiorni: 12,
      baseEv: null,
    },
    attivita: [
      { id: "A1", attivita: "Scavi", fase: null, risorsa: null, costoOrario: 45, o: 4, m: 5, p: 9, oreGiorno: 8,
        materiali: 1200, serviziEsterni: 300, dataInizio: "2025-01-06", filone: null },
      { id: "A2", attivita: "Getti", fase: null, risorsa: null, costoOrario: 50, o: 2, m: 3, p: 7, oreGiorno: null,
        materiali: null, serviziEsterni: 0, dataInizio: null, filone: null },
    ],
    checkpoint: [{ date: "2025-02-01", note: null, pctPlanned: 0.2, pctActual: 0.15, ac: 600 }],
    rischi: [],
    cache: { totali: {}, checkpoint: [] },
    avvisi: [],
    ...extra,
  };
}

const stimaDi = (d: DatiWorkbookCompleti) => estimateProject(attivitaMotoreDaWorkbook(d), parametriMotoreDaWorkbook(d));

describe("engine parameters from the workbook", () => {
  test.each([
    { nome: "empty base", baseEv: null, modo: "bac_con_contingency" },
    { nome: "Senza in any case", baseEv: "BAC Senza contingency", modo: "bac_senza_contingency" },
    { nome: "con", baseEv: "BAC con contingency", modo: "bac_con_contingency" },
  ])("$nome", ({ baseEv, modo }) => {
    const d = dati();
    const p = parametriMotoreDaWorkbook({ ...d, parametri: { ...d.parametri, baseEv } });
    expect(p.evBaseMode).toBe(modo);
    expect(p.greenThreshold).toBe(0.95);
    expect(p.overheadPct).toBeCloseTo(0.1);
  });
});

describe("client checks", () => {
  test("no activity: nothing is checked", () => {
    expect(controlliClientWorkbook(dati({ attivita: [], rischi: [{ descrizione: "r", probabilita: null, impatto: null, contingenza: 1e6, dataUtilizzo: null, importoUtilizzato: null }] }))).toEqual([]);
  });

  test("an engine error is one critical finding and stops the checks", () => {
    const d = dati();
    d.attivita[1] = { ...d.attivita[1], id: "A3", o: -2 };
    expect(controlliClientWorkbook({ ...d, cache: { totali: { bac: 1 }, checkpoint: [] } })).toEqual([
      {
        gravita: "critico",
        foglio: "WBS e Stima Costi",
        cella: "",
        codice: "XL_ENGINE",
        messaggio: "EngineInputError: O (A3) deve essere un numero finito ≥ 0 (ricevuto -2)",
        suggerimento: "Check the estimate values",
      },
    ]);
  });

  test.each([
    { nome: "0.50 apart", scarto: 0.5, avvisi: 0 },
    { nome: "1.50 apart", scarto: 1.5, avvisi: 1 },
  ])("contingency allocated $nome", ({ scarto, avvisi }) => {
    const d = dati();
    const cont = stimaDi(d).contingency;
    const r = controlliClientWorkbook({
      ...d,
      rischi: [{ descrizione: "r", probabilita: 30, impatto: null, contingenza: cont + scarto, dataUtilizzo: null, importoUtilizzato: null }],
    });
    expect(r).toHaveLength(avvisi);
    if (avvisi) {
      expect(r[0]).toEqual({
        gravita: "avviso",
        foglio: "Buffer e Contingency",
        cella: "D",
        codice: "XL_CONT_MISMATCH",
        messaggio: `Budgeted contingency ${cont.toFixed(2)} € differs from the amount allocated per risk ${(cont + scarto).toFixed(2)} €`,
        suggerimento: "Align the Parameters contingency with the risks, or accept the difference",
      });
    }
  });

  test.each([
    { nome: "bac 0.005 apart", chiave: "bac", scarto: 0.005, avvisi: 0 },
    { nome: "bac 0.02 apart", chiave: "bac", scarto: 0.02, avvisi: 1 },
    { nome: "effort 0.002 apart", chiave: "effort", scarto: 0.002, avvisi: 1 },
    { nome: "riserva is never compared", chiave: "riserva", scarto: 100, avvisi: 0 },
  ])("cached totals: $nome", ({ chiave, scarto, avvisi }) => {
    const d = dati();
    const s = stimaDi(d);
    const valori: Record<string, number> = { bac: s.bacTotal, effort: s.effortDays, riserva: s.mgmtReserve };
    const r = controlliClientWorkbook({ ...d, cache: { totali: { [chiave]: valori[chiave] + scarto }, checkpoint: [] } });
    expect(r).toHaveLength(avvisi);
    if (avvisi) {
      expect(r[0].codice).toBe("XL_CACHE_DIFF");
      expect(r[0].foglio).toBe("WBS e Stima Costi");
      expect(r[0].messaggio).toBe(
        `${chiave}: file value ${(valori[chiave] + scarto).toFixed(4)}, recalculated ${valori[chiave].toFixed(4)}. The engine value takes precedence.`,
      );
      expect(r[0].suggerimento).toBe("Recalculate the workbook before exporting it, or check the formulas");
    }
  });

  test("a missing total raises nothing", () => {
    expect(controlliClientWorkbook(dati())).toEqual([]);
  });

  test("checkpoint values: an undefined CPI is not compared, EAC and SPI are", () => {
    const d = dati({ checkpoint: [{ date: "2025-02-01", note: null, pctPlanned: 0.2, pctActual: 0.15, ac: null }] });
    const r = controlliClientWorkbook({ ...d, cache: { totali: {}, checkpoint: [{ cpi: 99, spi: 99, eac: 0 }] } });
    expect(r.map((a) => a.messaggio.split(":")[1].trim().split(" ")[0])).toEqual(["spi", "eac"]);
    expect(r[0]).toMatchObject({
      gravita: "avviso",
      foglio: "Monitoraggio EVM",
      cella: "",
      codice: "XL_CACHE_DIFF",
      messaggio: "Checkpoint 2025-02-01: spi from the file 99.0000, recalculated 0.7500",
      suggerimento: "The engine value takes precedence: recalculate the workbook",
    });
  });
});

describe("value cache of the export", () => {
  test("no activity: four empty members, whatever checkpoints and risks there are", () => {
    expect(
      cacheExportDaWorkbook(dati({ attivita: [], rischi: [{ descrizione: "r", probabilita: null, impatto: null, contingenza: 5, dataUtilizzo: null, importoUtilizzato: null }] })),
    ).toEqual({ righe: [], sintesi: {}, checkpoint: [], buffer: {} });
  });

  test("rows, totals, checkpoints and reserves", () => {
    const d = dati({ rischi: [{ descrizione: "r", probabilita: 30, impatto: null, contingenza: 100, dataUtilizzo: null, importoUtilizzato: 40 }] });
    const c = cacheExportDaWorkbook(d);
    const s = stimaDi(d);
    expect(c.righe[0].pert).toBeCloseTo(5.5);
    expect(c.righe[0].effortOre).toBeCloseTo(44);
    expect(c.righe[0].costoPersone).toBeCloseTo(1980);
    expect(c.righe[0].diretto).toBeCloseTo(3480);
    expect(c.righe[0].indiretto).toBeCloseTo(348);
    expect(c.righe[0].attivita).toBeCloseTo(3828);
    expect(c.righe[0].fine).toBeCloseTo(45663 + 5.5);
    expect(c.righe[1].fine).toBeUndefined();
    expect(c.righe[1].effortOre).toBe(0);
    expect(c.righe[0].pesoPct + c.righe[1].pesoPct).toBeCloseTo(1);
    expect(c.sintesi).toMatchObject({ bac: s.bacTotal, bacMisura: s.direct + s.indirect, budget: s.budgetApproved });
    expect(c.checkpoint[0].pv).toBeCloseTo(0.2 * s.bacTotal);
    expect(c.checkpoint[0].cpi).toBeCloseTo((0.15 * s.bacTotal) / 600);
    expect(c.buffer).toEqual({ stanziata: 100, usata: 40 });
  });

  test("undefined indices are left out; the weight is always set", () => {
    const d = dati({
      attivita: [{ id: "Z", attivita: null, fase: null, risorsa: null, costoOrario: null, o: 0, m: 0, p: 0, oreGiorno: null, materiali: null, serviziEsterni: null, dataInizio: null, filone: null }],
      checkpoint: [{ date: "2025-02-01", note: null, pctPlanned: null, pctActual: null, ac: null }],
    });
    const c = cacheExportDaWorkbook(d);
    expect(c.righe[0].pesoPct).toBe(0);
    expect(c.checkpoint[0]).not.toHaveProperty("cpi");
    expect(c.checkpoint[0]).not.toHaveProperty("spi");
    expect(c.checkpoint[0]).not.toHaveProperty("tcpi");
    expect(c.checkpoint[0]).toHaveProperty("etc");
  });

  test("an engine error reaches the export", () => {
    const d = dati();
    d.attivita[0] = { ...d.attivita[0], m: -1 };
    expect(() => cacheExportDaWorkbook(d)).toThrow("M (A1) deve essere un numero finito ≥ 0 (ricevuto -1)");
  });
});
