import { describe, expect, test } from "vitest";
import { leggiNumero, numeroAccettabile, numeroDaTesto, testoDaNumero } from "./numeroDigitato";

describe("leggiNumero", () => {
  test.each([
    { nome: "thousands point and decimal comma", testo: "1.250,50", valore: 1250.5 },
    { nome: "decimal comma alone", testo: "1250,50", valore: 1250.5 },
    { nome: "whole number", testo: "1250", valore: 1250 },
    { nome: "decimal point written by the application", testo: "1250.5", valore: 1250.5 },
    { nome: "two decimals with a point", testo: "600.00", valore: 600 },
    { nome: "millions grouped", testo: "1.250.000", valore: 1250000 },
    { nome: "millions grouped with decimals", testo: "1.250.000,75", valore: 1250000.75 },
    { nome: "comma with no decimals after it", testo: "12,", valore: 12 },
    { nome: "comma before the decimals only", testo: ",5", valore: 0.5 },
    { nome: "point before the decimals only", testo: ".5", valore: 0.5 },
    { nome: "zero and three decimals with a point", testo: "0.125", valore: 0.125 },
    { nome: "four decimals with a point", testo: "1.2500", valore: 1.25 },
    { nome: "negative with comma", testo: "-3,5", valore: -3.5 },
    { nome: "exponent as a program writes it", testo: "1e-7", valore: 1e-7 },
    { nome: "blanks around", testo: "  42,5 ", valore: 42.5 },
    { nome: "empty", testo: "", valore: null },
    { nome: "blanks only", testo: "   ", valore: null },
  ])("$nome: $testo", ({ testo, valore }) => {
    expect(leggiNumero(testo)).toEqual({ valore });
    expect(numeroAccettabile(testo)).toBe(true);
  });

  test.each([
    { nome: "letters", testo: "abc" },
    { nome: "two commas", testo: "1,2,3" },
    { nome: "grouping not in threes", testo: "12.50,5" },
    { nome: "point after the comma", testo: "1,250.50" },
    { nome: "a comma alone", testo: "," },
    { nome: "a point alone", testo: "." },
    { nome: "a sign alone", testo: "-" },
    { nome: "currency sign", testo: "€ 12" },
    { nome: "blank inside", testo: "1 250" },
    { nome: "Infinity", testo: "Infinity" },
    { nome: "hexadecimal", testo: "0x10" },
    { nome: "typographic minus", testo: "−1" },
  ])("refuses $nome: $testo", ({ testo }) => {
    const letto = leggiNumero(testo);
    expect(letto).toEqual({ errore: `"${testo.trim()}" is not a number. Write it as 1250,50 or 1.250,50.` });
    expect(numeroAccettabile(testo)).toBe(false);
  });

  test.each([
    { testo: "1.250", migliaia: "1250", decimali: "1,250" },
    { testo: "12.500", migliaia: "12500", decimali: "12,500" },
    { testo: "-1.250", migliaia: "-1250", decimali: "-1,250" },
  ])("refuses the ambiguous $testo and says both readings", ({ testo, migliaia, decimali }) => {
    const letto = leggiNumero(testo);
    expect("errore" in letto && letto.errore).toBe(
      `"${testo}" is ambiguous: write ${migliaia} for the thousands, or ${decimali} for the decimals.`,
    );
  });
});

test("numeroDaTesto gives the empty value, the number, or throws the refusal", () => {
  expect(numeroDaTesto("", null)).toBeNull();
  expect(numeroDaTesto(" ", 0)).toBe(0);
  expect(numeroDaTesto("1.250,50", null)).toBe(1250.5);
  expect(() => numeroDaTesto("1,2,3", null)).toThrow(/is not a number/);
});

test.each([1250.5, 1200, 0.125, 1.125, -3.75])("testoDaNumero writes %s back so that it reads the same", (n) => {
  expect(leggiNumero(testoDaNumero(n))).toEqual({ valore: n });
});
