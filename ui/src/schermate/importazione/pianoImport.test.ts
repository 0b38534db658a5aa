import { describe, expect, test } from "vitest";
import {
  cifreBac,
  descrizioneImportazione,
  descrizioneRisincronizzazione,
  dimensioneKb,
  motivoPercentuali,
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
      overheadPct: "10",
      applyContingency: c,
      contingencyPct: "5",
    });
    expect(r.indiretto).toBeCloseTo(ind);
    expect(r.contingenza).toBeCloseTo(cont);
    expect(r.totale).toBeCloseTo(tot);
  });

  test("senza stima il costo diretto è 0", () => {
    const s = { ...statoInizialeProcedura(), preview: anteprima(null), applyOverhead: true, overheadPct: "10" };
    expect(cifreBac(s)).toEqual({ diretto: 0, indiretto: 0, contingenza: 0, totale: 0 });
  });
});

describe("opzioniCommit", () => {
  test("chiavi in ordine e data vuota come null", () => {
    const o = opzioniCommit({ ...statoInizialeProcedura(), overheadPct: "7", applyOverhead: true });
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

  // A percentage typed the Italian way is read; one that is no number is refused before the call, never sent as 0.
  test.each([
    { testo: "", n: 0, motivo: null },
    { testo: "12,5", n: 12.5, motivo: null },
    { testo: " 7.5 ", n: 7.5, motivo: null },
    { testo: "1.250,5", n: 1250.5, motivo: null },
    { testo: "x", n: null, motivo: 'Contingency percentage: "x" is not a number. Write it as 1250,50 or 1.250,50.' },
    { testo: "12,5%", n: null, motivo: 'Contingency percentage: "12,5%" is not a number. Write it as 1250,50 or 1.250,50.' },
    { testo: "1.250", n: null, motivo: 'Contingency percentage: "1.250" is ambiguous: write 1250 for the thousands, or 1,250 for the decimals.' },
  ])("percentuale digitata '$testo'", ({ testo, n, motivo }) => {
    const s = { ...statoInizialeProcedura(), applyContingency: true, contingencyPct: testo };
    expect(motivoPercentuali(s)).toBe(motivo);
    if (n === null) expect(() => opzioniCommit(s)).toThrow(motivo ?? "");
    else expect(opzioniCommit(s).bac.contingencyPct).toBe(n);
  });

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
