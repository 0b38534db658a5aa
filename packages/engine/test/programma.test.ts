import { describe, expect, test } from "vitest";
import { gateCheck, programMetrics, safeShare, type Gate, type ProgramWorkstream } from "../src/index.js";

const params = { greenThreshold: 0.95, yellowThreshold: 0.85, loeShareThreshold: 0.15 };

function filone(name: string, misure: { bac: number; pv: number; ev: number; ac: number }, variableScope = false): ProgramWorkstream {
  return { name, kind: "sviluppo", variableScope, rows: [{ ...misure, loe: false }] };
}

describe("programMetrics", () => {
  const a = filone("A", { bac: 600, pv: 300, ev: 240, ac: 260 });
  const b = filone("B", { bac: 400, pv: 200, ev: 200, ac: 180 });

  test("somme, indici e quote del programma", () => {
    const r = programMetrics([a, b], [], params);
    expect([r.bacProgram, r.pvProgram, r.evProgram, r.acProgram]).toEqual([1000, 500, 440, 440]);
    expect(r.cpiProgram).toBeCloseTo(1, 12);
    expect(r.spiProgram).toBeCloseTo(0.88, 12);
    const [ra, rb] = r.workstreams;
    expect(ra!.evShare).toBeCloseTo(0.5454545, 6);
    expect(ra!.acShare).toBeCloseTo(0.5909090, 6);
    expect(ra!.cpi).toBeCloseTo(240 / 260, 12);
    expect(ra!.spiLight).toBe("rosso");
    expect(rb!.cpiLight).toBe("verde");
    expect(rb!.spiExLoe).toBeCloseTo(1, 12);
    expect(Object.keys(ra!)).toEqual([
      "name", "kind", "bac", "pv", "ev", "ac", "cpi", "spi", "loeShare", "spiExLoe", "evShare", "acShare", "cpiLight", "spiLight",
    ]);
    expect(r.warnings).toEqual([]);
  });

  test("quota LOE oltre la soglia: avviso e SPI senza LOE", () => {
    const ws: ProgramWorkstream = {
      name: "Supporto",
      kind: "servizio",
      variableScope: false,
      rows: [
        { bac: 800, pv: 400, ev: 400, ac: 400, loe: true },
        { bac: 200, pv: 100, ev: 50, ac: 60, loe: false },
      ],
    };
    const r = programMetrics([ws], [], params);
    expect(r.workstreams[0]!.loeShare).toBeCloseTo(0.8, 12);
    expect(r.workstreams[0]!.spiExLoe).toBeCloseTo(0.5, 12);
    expect(r.workstreams[0]!.spi).toBeCloseTo(450 / 500, 12);
    expect(r.warnings).toEqual([
      { code: "LOE_SHARE", message: "Filone Supporto: quota LOE 80.0% oltre la soglia, SPI calcolato senza LOE", ref: "§3.5" },
    ]);
  });

  test.each([
    { nome: "quota_alla_soglia_nessun_avviso", loe: 150, avvisi: 0, spiExLoe: 500 / 500 },
    { nome: "quota_appena_sopra", loe: 151, avvisi: 1, spiExLoe: 350 / 400 },
  ])("$nome", ({ loe, avvisi, spiExLoe }) => {
    const ws: ProgramWorkstream = {
      name: "X",
      kind: "k",
      variableScope: false,
      rows: [
        { bac: loe, pv: 100, ev: 150, ac: 100, loe: true },
        { bac: 1000 - loe, pv: 400, ev: 350, ac: 300, loe: false },
      ],
    };
    const r = programMetrics([ws], [], params);
    expect(r.warnings.length).toBe(avvisi);
    expect(r.workstreams[0]!.spiExLoe).toBeCloseTo(spiExLoe, 12);
  });

  test("SPI senza LOE non definito quando il lavoro non LOE non ha PV", () => {
    const ws: ProgramWorkstream = { name: "Y", kind: "k", variableScope: false, rows: [{ bac: 500, pv: 100, ev: 100, ac: 100, loe: true }] };
    expect(programMetrics([ws], [], params).workstreams[0]!.spiExLoe).toBeNull();
  });

  test("indici del programma non definiti: avvisi con il prefisso, dopo quelli LOE", () => {
    const loe: ProgramWorkstream = { name: "L", kind: "k", variableScope: false, rows: [{ bac: 100, pv: 0, ev: 10, ac: 0, loe: true }] };
    const r = programMetrics([loe, filone("B", { bac: 100, pv: 0, ev: 0, ac: 0 })], [], params);
    expect(r.warnings.map((w) => [w.code, w.message, w.ref])).toEqual([
      ["LOE_SHARE", "Filone L: quota LOE 100.0% oltre la soglia, SPI calcolato senza LOE", "§3.5"],
      ["EVM_CPI_UNDEFINED", "Programma: CPI non definito: AC = 0", "§3.6"],
      ["EVM_SPI_UNDEFINED", "Programma: SPI non definito: PV = 0 con EV > 0", "§3.6"],
      ["EVM_NO_CPI", "Programma: ETC stimato a ritmo di piano: CPI non definito", "§3.7"],
    ]);
    expect(r.workstreams.map((w) => [w.evShare, w.acShare])).toEqual([
      [1, 0],
      [0, 0],
    ]);
  });

  test("programma vuoto", () => {
    const r = programMetrics([], [], params);
    expect(r.workstreams).toEqual([]);
    expect(r.warnings.map((w) => w.code)).toEqual(["EVM_CPI_UNDEFINED", "EVM_NO_CPI"]);
  });

  describe("gate", () => {
    const gate: Gate = { fromWorkstream: "A", toWorkstream: "B", dueDate: "2025-06-30", bufferDays: 5 };
    const variabile = filone("A", { bac: 1, pv: 1, ev: 1, ac: 1 }, true);

    test.each([
      { nome: "ritardo_oltre_il_buffer", ws: [variabile], date: { A: "2025-07-10" }, avvisi: ["GATE_NO_BUFFER"] },
      { nome: "filone_mancante", ws: [filone("C", { bac: 1, pv: 1, ev: 1, ac: 1 }, true)], date: { A: "2025-07-10" }, avvisi: [] },
      { nome: "data_di_consegna_mancante", ws: [variabile], date: {}, avvisi: [] },
      { nome: "nome_che_è_una_proprietà_dell_oggetto", ws: [{ ...variabile, name: "constructor" }], date: {}, avvisi: [], da: "constructor" },
      { nome: "ambito_fisso", ws: [{ ...variabile, variableScope: false }], date: { A: "2025-07-10" }, avvisi: [] },
      { nome: "solo_il_primo_filone_omonimo_conta", ws: [{ ...variabile, variableScope: false }, variabile], date: { A: "2025-07-10" }, avvisi: [] },
    ] as { nome: string; ws: ProgramWorkstream[]; date: Record<string, string>; avvisi: string[]; da?: string }[])(
      "$nome",
      ({ ws, date, avvisi, da }) => {
      const r = programMetrics(ws, [{ ...gate, fromWorkstream: da ?? "A" }], params, date);
      expect(r.warnings.filter((w) => w.code.startsWith("GATE")).map((w) => w.code)).toEqual(avvisi);
      },
    );

    test("gli avvisi dei gate vengono per ultimi, nell'ordine dei gate", () => {
      const r = programMetrics(
        [{ ...variabile, rows: [{ bac: 100, pv: 0, ev: 0, ac: 0, loe: true }] }],
        [gate, { ...gate, toWorkstream: "C", bufferDays: 1 }],
        params,
        { A: "2025-07-10" },
      );
      expect(r.warnings.map((w) => w.code)).toEqual(["LOE_SHARE", "EVM_CPI_UNDEFINED", "EVM_NO_CPI", "GATE_NO_BUFFER", "GATE_NO_BUFFER"]);
      expect(r.warnings.at(-1)!.message).toBe("Gate A → C: consegna prevista 2025-07-10, ritardo 10 gg oltre un buffer di 1 gg");
    });
  });
});

describe("gateCheck", () => {
  const gate: Gate = { fromWorkstream: "Progettazione", toWorkstream: "Costruzione", dueDate: "2025-06-30", bufferDays: 5 };

  test("ritardo oltre il buffer", () => {
    expect(gateCheck(gate, "2025-07-10", true)).toEqual({
      code: "GATE_NO_BUFFER",
      message: "Gate Progettazione → Costruzione: consegna prevista 2025-07-10, ritardo 10 gg oltre un buffer di 5 gg",
      ref: "§3.9.7",
    });
  });

  test.each([
    { nome: "buffer_pari_al_ritardo", buffer: 10, consegna: "2025-07-10", variabile: true },
    { nome: "in_anticipo", buffer: 0, consegna: "2025-06-20", variabile: true },
    { nome: "puntuale", buffer: 0, consegna: "2025-06-30", variabile: true },
    { nome: "ambito_fisso", buffer: 0, consegna: "2025-07-10", variabile: false },
    { nome: "ambito_fisso_non_legge_le_date", buffer: 0, consegna: "non-una-data", variabile: false },
  ])("$nome: nessun avviso", ({ buffer, consegna, variabile }) => {
    expect(gateCheck({ ...gate, bufferDays: buffer }, consegna, variabile)).toBeNull();
  });

  test("buffer frazionario scritto come numero semplice", () => {
    expect(gateCheck({ ...gate, bufferDays: 2.5 }, "2025-07-03", true)!.message).toBe(
      "Gate Progettazione → Costruzione: consegna prevista 2025-07-03, ritardo 3 gg oltre un buffer di 2.5 gg",
    );
  });

  test.each([
    { nome: "consegna", consegna: "2025-07-32", scadenza: "2025-06-30", messaggio: "data non valida: 2025-07-32" },
    { nome: "scadenza", consegna: "2025-07-10", scadenza: "2025-06-31", messaggio: "data inesistente: 2025-06-31" },
  ])("data non valida ($nome): EngineInputError, anche da programMetrics", ({ consegna, scadenza, messaggio }) => {
    const g = { ...gate, dueDate: scadenza };
    expect(() => gateCheck(g, consegna, true)).toThrow(messaggio);
    const ws = filone("Progettazione", { bac: 1, pv: 1, ev: 1, ac: 1 }, true);
    expect(() => programMetrics([ws], [g], params, { Progettazione: consegna })).toThrow(
      expect.objectContaining({ name: "EngineInputError", message: messaggio }),
    );
  });
});

describe("safeShare", () => {
  test.each([
    { nome: "quota", a: 1, b: 4, quota: 0.25 },
    { nome: "divisore_zero", a: 1, b: 0, quota: 0 },
    { nome: "divisore_negativo", a: 1, b: -2, quota: 0 },
  ])("$nome: $quota", ({ a, b, quota }) => {
    expect(safeShare(a, b)).toBe(quota);
  });
});
