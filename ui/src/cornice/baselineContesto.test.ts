import { describe, expect, test } from "vitest";
import { baselineMostrata, type RigaBaseline } from "./baselineContesto";

const b = (id: number, nome: string, tipo: string, archiviata = false): RigaBaseline => ({ id, nome, tipo, bloccata: true, archiviata });
const IMPORTATA = b(1, "Startup", "startup");
const W1 = b(2, "Budget baseline W1", "startup");
const STIMA = b(3, "Stima di luglio", "stima");

describe("the baseline the context bar names", () => {
  test.each([
    { nome: "none chosen: the imported startup baseline", elenco: [IMPORTATA], scelta: null, atteso: { id: null, nome: "Startup" } },
    { nome: "none chosen: the newest startup baseline by its name", elenco: [IMPORTATA, W1, STIMA], scelta: null, atteso: { id: null, nome: "Budget baseline W1" } },
    { nome: "none chosen, the imported one archived: the next startup baseline", elenco: [{ ...IMPORTATA, archiviata: true }, W1], scelta: null, atteso: { id: null, nome: "Budget baseline W1" } },
    { nome: "none chosen, every startup baseline archived: none", elenco: [{ ...IMPORTATA, archiviata: true }, STIMA], scelta: null, atteso: { id: null, nome: "—" } },
    { nome: "no baseline at all: none", elenco: [], scelta: null, atteso: { id: null, nome: "—" } },
    { nome: "a chosen baseline keeps its choice", elenco: [IMPORTATA, STIMA], scelta: 3, atteso: { id: 3, nome: "Stima di luglio" } },
    { nome: "a chosen baseline archived is let go", elenco: [IMPORTATA, { ...STIMA, archiviata: true }], scelta: 3, atteso: { id: null, nome: "Startup" } },
    { nome: "a chosen baseline no longer in the project is let go", elenco: [IMPORTATA], scelta: 9, atteso: { id: null, nome: "Startup" } },
  ])("$nome", ({ elenco, scelta, atteso }) => {
    expect(baselineMostrata(elenco, scelta)).toEqual(atteso);
  });
});
