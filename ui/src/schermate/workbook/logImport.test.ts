import { expect, test } from "vitest";
import { neutralizzaCella, testoLogImport } from "./logImport";

test("the log: BOM, unquoted header, quoted values with doubled quotes, a final line feed", () => {
  const t = testoLogImport([
    { gravita: "info", foglio: "_meta", cella: "", codice: "XL_NO_META", messaggio: 'Foglio "_meta" assente', suggerimento: "Esporta" },
  ]);
  expect(t).toBe('\uFEFFSeverity,Sheet,Cell,Code,Message,Suggestion\n"info","_meta","","XL_NO_META","Foglio ""_meta"" assente","Esporta"\n');
});

test.each([
  { nome: "equals", v: "=HYPERLINK(\"x\")", atteso: "'=HYPERLINK(\"x\")" },
  { nome: "plus", v: "+1", atteso: "'+1" },
  { nome: "minus", v: "-2+3", atteso: "'-2+3" },
  { nome: "at", v: "@SUM(A1)", atteso: "'@SUM(A1)" },
  { nome: "plain text", v: "Attività A1: O > M", atteso: "Attività A1: O > M" },
  { nome: "empty", v: "", atteso: "" },
])("a cell that a spreadsheet would run is neutralised: $nome", ({ v, atteso }) => {
  expect(neutralizzaCella(v)).toBe(atteso);
});

test("a message taken from the workbook cannot become a formula in the log", () => {
  const t = testoLogImport([
    { gravita: "avviso", foglio: "WBS e Stima Costi", cella: "F4", codice: "XL_WBS_ORDER", messaggio: "=cmd|' /C calc'!A0", suggerimento: "x" },
  ]);
  expect(t.split("\n")[1]).toBe('"avviso","WBS e Stima Costi","F4","XL_WBS_ORDER","\'=cmd|\' /C calc\'!A0","x"');
});
