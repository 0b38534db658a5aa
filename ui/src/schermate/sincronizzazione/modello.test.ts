import { describe, expect, test } from "vitest";
import {
  argomentiApplica,
  chiaveConflitto,
  promemoriaNonSalvate,
  riepilogoAnteprima,
  sceltaCompleta,
  valoreVisibile,
  type AnteprimaPull,
  type Lato,
} from "./modello";

const anteprima: AnteprimaPull = {
  pacchetti: 1,
  righe: [
    { entity: "task", entityGlobalUid: "g1", eNuova: false, eliminata: false, campi: [], inConflitto: true },
    { entity: "wbs", entityGlobalUid: "g2", eNuova: true, eliminata: false, campi: [], inConflitto: false },
  ],
  conflitti: [
    { entity: "task", entityGlobalUid: "g1", tipo: { tipo: "campoDiverso", campo: "name", valoreMio: "a", valoreLoro: "b" } },
    { entity: "task", entityGlobalUid: "g1", tipo: { tipo: "campoDiverso", campo: "duration", valoreMio: 1, valoreLoro: 2 } },
  ],
};

describe("sync screen model", () => {
  test.each([
    { nome: "null", v: null, atteso: "—" },
    { nome: "missing", v: undefined, atteso: "—" },
    { nome: "true", v: true, atteso: "yes" },
    { nome: "false", v: false, atteso: "no" },
    { nome: "object", v: { a: 1 }, atteso: '{"a":1}' },
    { nome: "number", v: 2.5, atteso: "2.5" },
  ])("value display $nome", ({ v, atteso }) => expect(valoreVisibile(v)).toBe(atteso));

  test("each field conflict is chosen independently; an excluded row needs no side", () => {
    const scelte = new Map<string, Lato>([[chiaveConflitto(anteprima.conflitti[0]!), "mio"]]);
    expect(sceltaCompleta(anteprima, new Set(), scelte)).toBe(false);
    scelte.set(chiaveConflitto(anteprima.conflitti[1]!), "loro");
    expect(sceltaCompleta(anteprima, new Set(), scelte)).toBe(true);
    expect(sceltaCompleta(anteprima, new Set(["task:g1"]), new Map())).toBe(true);
    expect(argomentiApplica(anteprima, new Set(), scelte)).toEqual({
      risoluzioni: [
        { entity: "task", entityGlobalUid: "g1", campo: "name", lato: "mio" },
        { entity: "task", entityGlobalUid: "g1", campo: "duration", lato: "loro" },
      ],
      escludi: [],
    });
    expect(argomentiApplica(anteprima, new Set(["task:g1"]), scelte)).toEqual({
      risoluzioni: [],
      escludi: [{ entity: "task", entityGlobalUid: "g1" }],
    });
  });

  test("singular and plural forms", () => {
    const una = { ...anteprima, righe: [anteprima.righe[0]!], conflitti: [] };
    expect(riepilogoAnteprima(una)).toBe(
      "1 entity would change from 1 package. Nothing has been applied yet. Every row is accepted by default — uncheck the ones you don't want yet.",
    );
    expect(riepilogoAnteprima(anteprima)).toContain("2 entities would change from 1 package.");
    expect(riepilogoAnteprima(anteprima)).toContain(" Conflicts (highlighted) also need a side chosen, unless excluded.");
    expect(promemoriaNonSalvate(1)).toMatch(/^1 change not saved/);
    expect(promemoriaNonSalvate(2)).toMatch(/^2 changes not saved/);
  });
});
