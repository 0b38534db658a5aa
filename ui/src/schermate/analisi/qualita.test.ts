import { describe, expect, test } from "vitest";
import type { DatiRiserve } from "@orvana/engine";
import { testoCsv } from "@/componenti";
import {
  FILTRI_INIZIALI,
  INTESTAZIONI_CSV,
  contaAperti,
  filtraProblemi,
  lavoroFattoPct,
  problemaDaAvviso,
  raccogliAnomalieMotore,
  righeCsv,
  snapshotBersaglio,
  type ProblemaQualita,
} from "./qualita";
import { costruisciVistaMonitoraggio, type DatiMonitoraggio } from "./vistaMonitoraggio";

const riserveVuote: DatiRiserve = {
  bacTotale: null,
  contingencyPct: 0,
  mgmtReservePct: 0,
  timeBufferDays: 0,
  rischi: [],
  consumi: [],
};

function dati(snapshot: DatiMonitoraggio["snapshot"]): DatiMonitoraggio {
  return {
    wbs: [
      { codice: "1", budget: 1000 },
      { codice: "2", budget: null },
    ],
    task: [
      { uid: "1", wbs: "1", filone: "Civile", riepilogo: false, inizio: "2025-01-01", fine: "2025-01-11", costoBaseline: 0 },
      { uid: "2", wbs: "2", filone: null, riepilogo: false, inizio: "2025-01-01", fine: "2025-01-11", costoBaseline: 0 },
    ],
    snapshot,
    checkpoint: [],
  };
}

const codici = (l: { code: string }[]) => l.map((p) => p.code);

describe("the engine's findings as issues", () => {
  test("without a status date: no EVM findings, and no progress for the buffer check", () => {
    const vista = costruisciVistaMonitoraggio(dati([]));
    const l = raccogliAnomalieMotore(vista, undefined, [], [], [{ nome: "Civile", tipo: "x", scopeVariabile: false }], riserveVuote, 0);
    expect(codici(l)).toEqual(["WBS_NO_BUDGET", "BUFFER_NO_PROGRESS"]);
    expect(l[0]).toEqual({
      code: "WBS_NO_BUDGET",
      severity: "avviso",
      category: "costi",
      taskUid: null,
      wbsCodice: null,
      scopeId: null,
      message: "Nodo WBS 2: nessun budget assegnato",
      suggestion: "Assegna un budget al nodo WBS nella schermata WBS.",
    });
  });

  test("a point without AC: its EVM findings, and once more for the program when there are workstreams", () => {
    const vista = costruisciVistaMonitoraggio(dati([{ id: 1, data: "2025-01-06", etichetta: null, sorgente: "manuale", righe: [] }]));
    const punto = vista.punti[0];
    const l = raccogliAnomalieMotore(vista, punto, [], [], [{ nome: "Civile", tipo: "x", scopeVariabile: false }], riserveVuote, 0);
    expect(codici(l)).toEqual([
      "EVM_CPI_UNDEFINED",
      "EVM_NO_CPI",
      "WBS_NO_BUDGET",
      "EVM_CPI_UNDEFINED",
      "EVM_NO_CPI",
      "BUFFER_NO_PROGRESS",
    ]);
    expect(l[3]?.message).toBe("Programma: CPI non definito: EV = 0");
    expect(l.slice(0, 2).map((p) => [p.severity, p.category])).toEqual([
      ["info", "costi"],
      ["info", "costi"],
    ]);
  });

  test("resources: one Q007 per resource without a rate, Q013 for an unverified one, each with its own severity", () => {
    const vista = costruisciVistaMonitoraggio(dati([]));
    const l = raccogliAnomalieMotore(
      vista,
      undefined,
      [
        { nome: "Gru", tariffa: null, costoOrarioReale: null },
        { nome: "Escavatore", tariffa: null, costoOrarioReale: null },
        { nome: "Geometra", tariffa: 40, costoOrarioReale: null },
      ],
      [],
      [],
      riserveVuote,
      50,
    );
    expect(l.filter((p) => p.code !== "WBS_NO_BUDGET").map((p) => [p.code, p.severity, p.message])).toEqual([
      ["Q007", "avviso", "Resource Gru has no rate"],
      ["Q007", "avviso", "Resource Escavatore has no rate"],
      ["Q013", "info", "Unverified hourly cost for Geometra: possible underestimate"],
    ]);
  });

  test("a refused planned date names its task", () => {
    const d = dati([]);
    d.task[0] = { ...d.task[0]!, fine: "2025-13-01" };
    const l = raccogliAnomalieMotore(costruisciVistaMonitoraggio(d), undefined, [], [], [], riserveVuote, 50);
    const p = l.find((x) => x.code === "TASK_DATE_INVALID");
    expect(p).toMatchObject({ taskUid: "1", severity: "avviso", category: "date" });
  });

  test("reserves and flow", () => {
    const riserve: DatiRiserve = {
      bacTotale: 10000,
      contingencyPct: 10,
      mgmtReservePct: 5,
      timeBufferDays: 10,
      rischi: [{ id: 1, contingenza: 500, utilizzato: 100, dataUtilizzo: null }],
      consumi: [{ tipo: "management_reserve", importo: 50, approvato: false }],
    };
    const periodi = [
      [10, 5],
      [10, 5],
      [10.5, 6.5],
      [10, 6.5],
    ].map(([throughput, cycleTimeGiorni], i) => ({
      id: i,
      inizioPeriodo: "",
      finePeriodo: "",
      throughput: throughput ?? null,
      cycleTimeGiorni: cycleTimeGiorni ?? null,
      wipOsservato: null,
    }));
    const l = raccogliAnomalieMotore(costruisciVistaMonitoraggio(dati([])), undefined, [], periodi, [], riserve, 50);
    expect(codici(l)).toEqual(["WBS_NO_BUDGET", "FLOW_WIP_EXCESS", "RES_CONT_NO_RISK", "RES_CONT_MISMATCH", "RES_MR_UNAPPROVED"]);
    expect(l.find((p) => p.code === "RES_MR_UNAPPROVED")?.severity).toBe("critico");
  });

  test("the Dashboard's quick checks enter the register linked to their task, and a 0-day buffer drawn on is overrun", () => {
    const riserve: DatiRiserve = { ...riserveVuote, consumi: [{ tipo: "buffer_tempo", importo: 3, approvato: true }] };
    const anomalie = [
      { uid: "7", nome: "Getti", messaggio: "date pianificate mancanti" },
      { uid: "7", nome: "Getti", messaggio: "avanzamento senza data di inizio effettiva" },
    ];
    const l = raccogliAnomalieMotore(costruisciVistaMonitoraggio(dati([])), undefined, [], [], [], riserve, 40, anomalie);
    expect(codici(l)).toEqual(["WBS_NO_BUDGET", "BUFFER_ZERO_USED", "TASK_NO_PLANNED_DATES", "TASK_PROGRESS_NO_START"]);
    expect(l.slice(2).map((p) => [p.taskUid, p.severity, p.category, p.message])).toEqual([
      ["7", "avviso", "date", "Task 7 Getti: date pianificate mancanti"],
      ["7", "avviso", "avanzamento", "Task 7 Getti: avanzamento senza data di inizio effettiva"],
    ]);
    expect(l[1]).toMatchObject({ severity: "avviso", category: "riserve" });
  });

  test.each([
    { nome: "a catalogued code", code: "GATE_NO_BUFFER", severity: undefined, atteso: ["critico", "date"] },
    { nome: "an unknown code", code: "ALTRO", severity: undefined, atteso: ["avviso", "costi"] },
    { nome: "a given severity wins", code: "Q013", severity: "avviso", atteso: ["avviso", "costi"] },
  ])("problemaDaAvviso: $nome", ({ code, severity, atteso }) => {
    const p = problemaDaAvviso(code, "m", severity);
    expect([p.severity, p.category]).toEqual(atteso);
  });
});

test.each([
  { nome: "no point", conPunto: false, atteso: 0 },
  { nome: "EV over BAC", conPunto: true, atteso: 25 },
])("work done: $nome", ({ conPunto, atteso }) => {
  const vista = costruisciVistaMonitoraggio(dati([{ id: 1, data: "2025-01-06", etichetta: null, sorgente: "m", righe: [{ uid: "1", pct: 0.25, ac: 1 }] }]));
  expect(lavoroFattoPct(vista, conPunto ? vista.punti[0] : undefined)).toBe(atteso);
});

test.each([
  { nome: "the chosen snapshot", scelto: 4, atteso: 4 },
  { nome: "Latest: the newest listed", scelto: null, atteso: 9 },
])("target snapshot: $nome", ({ scelto, atteso }) => {
  expect(snapshotBersaglio(scelto, [{ id: 9, statusDate: "2025-02-01", label: null, source: "manuale", state: "provvisorio" }])).toBe(atteso);
  expect(snapshotBersaglio(null, [])).toBeNull();
});

function problema(p: Partial<ProblemaQualita>): ProblemaQualita {
  return {
    id: 1,
    snapshotId: null,
    code: "X",
    severity: "avviso",
    category: "costi",
    taskUid: null,
    wbsCodice: null,
    scopeId: null,
    message: "m",
    suggestion: null,
    state: "aperta",
    acceptedBy: null,
    acceptedReason: null,
    acceptedAt: null,
    resolvedAt: null,
    source: "motore",
    createdAt: "",
    ...p,
  };
}

describe("the register on screen", () => {
  const problemi = [
    problema({ id: 5, severity: "critico", state: "aperta" }),
    problema({ id: 4, severity: "critico", state: "accettata", acceptedBy: "Admin", category: "riserve" }),
    problema({ id: 3, severity: "info", state: "aperta", category: "date" }),
    problema({ id: 2, severity: "avviso", state: "risolta", acceptedBy: "Ugo" }),
  ];
  test.each([
    { nome: "opening: only open issues", filtri: {}, ids: [5, 3] },
    { nome: "Critical and Open", filtri: { critici: true }, ids: [5] },
    { nome: "Open off: every state, newest first", filtri: { aperti: false }, ids: [5, 4, 3, 2] },
    { nome: "Mine: accepted under my name", filtri: { aperti: false, miei: true }, ids: [4] },
    { nome: "a category", filtri: { aperti: false, categoria: "date" }, ids: [3] },
  ])("$nome", ({ filtri, ids }) => {
    expect(filtraProblemi(problemi, { ...FILTRI_INIZIALI, ...filtri }, "Admin").map((p) => p.id)).toEqual(ids);
  });

  test("the counters count open issues of every kind whatever the filters", () => {
    expect(contaAperti(problemi)).toEqual({ critico: 1, avviso: 0, info: 1 });
  });

  test("CSV: labels, the task or else the WBS, quotes doubled, a comma kept in its field", () => {
    const testo = testoCsv(
      INTESTAZIONI_CSV,
      righeCsv([
        problema({ severity: "critico", code: "Q", taskUid: "7", wbsCodice: "1.2", message: 'Dice "no", poi sì', state: "accettata", acceptedBy: "Admin" }),
        problema({ wbsCodice: "1.2", suggestion: "fai" }),
      ]),
    );
    expect(testo).toBe(
      "\uFEFFSeverity,Code,Task/WBS,Message,Suggestion,Status,User\n" +
        '"Critical","Q","7","Dice ""no"", poi sì","","Accepted","Admin"\n' +
        '"Warning","X","1.2","m","fai","Open",""\n',
    );
  });
});
