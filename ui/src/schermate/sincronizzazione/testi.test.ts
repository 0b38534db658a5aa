import { describe, expect, test } from "vitest";
import { formatoData } from "@/formati";
import type { Conflitto, EsitoPull, EsitoPush, EsitoRipartenza, RigaRimossa, RigaUnita, Rinumerazione } from "./modello";
import {
  motivoNonEscludibile,
  notificaPull,
  notificaPush,
  notificaRipartenza,
  spiegazioneEliminaVsModifica,
  testoChiaveNaturale,
  testoEliminaVsModifica,
  testoRimozione,
  testoRinumerazione,
  testoRipartenza,
  testoUnione,
} from "./testi";

const card = {
  entity: "kanban_subtask",
  entityGlobalUid: "c1",
  etichetta: { nome: "Casseri", lavagna: "Cantiere", colonna: "Da fare" },
};
const punch = { entity: "punch_item", entityGlobalUid: "p1", etichetta: { nome: "Fondo irregolare" } };

describe("deletion against changes under the deleted row", () => {
  test.each([
    { nome: "deleted_here_plain", lato: "mio" as const, dipendenti: [], atteso: "You deleted this, they modified it" },
    { nome: "deleted_there_plain", lato: "loro" as const, dipendenti: undefined, atteso: "They deleted this, you modified it" },
    {
      nome: "deleted_here_with_rows_added_elsewhere",
      lato: "mio" as const,
      dipendenti: [card, punch],
      atteso:
        "You deleted this; on another copy they added or changed under it: " +
        "Card «Casseri» · board «Cantiere» · column «Da fare», Punch item «Fondo irregolare»",
    },
    {
      nome: "deleted_there_with_rows_added_here",
      lato: "loro" as const,
      dipendenti: [punch],
      atteso: "They deleted this on another copy; here you added or changed under it: Punch item «Fondo irregolare»",
    },
  ])("$nome", ({ lato, dipendenti, atteso }) => {
    expect(testoEliminaVsModifica({ tipo: "eliminaVsModifica", latoElimina: lato, dipendenti })).toBe(atteso);
  });

  test("the explanation says what each side does to the rows under it", () => {
    expect(spiegazioneEliminaVsModifica({ tipo: "eliminaVsModifica", latoElimina: "mio" })).toMatch(
      /^Keep mine: the deletion stands.*Keep theirs: the row comes back, with what is under it\.$/,
    );
    expect(spiegazioneEliminaVsModifica({ tipo: "eliminaVsModifica", latoElimina: "loro" })).toMatch(
      /^Keep mine: the row stays.*sent back to the other copies\. Keep theirs: the deletion is accepted/,
    );
  });

  // A question of the last re-join starts from the hub's side: the hub's row here, or no row at all.
  test.each<{ lato: "mio" | "loro"; atteso: string }>([
    {
      lato: "mio",
      atteso:
        "Keep mine: the row is deleted here and on the other copies, with the rows under it. Keep theirs: the row " +
        "stays as the hub holds it.",
    },
    {
      lato: "loro",
      atteso:
        "Keep mine: the row comes back as this copy had it, with what this copy had under it, and goes to the other " +
        "copies. Keep theirs: the deletion stands.",
    },
  ])("the explanation of a re-join's question, deleted by $lato", ({ lato, atteso }) =>
    expect(spiegazioneEliminaVsModifica({ tipo: "eliminaVsModifica", latoElimina: lato }, true)).toBe(atteso),
  );
});

describe("same key made on both copies", () => {
  const conflitto = (etichettaLocale: Conflitto["etichetta"]): Conflitto & { tipo: { tipo: "chiaveNaturale" } } => ({
    entity: "task",
    entityGlobalUid: "loro",
    etichetta: { codice: "4", nome: "Varo B" },
    tipo: { tipo: "chiaveNaturale", campi: ["uid_source"], globalUidLocale: "mio", etichettaLocale },
  });
  test.each([
    {
      nome: "same_label",
      etichettaLocale: { codice: "4", nome: "Varo B" },
      atteso: "Both copies made Task 4 · Varo B: keep mine (theirs is removed everywhere) or keep theirs (mine is removed)",
    },
    {
      nome: "different_names",
      etichettaLocale: { codice: "4", nome: "Varo C" },
      atteso:
        "Both copies made the same UID: Task 4 · Varo C here, Task 4 · Varo B there: keep mine (theirs is " +
        "removed everywhere) or keep theirs (mine is removed)",
    },
  ])("$nome", ({ etichettaLocale, atteso }) => {
    expect(testoChiaveNaturale(conflitto(etichettaLocale))).toBe(atteso);
  });
});

test.each([
  { nome: "key_clash", entity: "daily_report", chiaveNaturale: true, atteso: "a row of this copy holds the same key" },
  { nome: "task", entity: "task", chiaveNaturale: false, atteso: "task UIDs have to stay the same" },
  { nome: "column", entity: "kanban_column", chiaveNaturale: false, atteso: "column positions have to stay the same" },
  { nome: "WBS node", entity: "wbs", chiaveNaturale: false, atteso: "WBS codes have to stay the same" },
  { nome: "user_made_twice", entity: "user_profile", chiaveNaturale: false, atteso: "a user id made on two copies becomes one user" },
  { nome: "needed_row", entity: "kanban_board", chiaveNaturale: false, atteso: "another incoming row that cannot be left out needs it" },
])("why a row cannot be left out: $nome", ({ entity, chiaveNaturale, atteso }) => {
  const riga = { entity, entityGlobalUid: "g", eNuova: true, eliminata: false, campi: [], inConflitto: false, escludibile: false };
  const conflitti: Conflitto[] = chiaveNaturale
    ? [{ entity, entityGlobalUid: "g", tipo: { tipo: "chiaveNaturale", campi: ["report_date"], globalUidLocale: "l" } }]
    : [];
  const motivo = motivoNonEscludibile(riga, conflitti);
  expect(motivo.startsWith("This row cannot be left out: ")).toBe(true);
  expect(motivo).toContain(atteso);
});

describe("what the last pull did to this copy's rows", () => {
  test.each<{ nome: string; r: Rinumerazione; atteso: string }>([
    {
      nome: "task",
      r: { entity: "task", entityGlobalUid: "t", campo: "uid_source", valorePrima: "4", valoreDopo: "5", etichetta: { codice: "5", nome: "Varo C" } },
      atteso: "Renumbered: your task 4 «Varo C» is now task 5",
    },
    {
      nome: "wbs",
      r: { entity: "wbs", entityGlobalUid: "w", campo: "code", valorePrima: "1.3", valoreDopo: "1.4", etichetta: { nome: "Impianti" } },
      atteso: "Renumbered: your WBS 1.3 «Impianti» is now WBS 1.4",
    },
    {
      nome: "column",
      r: {
        entity: "kanban_column",
        entityGlobalUid: "k",
        campo: "position",
        valorePrima: 2,
        valoreDopo: 3,
        etichetta: { nome: "Verifica", lavagna: "Cantiere" },
      },
      atteso: "Renumbered: your column «Verifica» on board «Cantiere» moved from position 2 to 3",
    },
    {
      nome: "task_without_label",
      r: { entity: "task", entityGlobalUid: "abcdefghij", campo: "uid_source", valorePrima: "4", valoreDopo: "5", etichetta: {} },
      atteso: "Renumbered: your task 4 is now task 5",
    },
  ])("renumbered $nome", ({ r, atteso }) => expect(testoRinumerazione(r)).toBe(atteso));

  test.each<{ nome: string; r: RigaRimossa; atteso: string }>([
    {
      nome: "under_a_row_deleted_here",
      r: { ...card, motivo: "eliminataQui" },
      atteso:
        "Removed: Card «Casseri» · board «Cantiere» · column «Da fare» (it belonged to a row deleted here, and the deletion stands)",
    },
    {
      nome: "under_a_row_deleted_elsewhere",
      r: { ...punch, motivo: "eliminataAltrove" },
      atteso: "Removed: Punch item «Fondo irregolare» (it belonged to a row deleted on another copy)",
    },
    {
      nome: "key_given_up_label_gone",
      r: { entity: "daily_report", entityGlobalUid: "01a277ee-243e", motivo: "chiaveCeduta", etichetta: {} },
      atteso: "Removed: Daily report #01a277ee (yours gave its key to the row from another copy)",
    },
    {
      nome: "key_kept",
      r: {
        entity: "daily_report",
        entityGlobalUid: "d",
        motivo: "chiaveTenuta",
        etichetta: { codice: "2026-12-16" },
        contenuto: { campo: "note", valore: "Getto pila 2 completato" },
      },
      atteso:
        "Removed from the other copies: Daily report 16/12/2026 (another copy's row that gave its key to yours, which " +
        "stays) — it held: Note «Getto pila 2 completato»",
    },
    {
      nome: "under_a_key_kept",
      r: {
        entity: "daily_report_field_value",
        entityGlobalUid: "v",
        motivo: "conChiaveTenuta",
        etichetta: { nome: "Meteo", data: "2026-12-16" },
        contenuto: { campo: "value", valore: "sereno" },
      },
      atteso:
        "Removed from the other copies: Field «Meteo» · daily report 16/12/2026 (it belonged to another copy's row " +
        "that gave its key to yours; it never was on this copy) — it held: Value «sereno»",
    },
    {
      nome: "user_made_on_both_copies",
      r: { entity: "user_profile", entityGlobalUid: "u", motivo: "utenteUnito", etichetta: { codice: "mrossi" } },
      atteso:
        "Removed: User mrossi (the same user id was made on another copy: it is one user now, everywhere, with the " +
        "rows of both; here it signs in with this copy's password and roles, as before)",
    },
    {
      nome: "day_kept_by_another_copy_with_its_note",
      r: {
        entity: "daily_report",
        entityGlobalUid: "01a277ee-243e",
        motivo: "chiaveCedutaAltrove",
        etichetta: { codice: "2026-12-16" },
        contenuto: { campo: "note", valore: "Getto pila 2\n  completato" },
      },
      atteso: `Removed: Daily report ${formatoData("2026-12-16")} (another copy chose its own row with the same key over this one) — it held: Note «Getto pila 2 completato»`,
    },
    {
      nome: "field_value_with_its_value",
      r: {
        entity: "daily_report_field_value",
        entityGlobalUid: "v",
        motivo: "eliminataAltrove",
        etichetta: { nome: "Meteo", data: "2026-12-16" },
        contenuto: { campo: "value", valore: "sereno" },
      },
      atteso: `Removed: Field «Meteo» · daily report ${formatoData("2026-12-16")} (it belonged to a row deleted on another copy) — it held: Value «sereno»`,
    },
  ])("removed $nome", ({ r, atteso }) => expect(testoRimozione(r)).toBe(atteso));

  test.each<{ nome: string; e: EsitoPush; atteso: string }>([
    { nome: "nothing", e: { inviato: false, nuovaRevisione: null }, atteso: "Nothing to push" },
    { nome: "all_applied", e: { inviato: true, nuovaRevisione: 4, nonApplicate: [] }, atteso: "Pushed — hub is now at revision 4" },
    {
      nome: "one_not_applied",
      e: { inviato: true, nuovaRevisione: 4, nonApplicate: ["baseline #1 (global_uid b): baseline bloccata"] },
      atteso: "Pushed — hub is now at revision 4 · 1 row not applied by the hub",
    },
  ])("push notice $nome", ({ e, atteso }) => expect(notificaPush(e)).toBe(atteso));

  test.each<{ nome: string; e: EsitoPull; atteso: string }>([
    {
      nome: "plain",
      e: { pacchettiApplicati: 2, nuovaRevisione: 5, conflitti: [], rinumerati: [], rimosse: [] },
      atteso: "Pulled 2 package(s) — now at revision 5",
    },
    {
      nome: "one_renumbered_two_removed",
      e: {
        pacchettiApplicati: 1,
        nuovaRevisione: 3,
        conflitti: [],
        rinumerati: [{ entity: "task", entityGlobalUid: "t", campo: "uid_source", valorePrima: "4", valoreDopo: "5" }],
        rimosse: [
          { ...card, motivo: "eliminataQui" },
          { ...punch, motivo: "eliminataQui" },
        ],
      },
      atteso: "Pulled 1 package(s) — now at revision 3 · 1 row renumbered · 2 rows removed",
    },
  ])("notice $nome", ({ e, atteso }) => expect(notificaPull(e)).toBe(atteso));
});

describe("what the last re-join did to this copy's rows", () => {
  test.each<{ nome: string; r: RigaUnita; atteso: string }>([
    {
      nome: "day_made_on_both",
      r: { entity: "daily_report", entityGlobalUid: "d", motivo: "chiaveUnita", etichetta: { codice: "2026-12-15" } },
      atteso: `Merged: Daily report ${formatoData("2026-12-15")} — another copy made the same one: it is the hub's record now; where you both filled a value differently, your next pull preview asks which to keep`,
    },
    {
      nome: "field_made_on_both",
      r: { entity: "daily_report_field_def", entityGlobalUid: "f", motivo: "chiaveUnita", etichetta: { nome: "Meteo" } },
      atteso: "Merged: Daily report field «Meteo» — another copy made the same one: it is the hub's record now; where you both filled a value differently, your next pull preview asks which to keep",
    },
    {
      nome: "user_made_on_both",
      r: { entity: "user_profile", entityGlobalUid: "u", motivo: "utenteUnito", etichetta: { codice: "dario", nome: "Dario A" } },
      atteso:
        "Merged: User dario (Dario A) — the same user id was made on another copy: it is one user now, everywhere, " +
        "with the rows of both; here it signs in with this copy's password and roles, as before",
    },
  ])("merged $nome", ({ r, atteso }) => expect(testoUnione(r)).toBe(atteso));

  const base = { copiaPrecedente: "/p.prima-della-ripartenza-20261216T085544Z.evmproj", revisione: 2 };
  const task: Rinumerazione = { entity: "task", entityGlobalUid: "t", campo: "uid_source", valorePrima: "2", valoreDopo: "3" };
  const giorno: RigaUnita = { entity: "daily_report", entityGlobalUid: "d", motivo: "chiaveUnita" };
  test.each<{ nome: string; e: EsitoRipartenza; atteso: string }>([
    {
      nome: "nothing_carried",
      e: { ...base, righeRiportate: 0, rinumerati: [], unite: [] },
      atteso: "Re-joined from the hub file at revision 2 · no rows of this copy to carry over",
    },
    {
      nome: "carried_only",
      e: { ...base, righeRiportate: 1 },
      atteso: "Re-joined from the hub file at revision 2 · 1 row carried over — push to send your unpushed versions",
    },
    {
      nome: "renumbered_and_merged",
      e: { ...base, righeRiportate: 4, rinumerati: [task, { ...task, entityGlobalUid: "t2" }], unite: [giorno] },
      atteso:
        "Re-joined from the hub file at revision 2 · 4 rows carried over · 2 rows renumbered · 1 row merged — push to " +
        "send your unpushed versions",
    },
    {
      nome: "carried_and_waiting",
      e: { ...base, righeRiportate: 2, daInviare: 1 },
      atteso: "Re-joined from the hub file at revision 2 · 2 rows carried over — push to send your unpushed versions",
    },
    {
      nome: "the_only_change_became_a_question",
      e: {
        ...base,
        righeRiportate: 1,
        daInviare: 0,
        domande: [{ entity: "task", entityGlobalUid: "t", tipo: { tipo: "eliminaVsModifica", latoElimina: "mio" } }],
      },
      atteso: "Re-joined from the hub file at revision 2 · 1 question for your next pull — nothing to push yet: pull to answer",
    },
    {
      nome: "every_change_became_a_question",
      e: {
        ...base,
        righeRiportate: 0,
        daInviare: 0,
        domande: [
          { entity: "task", entityGlobalUid: "t", tipo: { tipo: "eliminaVsModifica", latoElimina: "mio" } },
          { entity: "task", entityGlobalUid: "u", tipo: { tipo: "eliminaVsModifica", latoElimina: "loro" } },
        ],
      },
      atteso: "Re-joined from the hub file at revision 2 · 2 questions for your next pull — nothing to push yet: pull to answer",
    },
    {
      nome: "carried_what_the_hub_held",
      e: { ...base, righeRiportate: 1, daInviare: 0 },
      atteso: "Re-joined from the hub file at revision 2 — nothing to push: the hub file already holds it",
    },
  ])("notice $nome", ({ e, atteso }) => expect(notificaRipartenza(e)).toBe(atteso));

  test("the panel's first line says the revision and how many rows came over", () => {
    expect(testoRipartenza({ ...base, righeRiportate: 1, rinumerati: [task] })).toBe(
      "Re-joined from the hub file at revision 2, carrying over 1 row of this copy's work that the hub file lacked. " +
        "Where another copy had made the same key, this copy's rows were settled as a pull settles them:",
    );
  });
});
