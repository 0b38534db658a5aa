import { describe, expect, test } from "vitest";
import {
  formatoData,
  formatoEuro,
  formatoEuroIntero,
  formatoNumero2,
  formatoPercento,
  testoGiorniLavorativi,
} from "./numeri";

// The locale writes a no-break space between the number and the euro sign.
const nb = (s: string) => s.replace(" ", "\u00a0");

describe("formatoEuro", () => {
  test.each([
    { nome: "four digits are grouped", v: 1234.5, atteso: nb("1.234,50 €") },
    { nome: "millions", v: 1234567.891, atteso: nb("1.234.567,89 €") },
    { nome: "negative", v: -1234.5, atteso: nb("-1.234,50 €") },
    { nome: "zero", v: 0, atteso: nb("0,00 €") },
    { nome: "null", v: null, atteso: "—" },
    { nome: "undefined", v: undefined, atteso: "—" },
    { nome: "a text is not a number", v: "12", atteso: "—" },
    { nome: "not a number", v: Number.NaN, atteso: "—" },
    { nome: "infinite", v: Number.POSITIVE_INFINITY, atteso: "—" },
  ])("$nome", ({ v, atteso }) => {
    expect(formatoEuro(v)).toBe(atteso);
  });
});

describe("formatoPercento", () => {
  test.each([
    { nome: "one decimal by default", v: 12.345, d: undefined, atteso: "12,3%" },
    { nome: "no decimals", v: 7, d: 0, atteso: "7%" },
    { nome: "half rounds away from zero", v: 12.5, d: 0, atteso: "13%" },
    { nome: "no multiplication by 100", v: 0.5, d: 1, atteso: "0,5%" },
    { nome: "grouping", v: 1234.5, d: 1, atteso: "1.234,5%" },
    { nome: "not a number", v: Number.NaN, d: 1, atteso: "—" },
    { nome: "null", v: null, d: 1, atteso: "—" },
  ])("$nome", ({ v, d, atteso }) => {
    expect(d === undefined ? formatoPercento(v) : formatoPercento(v, d)).toBe(atteso);
  });
});

describe("formatoEuroIntero and formatoNumero2", () => {
  test.each([
    { nome: "whole euros round", f: formatoEuroIntero, v: 1234.56, atteso: nb("1.235 €") },
    { nome: "whole euros of null", f: formatoEuroIntero, v: null, atteso: "—" },
    { nome: "two decimals", f: formatoNumero2, v: 1234, atteso: "1.234,00" },
    { nome: "two decimals of a half", f: formatoNumero2, v: 0.5, atteso: "0,50" },
    { nome: "the sign of a tiny negative stays", f: formatoNumero2, v: -0.004, atteso: "-0,00" },
    { nome: "two decimals of null", f: formatoNumero2, v: null, atteso: "—" },
  ])("$nome", ({ f, v, atteso }) => {
    expect(f(v)).toBe(atteso);
  });
});

describe("formatoData", () => {
  test.each([
    { nome: "a calendar day keeps its day", v: "2024-03-05", atteso: "05/03/2024" },
    { nome: "an Italian spelling", v: "5.3.2024", atteso: "05/03/2024" },
    { nome: "empty", v: "", atteso: "—" },
    { nome: "null", v: null, atteso: "—" },
    { nome: "not a date", v: "soon", atteso: "—" },
    { nome: "a date value shows its local day", v: new Date(2024, 2, 5, 23, 30), atteso: "05/03/2024" },
    { nome: "an invalid date value", v: new Date("x"), atteso: "—" },
  ])("$nome", ({ v, atteso }) => {
    expect(formatoData(v)).toBe(atteso);
  });

  test("an instant shows the local day of that instant", () => {
    const istante = "2024-03-05T23:30:00Z";
    const d = new Date(istante);
    const atteso = `${String(d.getDate()).padStart(2, "0")}/${String(d.getMonth() + 1).padStart(2, "0")}/2024`;
    expect(formatoData(istante)).toBe(atteso);
  });
});

describe("testoGiorniLavorativi", () => {
  test.each([
    { nome: "Monday to Friday", m: 31, atteso: "Mon, Tue, Wed, Thu, Fri" },
    { nome: "the weekend", m: 96, atteso: "Sat, Sun" },
    { nome: "no day", m: 0, atteso: "none" },
    { nome: "every day", m: 127, atteso: "Mon, Tue, Wed, Thu, Fri, Sat, Sun" },
  ])("$nome", ({ m, atteso }) => {
    expect(testoGiorniLavorativi(m)).toBe(atteso);
  });
});
