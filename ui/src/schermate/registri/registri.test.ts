import { describe, expect, test } from "vitest";
import { testoCsv } from "@/componenti";
import attesoPunch from "./attesi/punch-list.csv?raw";
import attesoPunchChiusi from "./attesi/punch-list-chiusi.csv?raw";
import attesoOpenPoint from "./attesi/open-points.csv?raw";
import { OPEN_POINT_PROVA, PUNCH_PROVA } from "./dati-prova";
import {
  INTESTAZIONI_CSV_OPEN_POINT,
  INTESTAZIONI_CSV_PUNCH,
  contaStati,
  eNumeroDecimale,
  filtraPerStato,
  neutralizzaCella,
  puoVerificare,
  righeCsvOpenPoint,
  righeCsvPunch,
  testoAggancio,
  testoOpzionale,
  valoreDaSalvare,
} from "./registri";

describe("CSV exports, byte for byte", () => {
  test.each([
    { nome: "the whole punch list", testo: () => testoCsv(INTESTAZIONI_CSV_PUNCH, righeCsvPunch(PUNCH_PROVA)), atteso: attesoPunch },
    {
      nome: "the punch list filtered on Closed",
      testo: () => testoCsv(INTESTAZIONI_CSV_PUNCH, righeCsvPunch(filtraPerStato(PUNCH_PROVA, "closed"))),
      atteso: attesoPunchChiusi,
    },
    {
      nome: "the open points",
      testo: () => testoCsv(INTESTAZIONI_CSV_OPEN_POINT, righeCsvOpenPoint(OPEN_POINT_PROVA)),
      atteso: attesoOpenPoint,
    },
  ])("$nome", ({ testo, atteso }) => {
    expect(atteso.startsWith("\uFEFF")).toBe(true);
    const scritto = new TextEncoder().encode(testo());
    expect(Buffer.from(scritto).equals(Buffer.from(new TextEncoder().encode(atteso)))).toBe(true);
    expect(testo()).toBe(atteso);
  });
});

describe("neutralizzaCella", () => {
  test.each([
    { nome: "equals", v: "=SUM(A1)", atteso: "'=SUM(A1)" },
    { nome: "plus", v: "+39 333", atteso: "'+39 333" },
    { nome: "minus", v: "-2 keys", atteso: "'-2 keys" },
    { nome: "at", v: "@admin", atteso: "'@admin" },
    { nome: "inside the text is harmless", v: "a=b+c-d@e", atteso: "a=b+c-d@e" },
    { nome: "a leading space is left alone", v: " =1", atteso: " =1" },
    { nome: "null is empty", v: null, atteso: "" },
    { nome: "empty", v: "", atteso: "" },
  ])("$nome", ({ v, atteso }) => {
    expect(neutralizzaCella(v)).toBe(atteso);
  });
});

describe("number fields", () => {
  test.each([
    { testo: "12.5", numero: true },
    { testo: "-3e2", numero: true },
    { testo: ".5", numero: true },
    { testo: "5.", numero: true },
    { testo: "+Infinity", numero: true },
    { testo: "nan", numero: true },
    { testo: "12,5", numero: false },
    { testo: " 7", numero: false },
    { testo: "1.000,5", numero: false },
    { testo: ".", numero: false },
    { testo: "1e", numero: false },
    { testo: "0x10", numero: false },
  ])("$testo is a number: $numero", ({ testo, numero }) => {
    expect(eNumeroDecimale(testo)).toBe(numero);
  });

  test.each([
    { nome: "a number is sent as typed", tipo: "number", testo: "-3e2", esito: { valore: "-3e2" } },
    { nome: "a typo is refused before sending", tipo: "number", testo: "12,5", esito: "errore" },
    { nome: "a blank number clears on purpose", tipo: "number", testo: "  ", esito: { valore: null } },
    { nome: "yes", tipo: "boolean", testo: "1", esito: { valore: "1" } },
    { nome: "no", tipo: "boolean", testo: "0", esito: { valore: "0" } },
    { nome: "a yes/no never set sends no", tipo: "boolean", testo: "", esito: { valore: "0" } },
    { nome: "text keeps its spaces", tipo: "text", testo: " sole ", esito: { valore: " sole " } },
    { nome: "blank markdown clears", tipo: "markdown", testo: "\n \n", esito: { valore: null } },
  ])("$nome", ({ tipo, testo, esito }) => {
    const r = valoreDaSalvare(tipo, testo);
    if (esito === "errore") expect("errore" in r).toBe(true);
    else expect(r).toEqual(esito);
  });
});

describe("registers", () => {
  test("the tiles count the whole register whatever the filter", () => {
    expect(contaStati(PUNCH_PROVA)).toEqual({ open: 1, inProgress: 1, closed: 1 });
    expect(filtraPerStato(PUNCH_PROVA, "verified").map((v) => v.id)).toEqual([3]);
    expect(filtraPerStato(PUNCH_PROVA, "").map((v) => v.id)).toEqual([6, 5, 4, 3]);
  });

  test.each([
    { ruoli: ["project_engineer"], puo: false },
    { ruoli: ["amministratore"], puo: false },
    { ruoli: ["supervisore"], puo: true },
    { ruoli: ["project_engineer", "coordinatore_piano"], puo: true },
    { ruoli: [], puo: false },
  ])("roles $ruoli may verify: $puo", ({ ruoli, puo }) => {
    expect(puoVerificare(ruoli)).toBe(puo);
  });

  test.each([
    { t: "  120 ", atteso: "120" },
    { t: "   ", atteso: null },
    { t: "", atteso: null },
  ])("optional text «$t»", ({ t, atteso }) => {
    expect(testoOpzionale(t)).toBe(atteso);
  });

  test.each([
    { n: 0, atteso: "No unlinked progress entry found for this date" },
    { n: 1, atteso: "Attached 1 progress entry" },
    { n: 3, atteso: "Attached 3 progress entries" },
  ])("attach toast for $n", ({ n, atteso }) => {
    expect(testoAggancio(n)).toBe(atteso);
  });
});
