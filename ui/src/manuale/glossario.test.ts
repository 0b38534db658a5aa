import { describe, expect, test } from "vitest";
import { GLOSSARIO_EVM, voceGlossario } from "./glossario";

describe("EVM glossary", () => {
  test("holds exactly the thirteen keys in the report's order, the optimistic EAC between EAC and VAC", () => {
    expect(Object.keys(GLOSSARIO_EVM)).toEqual([
      "BAC", "PV", "EV", "AC", "CV", "SV", "CPI", "SPI", "ETC", "EAC", "EAC ottimistica", "VAC", "TCPI",
    ]);
  });

  test("every entry has its five fields filled", () => {
    for (const voce of Object.values(GLOSSARIO_EVM)) {
      expect(Object.keys(voce)).toEqual(["nome", "significato", "lettura", "formula", "riferimento"]);
      for (const campo of Object.values(voce)) expect(campo.trim()).not.toBe("");
      expect(voce.riferimento).toMatch(/^§3\.\d$/);
    }
  });

  test.each([
    { nome: "ETC gives its formula", sigla: "ETC", formula: "(BAC − EV) ÷ CPI" },
    { nome: "the optimistic EAC is found by its key", sigla: "EAC ottimistica", formula: "AC + (BAC − EV)" },
    { nome: "ES is not in the glossary", sigla: "ES", formula: undefined },
    { nome: "a lower-case acronym is another key", sigla: "cpi", formula: undefined },
    { nome: "an inherited property name is no entry", sigla: "toString", formula: undefined },
  ])("$nome", ({ sigla, formula }) => {
    expect(voceGlossario(sigla)?.formula).toBe(formula);
  });
});
