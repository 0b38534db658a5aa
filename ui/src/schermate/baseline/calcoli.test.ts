import { describe, expect, test } from "vitest";
import {
  AVVISO_BUFFER_NULLO,
  coloreDeltaPct,
  contingencyComplessiva,
  leggiPercentualeIntera,
  saluteBufferSicura,
  totaleAnnunciato,
} from "./calcoli";
import { importoConsumo } from "./SchermataGovernanceCosti";
import type { DatiRiserve } from "./tipi";

function riserve(parziale: Partial<DatiRiserve>): DatiRiserve {
  return { bacTotale: null, contingencyPct: 0, mgmtReservePct: 0, timeBufferDays: 0, contingenzaAllocata: 0, rischi: [], consumi: [], ...parziale };
}
const uso = (tipo: string, importo: number) => ({ id: 1, tipo, importo, data: "2026-01-01", nota: null, approvato: false });
const rischio = (contingenza: number | null, utilizzato: number | null) => ({
  id: 1,
  descrizione: "r",
  probabilitaPct: null,
  impatto: null,
  contingenza,
  utilizzato,
  dataUtilizzo: utilizzato ? "2026-01-01" : null,
  stato: "aperto",
});

describe("Δ % colour", () => {
  test.each([
    { nome: "null", pct: null, classe: undefined },
    { nome: "exactly 20", pct: 20, classe: undefined },
    { nome: "minus 25", pct: -25, classe: "text-semaforo-giallo" },
    { nome: "exactly 30", pct: 30, classe: "text-semaforo-giallo" },
    { nome: "above 30", pct: 30.01, classe: "text-semaforo-rosso" },
  ])("$nome", ({ pct, classe }) => expect(coloreDeltaPct(pct)).toBe(classe));
});

test.each([
  { nome: "amounts typed", indiretto: "10000", contingency: "5000", totale: 115000 },
  { nome: "empty and invalid count 0", indiretto: "", contingency: "abc", totale: 100000 },
])("the lock dialog's total: $nome", ({ indiretto, contingency, totale }) => {
  expect(totaleAnnunciato(100000, indiretto, contingency)).toBe(totale);
});

test.each([
  { nome: "empty keeps the current", testo: " ", atteso: { valido: true, valore: 7 } },
  { nome: "integer", testo: "12", atteso: { valido: true, valore: 12 } },
  { nome: "fraction", testo: "12.5", atteso: { valido: false } },
  { nome: "text", testo: "x", atteso: { valido: false } },
])("percentage field: $nome", ({ testo, atteso }) => expect(leggiPercentualeIntera(testo, 7)).toEqual(atteso));

describe("contingency used", () => {
  test("counts the risks' usage and the ledger's contingency uses alike", () => {
    const s = contingencyComplessiva(
      riserve({ bacTotale: 100000, contingencyPct: 5, rischi: [rischio(3000, 500), rischio(2000, null)], consumi: [uso("contingency", 700), uso("management_reserve", 900)] }),
    );
    expect(s.allocatedTotal).toBe(5000);
    expect(s.used).toBe(1200);
    expect(s.residual).toBe(3800);
    expect(s.warnings).toEqual([]);
  });
});

describe("buffer health", () => {
  test.each([
    { nome: "zero buffer consumed with work done is red, never green", buffer: 0, giorni: 2, pct: 40, luce: "rosso", avviso: AVVISO_BUFFER_NULLO },
    { nome: "zero buffer consumed without work is nd with the engine's warning", buffer: 0, giorni: 2, pct: 0, luce: "nd", avviso: "Lavoro completato zero: indice di salute non calcolabile" },
    { nome: "zero buffer unused stays the engine's green", buffer: 0, giorni: 0, pct: 40, luce: "verde", avviso: undefined },
    { nome: "half the buffer at 40% done is yellow", buffer: 10, giorni: 5, pct: 40, luce: "giallo", avviso: undefined },
  ])("$nome", ({ buffer, giorni, pct, luce, avviso }) => {
    const s = saluteBufferSicura(riserve({ timeBufferDays: buffer, consumi: giorni > 0 ? [uso("buffer_tempo", giorni)] : [] }), pct);
    expect(s.light).toBe(luce);
    expect(s.warnings[0]?.message).toBe(avviso);
  });
});

test.each([
  { nome: "time buffer in days", tipo: "buffer_tempo", importo: 2.5, testo: "2,50 days" },
  { nome: "management reserve in euros", tipo: "management_reserve", importo: 1800, testo: "1.800,00 €" },
])("a ledger amount: $nome", ({ tipo, importo, testo }) => {
  expect(importoConsumo({ tipo, importo }).replace(/\u00a0/g, " ")).toBe(testo);
});
