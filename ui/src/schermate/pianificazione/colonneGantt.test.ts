import { describe, expect, test } from "vitest";
import { LARGHEZZE_PREDEFINITE, larghezzaTrascinata, larghezzeDaTesto } from "./colonneGantt";

describe("larghezzeDaTesto", () => {
  test.each([
    { nome: "nothing stored", testo: null, atteso: LARGHEZZE_PREDEFINITE },
    { nome: "not JSON", testo: "{larghe", atteso: LARGHEZZE_PREDEFINITE },
    { nome: "an array", testo: "[1,2]", atteso: LARGHEZZE_PREDEFINITE },
    { nome: "one column stored", testo: '{"nome":300}', atteso: { ...LARGHEZZE_PREDEFINITE, nome: 300 } },
    { nome: "an unreadable entry keeps its default", testo: '{"pct":"wide","wbs":-4,"fine":90}', atteso: { ...LARGHEZZE_PREDEFINITE, fine: 90 } },
  ])("$nome", ({ testo, atteso }) => {
    expect(larghezzeDaTesto(testo)).toEqual(atteso);
  });
});

describe("larghezzaTrascinata", () => {
  test.each([
    { nome: "wider", id: "nome" as const, dx: 40, atteso: 270 },
    { nome: "narrower", id: "nome" as const, dx: -80, atteso: 150 },
    { nome: "below the minimum stays at the minimum", id: "nome" as const, dx: -500, atteso: 120 },
  ])("$nome", ({ id, dx, atteso }) => {
    expect(larghezzaTrascinata(id, 230, dx)).toBe(atteso);
  });
});
