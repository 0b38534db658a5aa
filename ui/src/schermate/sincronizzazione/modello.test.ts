import { describe, expect, test } from "vitest";
import {
  argomentiApplica,
  avvisoSceltaMancante,
  chiaveConflitto,
  chiedeRipartenza,
  conflittiFuoriAnteprima,
  escludibile,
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

  // Another copy added a card under a task deleted here: the card comes in, the task does not, and the conflict on
  // the task has no preview row of its own.
  const conOrfano: AnteprimaPull = {
    pacchetti: 1,
    righe: [
      { entity: "kanban_subtask", entityGlobalUid: "card", eNuova: true, eliminata: false, campi: [], inConflitto: false, escludibile: true },
      { entity: "task", entityGlobalUid: "nuovo", eNuova: true, eliminata: false, campi: [], inConflitto: false, escludibile: false },
      { entity: "daily_report", entityGlobalUid: "giorno", eNuova: true, eliminata: false, campi: [], inConflitto: true, escludibile: true },
    ],
    conflitti: [
      {
        entity: "task",
        entityGlobalUid: "cancellato",
        tipo: { tipo: "eliminaVsModifica", latoElimina: "mio", dipendenti: [{ entity: "kanban_subtask", entityGlobalUid: "card" }] },
      },
      { entity: "daily_report", entityGlobalUid: "giorno", tipo: { tipo: "chiaveNaturale", campi: ["report_date"], globalUidLocale: "mio" } },
    ],
  };

  test("a conflict on a row outside the preview is listed apart and always needs a side", () => {
    expect(conflittiFuoriAnteprima(conOrfano).map((c) => c.entityGlobalUid)).toEqual(["cancellato"]);
    const tutti = new Set(conOrfano.righe.map((r) => `${r.entity}:${r.entityGlobalUid}`));
    const soloGiorno = new Map<string, Lato>([["daily_report:giorno", "loro"]]);
    // Unchecking every row leaves that conflict to be answered.
    expect(sceltaCompleta(conOrfano, tutti, soloGiorno)).toBe(false);
    const scelte = new Map<string, Lato>([...soloGiorno, ["task:cancellato", "mio"]]);
    expect(sceltaCompleta(conOrfano, tutti, scelte)).toBe(true);
    expect(argomentiApplica(conOrfano, new Set(), scelte).risoluzioni).toEqual([
      { entity: "task", entityGlobalUid: "cancellato", campo: null, lato: "mio" },
      { entity: "daily_report", entityGlobalUid: "giorno", campo: null, lato: "loro" },
    ]);
  });

  test("rows the pull cannot leave out are never sent as excluded, and their conflicts stay to be answered", () => {
    const tutti = new Set(conOrfano.righe.map((r) => `${r.entity}:${r.entityGlobalUid}`));
    expect(conOrfano.righe.map((r) => escludibile(r, conOrfano.conflitti))).toEqual([true, false, false]);
    const scelte = new Map<string, Lato>([["task:cancellato", "loro"]]);
    expect(sceltaCompleta(conOrfano, tutti, scelte)).toBe(false);
    expect(argomentiApplica(conOrfano, tutti, scelte)).toEqual({
      risoluzioni: [{ entity: "task", entityGlobalUid: "cancellato", campo: null, lato: "loro" }],
      escludi: [{ entity: "kanban_subtask", entityGlobalUid: "card" }],
    });
  });

  test("the re-join is offered only where the hub file can take this copy on", () => {
    const casi: [string, boolean][] = [
      [
        "00000000000000000002_x.json: package malformato: EOF — questa copia non può leggere il package: per andare " +
          "avanti, riparti dal file dell'hub (le versioni salvate e non ancora inviate passano nella nuova copia)",
        true,
      ],
      [
        "00000000000000000003_x.json: package malformato: EOF — hub.evmproj non la contiene: la cartella dell'hub è " +
          "danneggiata — per andare avanti, porta l'hub in una cartella nuova da una copia aggiornata",
        false,
      ],
      [
        "00000000000000000002_y.json: firma non valida: secret di progetto errato o file manomesso — nella cartella " +
          "applied/ dell'hub c'è un file che non è di questo hub: 00000000000000000002_y.json (un package di un altro " +
          "progetto) — per andare avanti, toglilo dalla cartella /hub/applied (spostalo altrove o cancellalo); i " +
          "package di questo hub restano dove sono",
        false,
      ],
    ];
    for (const [errore, atteso] of casi) expect(chiedeRipartenza(errore)).toBe(atteso);
  });

  // The hint offers to leave the row out only where the row has a checkbox: a question of the last re-join on a row
  // the pull does not bring has none, and neither has a row the pull cannot leave out.
  const senzaCasella: AnteprimaPull = {
    pacchetti: 0,
    righe: [],
    conflitti: [{ entity: "task", entityGlobalUid: "g3", tipo: { tipo: "eliminaVsModifica", latoElimina: "mio" } }],
  };
  const conCasella = "Choose a side for every highlighted conflict above before applying (or exclude that row).";
  const soloScelta = "Choose a side for every highlighted conflict above before applying.";
  test.each<{ nome: string; a: AnteprimaPull; scelte: [string, Lato][]; atteso: string | null }>([
    { nome: "row_with_checkbox", a: anteprima, scelte: [], atteso: conCasella },
    { nome: "question_on_no_row", a: senzaCasella, scelte: [], atteso: soloScelta },
    {
      nome: "locked_row",
      a: { ...anteprima, righe: anteprima.righe.map((r) => ({ ...r, escludibile: false })) },
      scelte: [],
      atteso: soloScelta,
    },
    {
      nome: "both_with_one_missing_on_no_row",
      a: { ...senzaCasella, righe: anteprima.righe, conflitti: [...anteprima.conflitti, ...senzaCasella.conflitti] },
      scelte: [
        [chiaveConflitto(anteprima.conflitti[0]!), "mio"],
        [chiaveConflitto(anteprima.conflitti[1]!), "loro"],
      ],
      atteso: soloScelta,
    },
    { nome: "all_chosen", a: senzaCasella, scelte: [[chiaveConflitto(senzaCasella.conflitti[0]!), "loro"]], atteso: null },
  ])("the hint while a side is missing: $nome", ({ a, scelte, atteso }) =>
    expect(avvisoSceltaMancante(a, new Set(), new Map(scelte))).toBe(atteso),
  );
});
