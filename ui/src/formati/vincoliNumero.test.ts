import { describe, expect, test } from "vitest";
import { motivoFuoriLimiti, motivoNumero, type VincoliNumero } from "./vincoliNumero";

const DUE = (a: string, b: string) => `Please enter a valid value. The two nearest valid values are ${a} and ${b}.`;
const UNO = (a: string) => `Please enter a valid value. The nearest valid value is ${a}.`;
const IMPORTO: VincoliNumero = { min: 0, step: 0.01 };
const PERCENTUALE: VincoliNumero = { min: 0, max: 100, step: 1 };
const ORE: VincoliNumero = { min: 1, max: 1000, step: 1, obbligatorio: true };

describe("a number field's limits, checked on the text as typed", () => {
  test.each([
    // Amounts in cents from 0.
    { nome: "an amount in cents with a decimal comma", testo: "1000,01", vincoli: IMPORTO, motivo: "" },
    { nome: "an amount with thousands and cents", testo: "1.250,50", vincoli: IMPORTO, motivo: "" },
    { nome: "an amount written with a point", testo: "1250.5", vincoli: IMPORTO, motivo: "" },
    { nome: "half a cent", testo: "1000,005", vincoli: IMPORTO, motivo: DUE("1000", "1000,01") },
    { nome: "a tenth of a cent", testo: "0,001", vincoli: IMPORTO, motivo: DUE("0", "0,01") },
    { nome: "a figure in an exponent", testo: "1e-7", vincoli: IMPORTO, motivo: DUE("0", "0,01") },
    { nome: "zero", testo: "0", vincoli: IMPORTO, motivo: "" },
    { nome: "below the minimum", testo: "-3", vincoli: IMPORTO, motivo: "Value must be greater than or equal to 0." },
    { nome: "below the minimum and off the step", testo: "-0,005", vincoli: IMPORTO, motivo: "Value must be greater than or equal to 0." },
    { nome: "empty and optional", testo: "  ", vincoli: IMPORTO, motivo: "" },
    { nome: "empty and required", testo: "", vincoli: { ...IMPORTO, obbligatorio: true }, motivo: "Please fill out this field." },
    // Decimal steps that binary floating point gets wrong.
    { nome: "0,3 in steps of 0,1", testo: "0,3", vincoli: { min: 0, step: 0.1 }, motivo: "" },
    { nome: "0,7 in steps of 0,1", testo: "0,7", vincoli: { min: 0, step: 0.1 }, motivo: "" },
    { nome: "2,5 in steps of 0,1", testo: "2,5", vincoli: { min: 0, step: 0.1 }, motivo: "" },
    { nome: "2,55 in steps of 0,1", testo: "2,55", vincoli: { min: 0, step: 0.1 }, motivo: DUE("2,5", "2,6") },
    { nome: "1,15 in cents", testo: "1,15", vincoli: IMPORTO, motivo: "" },
    { nome: "4,35 in cents", testo: "4,35", vincoli: IMPORTO, motivo: "" },
    // Half days.
    { nome: "seven and a half days", testo: "7,5", vincoli: { min: 0, step: 0.5 }, motivo: "" },
    { nome: "a quarter day", testo: "7,25", vincoli: { min: 0, step: 0.5 }, motivo: DUE("7", "7,5") },
    { nome: "1.25 hours", testo: "1.25", vincoli: { min: 0, step: 0.5 }, motivo: DUE("1", "1,5") },
    // Steps without a minimum count from 0, on both sides of it.
    { nome: "a negative half day without a minimum", testo: "-1,5", vincoli: { step: 0.5 }, motivo: "" },
    { nome: "a negative quarter day without a minimum", testo: "-0,25", vincoli: { step: 0.5 }, motivo: DUE("-0,5", "0") },
    { nome: "negative cents without a minimum", testo: "-1.250,75", vincoli: { step: 0.01 }, motivo: "" },
    // The step counts from the minimum, as a browser's number input counts it.
    { nome: "on a step counted from the minimum", testo: "0,75", vincoli: { min: 0.25, step: 0.5 }, motivo: "" },
    { nome: "off a step counted from the minimum", testo: "1", vincoli: { min: 0.25, step: 0.5 }, motivo: DUE("0,75", "1,25") },
    // Whole numbers between bounds.
    { nome: "a whole percentage", testo: "50", vincoli: ORE, motivo: "" },
    { nome: "half a percent", testo: "50,5", vincoli: ORE, motivo: DUE("50", "51") },
    { nome: "zero percent", testo: "0", vincoli: ORE, motivo: "Value must be greater than or equal to 1." },
    { nome: "above the maximum", testo: "1200", vincoli: ORE, motivo: "Value must be less than or equal to 1000." },
    { nome: "the maximum", testo: "1000", vincoli: ORE, motivo: "" },
    { nome: "just under the maximum, off the step", testo: "999,5", vincoli: ORE, motivo: DUE("999", "1000") },
    { nome: "a percentage of 12,5", testo: "12,5", vincoli: PERCENTUALE, motivo: DUE("12", "13") },
    { nome: "a percentage of 150", testo: "150", vincoli: PERCENTUALE, motivo: "Value must be less than or equal to 100." },
    { nome: "required and empty", testo: "", vincoli: ORE, motivo: "Please fill out this field." },
    // What the field kept from before: the decimal comma, and "1.250" refused as ambiguous before any limit.
    { nome: "ambiguous", testo: "1.250", vincoli: ORE, motivo: '"1.250" is ambiguous: write 1250 for the thousands, or 1,250 for the decimals.' },
    { nome: "letters", testo: "tre", vincoli: ORE, motivo: '"tre" is not a number. Write it as 1250,50 or 1.250,50.' },
    { nome: "no limits at all", testo: "-12,345", vincoli: {}, motivo: "" },
  ])("$nome: $testo", ({ testo, vincoli, motivo }) => {
    expect(motivoNumero(testo, vincoli)).toBe(motivo);
  });

  test.each([
    { nome: "the maximum itself off the step", valore: 99.7, vincoli: { min: 0, max: 99.7, step: 0.5 }, motivo: UNO("99,5") },
    { nome: "between the last step and the maximum", valore: 99.6, vincoli: { min: 0, max: 99.7, step: 0.5 }, motivo: UNO("99,5") },
    { nome: "a large amount in cents", valore: 123456789.12, vincoli: IMPORTO, motivo: "" },
    { nome: "a large amount off the cents", valore: 123456789.125, vincoli: IMPORTO, motivo: DUE("123456789,12", "123456789,13") },
    { nome: "a sum that floating point drifts", valore: 0.1 + 0.2, vincoli: { min: 0, step: 0.1 }, motivo: DUE("0,3", "0,4") },
    { nome: "a step of zero checks no step", valore: 1.2345, vincoli: { step: 0 }, motivo: "" },
  ])("$nome", ({ valore, vincoli, motivo }) => {
    // 0.1 + 0.2 is the double 0.30000000000000004, which is what would be sent: it is off the step, and said so.
    expect(motivoFuoriLimiti(valore, vincoli)).toBe(motivo);
  });
});
