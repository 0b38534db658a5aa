import { describe, expect, test } from "vitest";
import { evmIndices } from "@orvana/engine";
import {
  appiattisciAlberoWbs,
  codicePadre,
  confrontaCodiciNumerici,
  contaSottonodi,
  costruisciAlberoWbs,
  espansiPredefiniti,
  lucePeggiore,
  righeWbsMostrate,
  type IndiciNodo,
} from "./alberoWbs";
import type { RigaWbs } from "./tipi";
import { SOGLIE_SEMAFORO } from "@/schermate/analisi";

const nodo = (codice: string, genitore: string | null = codicePadre(codice)): RigaWbs => ({
  id: codice.length,
  codice,
  nome: `Node ${codice}`,
  genitore,
  task: 0,
  budget: null,
});

// As the core lists them: text order.
const nodi = ["1", "1.10", "1.2", "1.2.1", "2"].map((c) => nodo(c));

describe("confrontaCodiciNumerici", () => {
  test.each([
    { nome: "1.2 before 1.10", a: "1.2", b: "1.10", segno: -1 },
    { nome: "parent before child", a: "1", b: "1.1", segno: -1 },
    { nome: "1 and 1.0 are equal", a: "1", b: "1.0", segno: 0 },
    { nome: "a letter ends the walk", a: "A.2", b: "A.10", segno: 0 },
    { nome: "2 after 1.10", a: "2", b: "1.10", segno: 1 },
  ])("$nome", ({ a, b, segno }) => {
    expect(Math.sign(confrontaCodiciNumerici(a, b))).toBe(segno);
  });
});

describe("the WBS tree", () => {
  test("codes in text order come out in numeric order, the whole tree expanded at start", () => {
    const righe = appiattisciAlberoWbs(costruisciAlberoWbs(nodi), espansiPredefiniti(nodi));
    expect(righe.map((r) => [r.nodo.codice, r.profondita, r.haFigli])).toEqual([
      ["1", 0, true],
      ["1.2", 1, true],
      ["1.2.1", 2, false],
      ["1.10", 1, false],
      ["2", 0, false],
    ]);
  });

  test("a node whose parent is not visible is a root", () => {
    const inPerimetro = nodi.filter((n) => n.codice.startsWith("1.2"));
    expect(costruisciAlberoWbs(inPerimetro).map((a) => a.nodo.codice)).toEqual(["1.2"]);
  });

  test("a collapsed node hides its subtree", () => {
    const righe = appiattisciAlberoWbs(costruisciAlberoWbs(nodi), new Set(["1"]));
    expect(righe.map((r) => r.nodo.codice)).toEqual(["1", "1.2", "1.10", "2"]);
  });

  const indice = (ev: number, pv: number, ac: number): IndiciNodo => {
    const input = { bac: 1000, pv, ev, ac };
    return { input, output: evmIndices(input, SOGLIE_SEMAFORO) };
  };
  const indici = new Map([
    ["1", indice(500, 500, 500)],
    ["1.2", indice(300, 500, 600)],
    ["1.10", indice(100, 100, 100)],
    ["2", indice(400, 400, 300)],
  ]);
  const tutti = espansiPredefiniti(nodi);
  const albero = costruisciAlberoWbs(nodi);

  test.each([
    { nome: "max level 1 shows the roots", opzioni: { livelloMassimo: 1, soloFuoriSoglia: false, perScostamento: false }, atteso: ["1", "2"] },
    { nome: "off-threshold keeps red or yellow rows and rows without figures", opzioni: { livelloMassimo: null, soloFuoriSoglia: true, perScostamento: false }, atteso: ["1.2", "1.2.1"] },
    { nome: "by deviation: flat, largest |CV| first, ties in list order, level ignored", opzioni: { livelloMassimo: 2, soloFuoriSoglia: false, perScostamento: true }, atteso: ["1.2", "2", "1", "1.10", "1.2.1"] },
  ])("$nome", ({ opzioni, atteso }) => {
    expect(righeWbsMostrate(albero, nodi, tutti, indici, opzioni).map((r) => r.nodo.codice)).toEqual(atteso);
  });

  test("without figures every row is kept by the off-threshold filter", () => {
    const righe = righeWbsMostrate(albero, nodi, tutti, new Map(), { livelloMassimo: null, soloFuoriSoglia: true, perScostamento: false });
    expect(righe).toHaveLength(5);
  });
});

describe("small helpers", () => {
  test.each([
    { nome: "red beats yellow", a: "giallo" as const, b: "rosso" as const, atteso: "rosso" },
    { nome: "n/a beats green", a: "verde" as const, b: "nd" as const, atteso: "nd" },
    { nome: "yellow beats n/a", a: "nd" as const, b: "giallo" as const, atteso: "giallo" },
  ])("worse light: $nome", ({ a, b, atteso }) => {
    expect(lucePeggiore(a, b)).toBe(atteso);
  });

  test("sub-nodes are counted by code prefix and point", () => {
    expect(contaSottonodi("1", nodi)).toBe(3);
    expect(contaSottonodi("1.2", [...nodi, nodo("1.20")])).toBe(1);
  });
});
