import { describe, expect, test } from "vitest";
import { confrontaCodiciWbs } from "@/componenti/albero";
import {
  appiattisciAlbero,
  confrontaDateInizio,
  figliPerPadre,
  ordinaOgniLivello,
  RADICE_ALBERO,
  spostaTraFratelli,
  trascinaSu,
  uidCheCambiano,
} from "./riordino";

// A summary (UID 3) whose children carry lower UIDs, a plain task and a task whose parent is not listed.
const tasks = [
  { id: 1, uid: "1", padreUid: "3", wbs: "1.10", inizio: "2025-03-10" },
  { id: 2, uid: "2", padreUid: "3", wbs: "1.2", inizio: null },
  { id: 3, uid: "3", padreUid: null, wbs: "1", inizio: "2025-03-01" },
  { id: 4, uid: "4", padreUid: "99", wbs: null, inizio: "2025-02-01" },
];
const uid = new Map(tasks.map((t) => [t.id, t.uid]));
const ordine = (f: ReturnType<typeof figliPerPadre>) => appiattisciAlbero(f).map((v) => v.id);

describe("the reorder tree", () => {
  test("children follow their summary, so UIDs change before any move", () => {
    const piatto = appiattisciAlbero(figliPerPadre(tasks));
    expect(piatto).toEqual([
      { id: 3, padre: 0, livello: 0 },
      { id: 1, padre: 3, livello: 1 },
      { id: 2, padre: 3, livello: 1 },
      { id: 4, padre: 0, livello: 0 },
    ]);
    expect(uidCheCambiano(piatto, uid)).toBe(3);
  });

  test("a cycle of parent links leaves its tasks out", () => {
    const ciclo = [
      { id: 1, uid: "1", padreUid: null },
      { id: 2, uid: "2", padreUid: "3" },
      { id: 3, uid: "3", padreUid: "2" },
    ];
    expect(ordine(figliPerPadre(ciclo))).toEqual([1]);
  });

  test.each([
    { nome: "down within the summary", id: 1, padre: 3, verso: 1 as const, atteso: [3, 2, 1, 4] },
    { nome: "up beyond the first sibling", id: 3, padre: RADICE_ALBERO, verso: -1 as const, atteso: [3, 1, 2, 4] },
    { nome: "a summary moves with its subtree", id: 4, padre: RADICE_ALBERO, verso: -1 as const, atteso: [4, 3, 1, 2] },
  ])("arrows: $nome", ({ id, padre, verso, atteso }) => {
    expect(ordine(spostaTraFratelli(figliPerPadre(tasks), padre, id, verso))).toEqual(atteso);
  });

  test("dragging onto a sibling takes its place; onto another parent's task changes nothing", () => {
    const figli = figliPerPadre(tasks);
    const padreDi = new Map(appiattisciAlbero(figli).map((v) => [v.id, v.padre]));
    expect(ordine(trascinaSu(figli, padreDi, 2, 1)!)).toEqual([3, 2, 1, 4]);
    expect(trascinaSu(figli, padreDi, 2, 4)).toBeNull();
  });

  test.each([
    {
      nome: "by WBS: 1.2 before 1.10, no WBS last",
      confronta: (a: number, b: number) => confrontaCodiciWbs(tasks[a - 1].wbs, tasks[b - 1].wbs),
      atteso: [3, 2, 1, 4],
    },
    {
      nome: "by planned start, no start last",
      confronta: (a: number, b: number) => confrontaDateInizio(tasks[a - 1].inizio, tasks[b - 1].inizio),
      atteso: [4, 3, 1, 2],
    },
  ])("sorting every level $nome", ({ confronta, atteso }) => {
    expect(ordine(ordinaOgniLivello(figliPerPadre(tasks), confronta))).toEqual(atteso);
  });

  test("UIDs already in place count no change", () => {
    const piatti = [
      { id: 10, uid: "1", padreUid: null },
      { id: 11, uid: "01", padreUid: null },
    ];
    const u = new Map(piatti.map((t) => [t.id, t.uid]));
    expect(uidCheCambiano(appiattisciAlbero(figliPerPadre(piatti)), u)).toBe(1);
  });
});
