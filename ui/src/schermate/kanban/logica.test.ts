import { describe, expect, test } from "vitest";
import {
  cartePerColonna,
  conteggioWip,
  leggiCampoNumero,
  ordineConScambio,
  ordineConTrascinamento,
  percentoCompletato,
  spostamentoDaRilascio,
  taskDellaLavagna,
  wipSuperato,
} from "./logica";
import { classiColore } from "./colori";
import type { ColonnaKanban, SottotaskKanban } from "./tipi";

const colonna = (id: number, posizione: number, wipLimit: number | null = null): ColonnaKanban => ({
  id,
  nome: `C${id}`,
  posizione,
  isDone: false,
  colore: null,
  wipLimit,
});
const carta = (id: number, colonnaId: number, posizione: number): SottotaskKanban => ({
  id,
  taskUid: "7",
  taskNome: "Scavi",
  colonnaId,
  nome: `K${id}`,
  puntiEffort: 1,
  posizione,
  colore: null,
  numeroNote: 0,
});

// Column 10: cards 1, 2, 3 (card 3 shares position 1 with card 2 and follows it by id); column 20: card 4.
const colonne = [colonna(20, 5), colonna(10, 0), colonna(30, 7)];
const gruppi = cartePerColonna(colonne, [carta(4, 20, 0), carta(3, 10, 1), carta(1, 10, 0), carta(2, 10, 1), carta(9, 99, 0)]);

describe("grouping", () => {
  test("cards by position then id; cards of a column not on the board are left out", () => {
    expect(gruppi.get(10)?.map((k) => k.id)).toEqual([1, 2, 3]);
    expect(gruppi.get(20)?.map((k) => k.id)).toEqual([4]);
    expect(gruppi.get(30)).toEqual([]);
    expect([...gruppi.values()].flat().some((k) => k.id === 9)).toBe(false);
  });
});

describe("what a drop sends", () => {
  test.each([
    { nome: "no target", carta: 1, bersaglio: null, atteso: null },
    { nome: "onto itself", carta: 1, bersaglio: "sub-1", atteso: null },
    { nome: "onto its own column", carta: 1, bersaglio: "col-10", atteso: null },
    { nome: "onto another column: its end", carta: 1, bersaglio: "col-30", atteso: { id: 1, colonnaId: 30, indice: null } },
    { nome: "first onto third: after it", carta: 1, bersaglio: "sub-3", atteso: { id: 1, colonnaId: 10, indice: 2 } },
    { nome: "third onto first: before it", carta: 3, bersaglio: "sub-1", atteso: { id: 3, colonnaId: 10, indice: 0 } },
    { nome: "onto a card of another column: its place", carta: 4, bersaglio: "sub-2", atteso: { id: 4, colonnaId: 10, indice: 1 } },
    { nome: "a column's sortable shell is no target", carta: 1, bersaglio: "ordcol-30", atteso: null },
  ])("$nome", ({ carta: c, bersaglio, atteso }) => {
    expect(spostamentoDaRilascio(c, bersaglio, gruppi)).toEqual(atteso);
  });
});

describe("column order", () => {
  test.each([
    { nome: "left of the second", id: 20, verso: -1 as const, atteso: [20, 10, 30] },
    { nome: "right of the first", id: 10, verso: 1 as const, atteso: [20, 10, 30] },
    { nome: "left of the first", id: 10, verso: -1 as const, atteso: null },
    { nome: "right of the last", id: 30, verso: 1 as const, atteso: null },
  ])("swap: $nome", ({ id, verso, atteso }) => {
    expect(ordineConScambio(colonne, id, verso)).toEqual(atteso);
  });
  test.each([
    { nome: "first onto last", da: 10, su: 30, atteso: [20, 30, 10] },
    { nome: "last onto first", da: 30, su: 10, atteso: [30, 10, 20] },
    { nome: "onto itself", da: 20, su: 20, atteso: null },
  ])("drag: $nome", ({ da, su, atteso }) => {
    expect(ordineConTrascinamento(colonne, da, su)).toEqual(atteso);
  });
});

describe("WIP", () => {
  test.each([
    { nome: "no limit", limite: null, carte: 9, superato: false, testo: "9" },
    { nome: "at the limit", limite: 3, carte: 3, superato: false, testo: "3/3" },
    { nome: "over the limit", limite: 3, carte: 4, superato: true, testo: "4/3" },
  ])("$nome", ({ limite, carte, superato, testo }) => {
    expect(wipSuperato({ wipLimit: limite }, carte)).toBe(superato);
    expect(conteggioWip({ wipLimit: limite }, carte)).toBe(testo);
  });
});

describe("number fields", () => {
  test.each([
    { nome: "blank", valore: "  ", nonValido: false, atteso: { tipo: "vuoto" } },
    { nome: "a number", valore: " 2.5 ", nonValido: false, atteso: { tipo: "numero", valore: 2.5 } },
    // What a number input reports for typed letters: an empty value flagged as bad input, never "no value".
    { nome: "letters typed", valore: "", nonValido: true, atteso: { tipo: "non-numero" } },
    { nome: "not finite", valore: "Infinity", nonValido: false, atteso: { tipo: "non-numero" } },
  ])("$nome", ({ valore, nonValido, atteso }) => {
    expect(leggiCampoNumero(valore, nonValido)).toEqual(atteso);
  });
});

test("tasks on the board and candidates", () => {
  const t = (uid: string, riepilogo: boolean, kanbanBoardId: number | null) => ({ uid, nome: uid, riepilogo, kanbanBoardId, kanbanBoardNome: null });
  const { assegnati, candidati } = taskDellaLavagna([t("1", true, null), t("2", false, 5), t("3", false, 6), t("4", false, null)], 5);
  expect(assegnati.map((x) => x.uid)).toEqual(["2"]);
  expect(candidati.map((x) => x.uid)).toEqual(["3", "4"]);
});

test("percent completed and colours", () => {
  expect(percentoCompletato(0, 0)).toBeNull();
  expect(percentoCompletato(5, 3)).toBeCloseTo(60);
  expect(classiColore("rosso")).toBe("border-l-4 border-l-red-500 bg-red-500/10");
  expect(classiColore("Rosso")).toBe("border-l-4 border-l-transparent");
  expect(classiColore(null)).toBe("border-l-4 border-l-transparent");
});
