import { describe, expect, test } from "vitest";
import { alberoFigli, confrontaCodiciWbs, confrontaTesti, visitaAlbero } from "./albero";

describe("alberoFigli and visitaAlbero", () => {
  test("children keep list order and unknown or empty parents hang from the root", () => {
    const figli = alberoFigli([
      { id: 1, uid: "A", padreUid: "" },
      { id: 2, uid: "B", padreUid: "A" },
      { id: 3, uid: "C", padreUid: "ZZ" },
      { id: 4, uid: "D", padreUid: "A" },
      { id: 5, uid: "E", padreUid: "B" },
      { id: 6, uid: "F", padreUid: null },
    ]);
    expect(figli.get(0)).toEqual([1, 3, 6]);
    expect(figli.get(1)).toEqual([2, 4]);
    expect(visitaAlbero(figli)).toEqual([
      { id: 1, padre: 0, livello: 0 },
      { id: 2, padre: 1, livello: 1 },
      { id: 5, padre: 2, livello: 2 },
      { id: 4, padre: 1, livello: 1 },
      { id: 3, padre: 0, livello: 0 },
      { id: 6, padre: 0, livello: 0 },
    ]);
  });

  test("a cycle ends the descent and still shows every task once", () => {
    const figli = alberoFigli([
      { id: 1, uid: "A", padreUid: "" },
      { id: 2, uid: "B", padreUid: "C" },
      { id: 3, uid: "C", padreUid: "B" },
    ]);
    const visita = visitaAlbero(figli);
    expect(visita.map((v) => v.id).sort()).toEqual([1, 2, 3]);
    expect(visita[0]).toEqual({ id: 1, padre: 0, livello: 0 });
  });

  test("a deep chain does not exhaust the stack", () => {
    const tasks = Array.from({ length: 20000 }, (_, i) => ({ id: i + 1, uid: `T${i + 1}`, padreUid: i ? `T${i}` : "" }));
    const visita = visitaAlbero(alberoFigli(tasks));
    expect(visita.at(-1)).toEqual({ id: 20000, padre: 19999, livello: 19999 });
  });
});

describe("confrontaCodiciWbs", () => {
  test.each([
    { nome: "equal", a: "1.2", b: "1.2", segno: 0 },
    { nome: "digit runs as numbers", a: "1.9", b: "1.10", segno: -1 },
    { nome: "first segment decides", a: "2", b: "10.1", segno: -1 },
    { nome: "a prefix comes first", a: "1.2", b: "1.2.1", segno: -1 },
    { nome: "a longer code after its prefix", a: "1.2.1", b: "1.2", segno: 1 },
    { nome: "null after any code", a: null, b: "9", segno: 1 },
    { nome: "any code before null", a: "9", b: null, segno: -1 },
    { nome: "two nulls", a: null, b: null, segno: 0 },
    { nome: "letters in segments", a: "A.2", b: "B.1", segno: -1 },
  ])("$nome", ({ a, b, segno }) => {
    expect(Math.sign(confrontaCodiciWbs(a, b))).toBe(segno);
  });

  test("sorts a list like a WBS", () => {
    const codici = ["1.10", "1.2.1", "2", "1.2", null, "1.9", "1"];
    expect([...codici].sort(confrontaCodiciWbs)).toEqual(["1", "1.2", "1.2.1", "1.9", "1.10", "2", null]);
  });
});

describe("confrontaTesti", () => {
  test.each([
    { nome: "equal", a: "x", b: "x", segno: 0 },
    { nome: "locale order", a: "alfa", b: "Beta", segno: -1 },
    { nome: "null last", a: null, b: "a", segno: 1 },
  ])("$nome", ({ a, b, segno }) => {
    expect(Math.sign(confrontaTesti(a, b))).toBe(segno);
  });
});
