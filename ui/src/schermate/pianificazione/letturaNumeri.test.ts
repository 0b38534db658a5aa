import { describe, expect, test } from "vitest";
import { leggiCellaNumero, leggiPercentuale } from "./letturaNumeri";

describe("leggiCellaNumero", () => {
  test.each([
    { nome: "decimal comma", testo: "2,5", atteso: { tipo: "numero", valore: 2.5 } },
    { nome: "decimal point with blanks", testo: " 45.50 ", atteso: { tipo: "numero", valore: 45.5 } },
    { nome: "negative is a number", testo: "-1", atteso: { tipo: "numero", valore: -1 } },
    { nome: "exponent", testo: "1e3", atteso: { tipo: "numero", valore: 1000 } },
    { nome: "blank clears", testo: "   ", atteso: { tipo: "vuota" } },
    { nome: "letters", testo: "abc", atteso: { tipo: "non-numero" } },
    { nome: "number then letters", testo: "12 €", atteso: { tipo: "non-numero" } },
    { nome: "second comma", testo: "1,5,0", atteso: { tipo: "non-numero" } },
    { nome: "Infinity", testo: "Infinity", atteso: { tipo: "non-numero" } },
    { nome: "hexadecimal", testo: "0x10", atteso: { tipo: "non-numero" } },
    { nome: "typographic minus", testo: "−1", atteso: { tipo: "non-numero" } },
    { nome: "lone sign", testo: "-", atteso: { tipo: "non-numero" } },
    { nome: "thousands point and decimal comma", testo: "12.500,50", atteso: { tipo: "numero", valore: 12500.5 } },
    { nome: "ambiguous thousands", testo: "1.250", atteso: { tipo: "non-numero" } },
  ])("$nome", ({ testo, atteso }) => {
    expect(leggiCellaNumero(testo)).toEqual(atteso);
  });
});

describe("leggiPercentuale", () => {
  test.each([
    { nome: "with percent sign", testo: "50%", atteso: 50 },
    { nome: "decimal comma", testo: "12,5", atteso: 12.5 },
    { nome: "upper bound", testo: "1000", atteso: 1000 },
    { nome: "zero refused", testo: "0", atteso: null },
    { nome: "above 1000 refused", testo: "1200", atteso: null },
    { nome: "negative refused", testo: "-5", atteso: null },
    { nome: "text refused", testo: "half", atteso: null },
    { nome: "empty refused", testo: "", atteso: null },
  ])("$nome", ({ testo, atteso }) => {
    expect(leggiPercentuale(testo)).toBe(atteso);
  });
});
