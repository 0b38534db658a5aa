import { describe, expect, test } from "vitest";
import { confrontaCampi, etichettaSalva, leggiLato, testoModifiche, testoValore, titoloSalvataggio } from "./confronto";

describe("reading a side", () => {
  test.each([
    { nome: "null", testo: null, atteso: {} },
    { nome: "empty", testo: "", atteso: {} },
    { nome: "not JSON", testo: "{\"id\":", atteso: {} },
    { nome: "an array", testo: "[1,2]", atteso: {} },
    { nome: "a string", testo: "\"x\"", atteso: {} },
    { nome: "an object", testo: "{\"predecessori\":\"1, 2FS\"}", atteso: { predecessori: "1, 2FS" } },
  ])("$nome", ({ testo, atteso }) => {
    expect(leggiLato(testo)).toEqual(atteso);
  });
});

describe("showing a value", () => {
  test.each([
    { nome: "missing", v: undefined, atteso: "—" },
    { nome: "null", v: null, atteso: "—" },
    { nome: "true", v: true, atteso: "yes" },
    { nome: "false", v: false, atteso: "no" },
    { nome: "a large number without grouping", v: 1234567.5, atteso: "1234567.5" },
    { nome: "a small number without exponent", v: 0.0000001, atteso: "0.0000001" },
    { nome: "text as it is", v: "Getto 1.2", atteso: "Getto 1.2" },
  ])("$nome", ({ v, atteso }) => {
    expect(testoValore(v)).toBe(atteso);
  });
});

describe("field comparison", () => {
  test("a creation shows every field with a dash before, changed", () => {
    expect(confrontaCampi(null, '{"name":"A","id":3}')).toEqual([
      { campo: "id", prima: "—", dopo: "3", invariato: false },
      { campo: "name", prima: "—", dopo: "A", invariato: false },
    ]);
  });

  test("a deletion shows every field with a dash after", () => {
    expect(confrontaCampi('{"id":3}', null)).toEqual([{ campo: "id", prima: "3", dopo: "—", invariato: false }]);
  });

  test("names in character-code order, unchanged and changed fields apart", () => {
    const r = confrontaCampi('{"b":1,"Z":null,"a":true,"c":"x"}', '{"b":1,"a":false,"c":"x","_":null}');
    expect(r.map((x) => x.campo)).toEqual(["Z", "_", "a", "b", "c"]);
    expect(r.map((x) => [x.prima, x.dopo, x.invariato])).toEqual([
      ["—", "—", false], // null on one side, missing on the other: changed
      ["—", "—", false],
      ["yes", "no", false],
      ["1", "1", true],
      ["x", "x", true],
    ]);
  });

  test("a predecessor commit shows its single field; sides that hold no object show nothing", () => {
    expect(confrontaCampi('{"predecessori":""}', '{"predecessori":"1"}')).toEqual([
      { campo: "predecessori", prima: "", dopo: "1", invariato: false },
    ]);
    expect(confrontaCampi("null", "[1]")).toEqual([]);
  });
});

describe("texts of the save", () => {
  test.each([
    { n: null, atteso: "Save version" },
    { n: 0, atteso: "Save version" },
    { n: 12, atteso: "Save version (12)" },
  ])("button with $n pending", ({ n, atteso }) => {
    expect(etichettaSalva(n)).toBe(atteso);
  });

  test.each([
    { n: 0, atteso: "Nothing to save" },
    { n: 1, atteso: "Version saved — 1 change" },
    { n: 3, atteso: "Version saved — 3 changes" },
  ])("notice after saving $n", ({ n, atteso }) => {
    expect(titoloSalvataggio({ entitaVersionate: n, entitaSenzaModificheNette: 2 })).toBe(atteso);
  });

  test.each([
    { n: null, atteso: "Saved" },
    { n: 0, atteso: "Saved" },
    { n: 1, atteso: "1 unsaved change" },
    { n: 7, atteso: "7 unsaved changes" },
  ])("status bar with $n", ({ n, atteso }) => {
    expect(testoModifiche(n)).toBe(atteso);
  });
});
