import { afterEach, describe, expect, test } from "vitest";
import { cleanup, render, screen, within } from "@testing-library/react";
import { riepilogoAnteprima, type Conflitto, type EsitoRipartenza, type RigaAnteprima } from "./modello";
import { haDaDireRipartenza, PannelloUltimaRipartenza } from "./PannelloUltimoPull";
import { notificaRipartenza, testiPresaDalHub, testoDomandaRipartenza, testoRipartenza } from "./testi";

afterEach(cleanup);

const budget: RigaAnteprima = {
  entity: "wbs",
  entityGlobalUid: "w1",
  eNuova: false,
  eliminata: false,
  campi: [{ campo: "bac", valorePrima: 8400, valoreDopo: 9000 }],
  inConflitto: false,
  etichetta: { codice: "1", nome: "Pila" },
};

const nome: Conflitto = {
  entity: "task",
  entityGlobalUid: "t1",
  etichetta: { codice: "1", nome: "Scavo c2" },
  tipo: { tipo: "campoDiverso", campo: "name", valoreMio: "Scavo c1", valoreLoro: "Scavo c2" },
};

const base: EsitoRipartenza = {
  copiaPrecedente: "/p.prima-della-ripartenza-20261216T085544Z.evmproj",
  revisione: 3,
  righeRiportate: 1,
};

describe("what the last re-join names", () => {
  test.each<{ nome: string; r: RigaAnteprima; atteso: string[] }>([
    {
      nome: "budget_left_out",
      r: budget,
      atteso: ["WBS 1 · Pila · Budget (BAC): now 9.000\u00a0€ — this copy had left it out"],
    },
    {
      nome: "two_fields",
      r: { ...budget, campi: [...budget.campi, { campo: "name", valorePrima: "Pila", valoreDopo: "Pila est" }] },
      atteso: [
        "WBS 1 · Pila · Budget (BAC): now 9.000\u00a0€ — this copy had left it out",
        "WBS 1 · Pila · Name: now Pila est — this copy had left it out",
      ],
    },
    {
      nome: "deleted_elsewhere",
      r: { ...budget, eliminata: true, campi: [] },
      atteso: ["WBS 1 · Pila: deleted on another copy — this copy had left it out"],
    },
    {
      nome: "made_elsewhere",
      r: { ...budget, eNuova: true },
      atteso: ["WBS 1 · Pila: made on another copy, now here too — this copy had left it out"],
    },
  ])("row left out: $nome", ({ r, atteso }) => expect(testiPresaDalHub(r)).toEqual(atteso));

  const riga = { entity: "task", entityGlobalUid: "t2", etichetta: { codice: "2", nome: "Base2 B" } };
  const scheda = {
    entity: "kanban_subtask",
    entityGlobalUid: "k1",
    etichetta: { nome: "Ferri B", task: "2", lavagna: "Squadra", colonna: "Da fare" },
  };
  test.each<{ nome: string; c: Conflitto; atteso: string }>([
    {
      // The hub may hold a newer value or an older one put back from a backup: only what it holds is said.
      nome: "field",
      c: nome,
      atteso:
        "Task 1 · Scavo c2 · Name: yours «Scavo c1», the hub now holds «Scavo c2» — your next pull preview asks which " +
        "to keep",
    },
    {
      nome: "deleted_here_changed_on_the_hub",
      c: { ...riga, tipo: { tipo: "eliminaVsModifica", latoElimina: "mio" } },
      atteso:
        "Task 2 · Base2 B: you deleted it, the hub holds it changed — your next pull preview asks whether to delete it",
    },
    {
      nome: "deleted_here_rows_added_under_it_on_the_hub",
      c: { ...riga, tipo: { tipo: "eliminaVsModifica", latoElimina: "mio", dipendenti: [scheda] } },
      atteso:
        "Task 2 · Base2 B: you deleted it, the hub holds rows added or changed under it: Card «Ferri B» · task 2 · " +
        "board «Squadra» · column «Da fare» — your next pull preview asks whether to delete it",
    },
    {
      nome: "changed_here_deleted_on_the_hub",
      c: { ...riga, tipo: { tipo: "eliminaVsModifica", latoElimina: "loro" } },
      atteso:
        "Task 2 · Base2 B: the hub no longer holds it, you changed it — your next pull preview asks whether to bring " +
        "it back",
    },
    {
      nome: "rows_added_here_under_a_row_deleted_on_the_hub",
      c: { ...riga, tipo: { tipo: "eliminaVsModifica", latoElimina: "loro", dipendenti: [scheda] } },
      atteso:
        "Task 2 · Base2 B: the hub no longer holds it, you added or changed under it: Card «Ferri B» · task 2 · board " +
        "«Squadra» · column «Da fare» — your next pull preview asks whether to bring it back",
    },
  ])("what a re-join left to ask: $nome", ({ c, atteso }) => expect(testoDomandaRipartenza(c)).toBe(atteso));

  test.each<{ nome: string; e: EsitoRipartenza; atteso: string }>([
    {
      nome: "question_and_row_left_out",
      e: { ...base, domande: [nome], preseDalHub: [budget] },
      atteso:
        "Re-joined from the hub file at revision 3 · 1 row carried over · 1 row left out of pulls taken from the hub · " +
        "1 question for your next pull — push to send your unpushed versions",
    },
    {
      nome: "nothing_carried_row_left_out",
      e: { ...base, righeRiportate: 0, preseDalHub: [budget, { ...budget, entityGlobalUid: "w2" }] },
      atteso:
        "Re-joined from the hub file at revision 3 · no rows of this copy to carry over · 2 rows left out of pulls " +
        "taken from the hub",
    },
  ])("notice $nome", ({ e, atteso }) => expect(notificaRipartenza(e)).toBe(atteso));

  test("the first line speaks of keys only when keys were settled", () => {
    expect(testoRipartenza({ ...base, preseDalHub: [budget] })).toBe(
      "Re-joined from the hub file at revision 3, carrying over 1 row of this copy's work that the hub file lacked.",
    );
    expect(testoRipartenza({ ...base, righeRiportate: 0, domande: [nome] })).toBe(
      "Re-joined from the hub file at revision 3, with this copy's work held back for the questions below.",
    );
    expect(testoRipartenza({ ...base, righeRiportate: 0 })).toBe(
      "Re-joined from the hub file at revision 3, with none of this copy's work carried over.",
    );
    // Its only carried row became a question: nothing waits to be pushed, and the line does not say it went over.
    expect(testoRipartenza({ ...base, daInviare: 0, domande: [nome] })).toBe(
      "Re-joined from the hub file at revision 3, with this copy's work held back for the questions below.",
    );
    expect(testoRipartenza({ ...base, daInviare: 0 })).toBe(
      "Re-joined from the hub file at revision 3, with nothing of this copy's work left to push: the hub file already " +
        "holds it.",
    );
  });

  test("the panel lists the questions and the rows left out, and shows for them alone", () => {
    const e: EsitoRipartenza = { ...base, domande: [nome], preseDalHub: [budget] };
    expect(haDaDireRipartenza(e)).toBe(true);
    expect(haDaDireRipartenza({ ...base, preseDalHub: [] })).toBe(false);
    render(<PannelloUltimaRipartenza esito={e} />);
    const sezione = screen.getByTestId("ultima-ripartenza");
    expect(within(sezione).getByTestId("prese-dal-hub").textContent).toBe(
      "WBS 1 · Pila · Budget (BAC): now 9.000\u00a0€ — this copy had left it out",
    );
    expect(within(sezione).getByTestId("domande-ripartenza").textContent).toContain(
      "yours «Scavo c1», the hub now holds «Scavo c2»",
    );
  });

  test("a preview with nothing new but the re-join's questions says so", () => {
    expect(riepilogoAnteprima({ pacchetti: 0, righe: [], conflitti: [nome] })).toBe(
      "Nothing new from the hub. The last re-join left the questions below for you: there your own work and the " +
        "hub's rows differ. Choose a side for each; nothing has been applied yet.",
    );
  });
});
