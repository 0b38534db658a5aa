// What the screens send and say in their small decisions: delete questions, rate cells, the new-task input, the
// Gantt's committed values and tooltip figure, the default calendar, the holiday list.
import { describe, expect, test } from "vitest";
import { valoreConfermato } from "./CellaModificabileGantt";
import { inputNuovoTask } from "./FormNuovoTask";
import { quotaPercento } from "./RigaTabellaWbs";
import { aggiungiFestivo } from "./SchermataCalendari";
import { calendarioPredefinito } from "./SchermataGantt";
import { domandaEliminazioneWbs } from "./SchermataWbs";
import { domandaEliminazioneTask } from "./SchedaTask";
import { modificaTariffa } from "./SchedaRisorse";
import { pianificatoAlloStato } from "./SuggerimentoBarra";

describe("delete questions", () => {
  test("a task names its UID and quoted name", () => {
    expect(domandaEliminazioneTask({ uid: "12", nome: "Getto solaio" })).toBe(
      'Delete task 12 "Getto solaio"? Its dependencies, assignments and progress entries are removed too.',
    );
  });
  test.each([
    { nome: "a node with sub-nodes", sotto: 2, atteso: 'Delete WBS node 1.2 "Strutture" and its 2 sub-node(s)? Linked tasks are kept but detached from the WBS.' },
    { nome: "a leaf", sotto: 0, atteso: 'Delete WBS node 1.2 "Strutture"? Linked tasks are kept but detached from the WBS.' },
  ])("$nome", ({ sotto, atteso }) => {
    expect(domandaEliminazioneWbs({ id: 1, codice: "1.2", nome: "Strutture", genitore: "1", task: 0, budget: null }, sotto)).toBe(atteso);
  });
});

describe("rate cells", () => {
  test.each([
    { nome: "rate with a comma", colonna: "tariffa", testo: "45,5", atteso: { comando: "imposta_tariffa", argomenti: { id: 3, tariffa: 45.5 } } },
    { nome: "real cost cleared", colonna: "costoOrarioReale", testo: "", atteso: { comando: "imposta_costo_reale", argomenti: { id: 3, costo: null } } },
    { nome: "a negative rate goes to the core, which refuses it", colonna: "tariffa", testo: "-1", atteso: { comando: "imposta_tariffa", argomenti: { id: 3, tariffa: -1 } } },
  ])("$nome", ({ colonna, testo, atteso }) => {
    expect(modificaTariffa(3, colonna, testo)).toMatchObject(atteso);
  });
  test.each([
    { nome: "text in a rate cell sends nothing", colonna: "tariffa", testo: "tanto", atteso: null },
    { nome: "a read-only column is not handled", colonna: "nome", testo: "Gru", atteso: undefined },
  ])("$nome", ({ colonna, testo, atteso }) => {
    expect(modificaTariffa(3, colonna, testo)).toBe(atteso);
  });
});

test("the new-task form sends empty fields as null and the duration as a number", () => {
  expect(inputNuovoTask({ nome: "Scavo", wbs: "", inizio: "2025-03-03", fine: "", durata: "2.5", milestone: false })).toEqual({
    nome: "Scavo",
    codiceWbs: null,
    inizio: "2025-03-03",
    fine: null,
    durataGiorni: 2.5,
    milestone: false,
  });
});

describe("Gantt cells and tooltip", () => {
  test.each([
    { nome: "a date in another spelling", testo: "7.3.2025", data: true, atteso: "2025-03-07" },
    { nome: "a date that is not one is sent trimmed", testo: " 31/02/2025 ", data: true, atteso: "31/02/2025" },
    { nome: "predecessors trimmed", testo: " 3, 5SS ", data: false, atteso: "3, 5SS" },
  ])("committed value: $nome", ({ testo, data, atteso }) => {
    expect(valoreConfermato(testo, data)).toBe(atteso);
  });

  test.each([
    { nome: "halfway", inizio: "2025-03-01", fine: "2025-03-11", stato: "2025-03-06", atteso: 50 },
    { nome: "no status date", inizio: "2025-03-01", fine: "2025-03-11", stato: null, atteso: null },
    { nome: "no finish", inizio: "2025-03-01", fine: null, stato: "2025-03-06", atteso: null },
  ])("planned share at the status date: $nome", ({ inizio, fine, stato, atteso }) => {
    const v = pianificatoAlloStato(inizio, fine, stato);
    if (atteso === null) expect(v).toBeNull();
    else expect(v).toBeCloseTo(atteso);
  });
});

describe("small choices", () => {
  const cal = (id: number, predefinito: boolean) => ({ id, nome: `C${id}`, predefinito, maschera: 31, festivi: [] });
  test.each([
    { nome: "the flagged one", lista: [cal(1, false), cal(2, true)], atteso: 2 },
    { nome: "else the first", lista: [cal(1, false), cal(2, false)], atteso: 1 },
    { nome: "none listed", lista: [], atteso: undefined },
  ])("default calendar: $nome", ({ lista, atteso }) => {
    expect(calendarioPredefinito(lista)?.id).toBe(atteso);
  });

  test("a holiday is added once and the list stays sorted", () => {
    expect(aggiungiFestivo(["2025-12-25"], "2025-01-06")).toEqual(["2025-01-06", "2025-12-25"]);
    expect(aggiungiFestivo(["2025-12-25"], "2025-12-25")).toEqual(["2025-12-25"]);
  });

  test.each([
    { nome: "share of the budget", parte: 250, bac: 1000, atteso: "25,00%" },
    { nome: "no budget", parte: 250, bac: 0, atteso: "—" },
  ])("WBS % plan: $nome", ({ parte, bac, atteso }) => {
    expect(quotaPercento(parte, bac)).toBe(atteso);
  });
});
