import { describe, expect, test } from "vitest";
import {
  addDays,
  daysBetween,
  EngineInputError,
  formatIsoDate,
  parseIsoDate,
  requireNonNegative,
  withDefaultParams,
} from "../src/index.js";

function erroreDi(f: () => unknown): EngineInputError {
  try {
    f();
  } catch (e) {
    if (e instanceof EngineInputError) return e;
    throw e;
  }
  throw new Error("nessun errore sollevato");
}

describe("parseIsoDate e formatIsoDate", () => {
  test.each([
    { nome: "epoca", testo: "1970-01-01", giorno: 0 },
    { nome: "giorno_prima_epoca", testo: "1969-12-31", giorno: -1 },
    { nome: "bisestile", testo: "2024-02-29", giorno: 19782 },
    { nome: "capodanno_2025", testo: "2025-01-01", giorno: 20089 },
    { nome: "secolo_non_bisestile_1900", testo: "1900-03-01", giorno: -25508 },
    { nome: "bisestile_quattrocentenario", testo: "2000-02-29", giorno: 11016 },
    { nome: "anno_zero", testo: "0000-03-01", giorno: -719468 },
    { nome: "ultimo_anno_a_quattro_cifre", testo: "9999-12-31", giorno: 2932896 },
  ])("$nome: $testo ↔ $giorno", ({ testo, giorno }) => {
    expect(parseIsoDate(testo)).toBe(giorno);
    expect(formatIsoDate(giorno)).toBe(testo);
  });

  test("ogni giorno di quattro secoli coincide con il calendario della piattaforma", () => {
    const inizio = parseIsoDate("1899-12-25");
    const discordanti: string[] = [];
    for (let n = inizio; n < inizio + 146097 + 10; n++) {
      const atteso = new Date(n * 86_400_000).toISOString().slice(0, 10);
      const testo = formatIsoDate(n);
      if (testo !== atteso || parseIsoDate(testo) !== n) discordanti.push(`${n}: ${testo} ≠ ${atteso}`);
    }
    expect(discordanti).toEqual([]);
  });

  test.each([
    { nome: "29_febbraio_non_bisestile", testo: "2023-02-29", codice: "DATE_RANGE", messaggio: "data inesistente: 2023-02-29" },
    { nome: "31_aprile", testo: "2025-04-31", codice: "DATE_RANGE", messaggio: "data inesistente: 2025-04-31" },
    { nome: "29_febbraio_1900", testo: "1900-02-29", codice: "DATE_RANGE", messaggio: "data inesistente: 1900-02-29" },
    { nome: "mese_13", testo: "2025-13-01", codice: "DATE_RANGE", messaggio: "data non valida: 2025-13-01" },
    { nome: "mese_zero", testo: "2025-00-10", codice: "DATE_RANGE", messaggio: "data non valida: 2025-00-10" },
    { nome: "giorno_zero", testo: "2025-01-00", codice: "DATE_RANGE", messaggio: "data non valida: 2025-01-00" },
    { nome: "giorno_32", testo: "2025-01-32", codice: "DATE_RANGE", messaggio: "data non valida: 2025-01-32" },
    { nome: "mese_a_una_cifra", testo: "2025-1-01", codice: "DATE_FORMAT", messaggio: "data non in formato YYYY-MM-DD: 2025-1-01" },
    { nome: "spazio_iniziale", testo: " 2025-01-01", codice: "DATE_FORMAT", messaggio: "data non in formato YYYY-MM-DD:  2025-01-01" },
    { nome: "con_orario", testo: "2025-01-01T00:00:00Z", codice: "DATE_FORMAT", messaggio: "data non in formato YYYY-MM-DD: 2025-01-01T00:00:00Z" },
    { nome: "a_capo_finale", testo: "2025-01-01\n", codice: "DATE_FORMAT", messaggio: "data non in formato YYYY-MM-DD: 2025-01-01\n" },
    { nome: "barre", testo: "2025/01/01", codice: "DATE_FORMAT", messaggio: "data non in formato YYYY-MM-DD: 2025/01/01" },
    { nome: "vuota", testo: "", codice: "DATE_FORMAT", messaggio: "data non in formato YYYY-MM-DD: " },
  ])("$nome è rifiutata con $codice", ({ testo, codice, messaggio }) => {
    const e = erroreDi(() => parseIsoDate(testo));
    expect(e.code).toBe(codice);
    expect(e.message).toBe(messaggio);
    expect(String(e)).toBe(`EngineInputError: ${messaggio}`);
  });

  test("un valore che non è testo è un errore di formato, non un crash", () => {
    const e = erroreDi(() => parseIsoDate(null as unknown as string));
    expect(e.code).toBe("DATE_FORMAT");
    expect(e.message).toBe("data non in formato YYYY-MM-DD: null");
  });
});

describe("daysBetween e addDays", () => {
  test.each([
    { nome: "stesso_giorno", da: "2025-03-10", a: "2025-03-10", giorni: 0 },
    { nome: "attraverso_il_29_febbraio", da: "2024-02-28", a: "2024-03-01", giorni: 2 },
    { nome: "all_indietro", da: "2025-01-11", a: "2025-01-01", giorni: -10 },
    { nome: "attraverso_il_cambio_ora", da: "2025-03-29", a: "2025-03-31", giorni: 2 },
    { nome: "un_anno_bisestile", da: "2024-01-01", a: "2025-01-01", giorni: 366 },
  ])("$nome: $da → $a = $giorni", ({ da, a, giorni }) => {
    expect(daysBetween(da, a)).toBe(giorni);
    expect(addDays(da, giorni)).toBe(a);
  });

  test("con entrambe le date non valide l'errore è quello della data d'arrivo", () => {
    expect(erroreDi(() => daysBetween("2025-02-30", "2025-13-01")).message).toBe("data non valida: 2025-13-01");
  });
});

describe("requireNonNegative", () => {
  test.each([
    { nome: "zero", valore: 0 },
    { nome: "meno_zero", valore: -0 },
    { nome: "positivo", valore: 12.5 },
  ])("$nome passa", ({ valore }) => {
    expect(requireNonNegative(valore, "x")).toBe(valore);
  });

  test.each([
    { nome: "negativo", valore: -1 as unknown, testo: "-1" },
    { nome: "frazione_negativa", valore: -0.5 as unknown, testo: "-0.5" },
    { nome: "nan", valore: Number.NaN as unknown, testo: "NaN" },
    { nome: "infinito", valore: Number.POSITIVE_INFINITY as unknown, testo: "Infinity" },
    { nome: "null", valore: null as unknown, testo: "null" },
    { nome: "assente", valore: undefined as unknown, testo: "undefined" },
    { nome: "testo_numerico", valore: "5" as unknown, testo: "5" },
  ])("$nome è rifiutato con il valore ricevuto $testo", ({ valore, testo }) => {
    const e = erroreDi(() => requireNonNegative(valore, "hourlyCost (A1)"));
    expect(e.code).toBe("INPUT_NEGATIVE");
    expect(e.message).toBe(`hourlyCost (A1) deve essere un numero finito ≥ 0 (ricevuto ${testo})`);
  });
});

describe("withDefaultParams", () => {
  test("senza argomenti dà i valori predefiniti", () => {
    expect(withDefaultParams()).toEqual({
      overheadPct: 0,
      contingencyPct: 0,
      mgmtReservePct: 0,
      greenThreshold: 0.95,
      yellowThreshold: 0.85,
      startDate: "1970-01-01",
      plannedEndDate: "1970-01-01",
      timeBufferDays: 0,
      evBaseMode: "bac_senza_contingency",
      loeShareThreshold: 0.15,
    });
  });

  test("le chiavi date prevalgono, anche negative, e una chiave undefined non cancella il predefinito", () => {
    const p = withDefaultParams({ overheadPct: -0.2, greenThreshold: 0.9, startDate: undefined });
    expect(p.overheadPct).toBe(-0.2);
    expect(p.greenThreshold).toBe(0.9);
    expect(p.yellowThreshold).toBe(0.85);
    expect(p.startDate).toBe("1970-01-01");
  });

  test("i predefiniti non sono condivisi tra chiamate", () => {
    const a = withDefaultParams();
    a.greenThreshold = 0.5;
    expect(withDefaultParams().greenThreshold).toBe(0.95);
  });
});
