import { describe, expect, test } from "vitest";
import {
  cifreBac,
  descrizioneImportazione,
  descrizioneRisincronizzazione,
  dimensioneKb,
  numeroDaCampo,
  opzioniCommit,
  statoInizialeProcedura,
  type AnteprimaPiano,
} from "./pianoImport";

const anteprima = (bacEstimate: number | null): AnteprimaPiano => ({
  taskCount: 3,
  resourceCount: 1,
  assignmentCount: 2,
  warnings: [],
  bacEstimate,
});

describe("cifreBac", () => {
  test.each([
    { nome: "entrambi", o: true, c: true, ind: 10000, cont: 5500, tot: 115500 },
    { nome: "solo_contingenza", o: false, c: true, ind: 0, cont: 5000, tot: 105000 },
    { nome: "nessuno", o: false, c: false, ind: 0, cont: 0, tot: 100000 },
  ])("$nome", ({ o, c, ind, cont, tot }) => {
    const r = cifreBac({
      preview: anteprima(100000),
      applyOverhead: o,
      overheadPct: 10,
      applyContingency: c,
      contingencyPct: 5,
    });
    expect(r.indiretto).toBeCloseTo(ind);
    expect(r.contingenza).toBeCloseTo(cont);
    expect(r.totale).toBeCloseTo(tot);
  });

  test("senza stima il costo diretto è 0", () => {
    const s = { ...statoInizialeProcedura(), preview: anteprima(null), applyOverhead: true, overheadPct: 10 };
    expect(cifreBac(s)).toEqual({ diretto: 0, indiretto: 0, contingenza: 0, totale: 0 });
  });
});

describe("opzioniCommit", () => {
  test("chiavi in ordine e data vuota come null", () => {
    const o = opzioniCommit({ ...statoInizialeProcedura(), overheadPct: 7, applyOverhead: true });
    expect(Object.keys(o)).toEqual(["bac", "baselineKind", "lockBaseline", "statusDate"]);
    expect(Object.keys(o.bac)).toEqual(["overheadPct", "applyOverhead", "contingencyPct", "applyContingency"]);
    expect(o.statusDate).toBeNull();
    expect(o.bac.overheadPct).toBe(7);
  });
  test("data impostata", () => {
    expect(opzioniCommit({ ...statoInizialeProcedura(), statusDate: "2026-03-31" }).statusDate).toBe("2026-03-31");
  });
});

describe("testi", () => {
  test.each([
    { byte: 1536, testo: "2 KB" },
    { byte: 500, testo: "0 KB" },
  ])("dimensione $byte", ({ byte, testo }) => expect(dimensioneKb(byte)).toBe(testo));

  test.each([
    { testo: "", n: 0 },
    { testo: "12,5", n: 12.5 },
    { testo: "x", n: 0 },
  ])("campo numerico '$testo'", ({ testo, n }) => expect(numeroDaCampo(testo)).toBe(n));

  test("descrizione dell'importazione", () => {
    const progetto = { percorso: "/p.evmproj", nome: "Alfa", dataInizio: null, dataFinePrevista: null, dataDiStato: null };
    expect(descrizioneImportazione({ progetto, avvisi: ["a", "b", "c"] })).toBe("3 warnings, for example: a");
    expect(descrizioneImportazione({ progetto, avvisi: [] })).toBe("Alfa");
  });

  test("descrizione della ri-sincronizzazione", () => {
    expect(
      descrizioneRisincronizzazione({
        added: ["1"],
        removed: [],
        moved: ["2: 1 → 2", "3: → 4"],
        baselineChangedLocked: true,
        warnings: [],
      }),
    ).toBe("1 added, 0 removed, 2 moved");
  });
});
