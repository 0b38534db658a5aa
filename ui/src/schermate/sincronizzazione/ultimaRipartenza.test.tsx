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

  test("a field the hub changed after this copy's edit", () => {
    expect(testoDomandaRipartenza(nome)).toBe(
      "Task 1 · Scavo c2 · Name: yours «Scavo c1», the hub's «Scavo c2» — the hub changed it after your edit; your " +
        "next pull preview asks which to keep",
    );
  });

  test.each<{ nome: string; e: EsitoRipartenza; atteso: string }>([
    {
      nome: "question_and_row_left_out",
      e: { ...base, domande: [nome], preseDalHub: [budget] },
      atteso:
        "Re-joined from the hub file at revision 3 · 1 row carried over · 1 row left out of pulls taken from the hub · " +
        "1 field the hub changed after your edit: pull to choose — push to send your unpushed versions",
    },
    {
      nome: "nothing_carried_row_left_out",
      e: { ...base, righeRiportate: 0, preseDalHub: [budget, { ...budget, entityGlobalUid: "w2" }] },
      atteso:
        "Re-joined from the hub file at revision 3 · no unpushed rows to carry over · 2 rows left out of pulls taken " +
        "from the hub",
    },
  ])("notice $nome", ({ e, atteso }) => expect(notificaRipartenza(e)).toBe(atteso));

  test("the first line speaks of keys only when keys were settled", () => {
    expect(testoRipartenza({ ...base, preseDalHub: [budget] })).toBe(
      "Re-joined from the hub file at revision 3, with 1 row of this copy's unpushed work.",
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
      "yours «Scavo c1», the hub's «Scavo c2»",
    );
  });

  test("a preview with nothing new but the re-join's fields says so", () => {
    expect(riepilogoAnteprima({ pacchetti: 0, righe: [], conflitti: [nome] })).toBe(
      "Nothing new from the hub. The last re-join left the fields below for you: another copy changed them on the " +
        "hub after your edit. Choose a side for each; nothing has been applied yet.",
    );
  });
});
