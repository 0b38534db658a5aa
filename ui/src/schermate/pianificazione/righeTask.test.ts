import { describe, expect, test } from "vitest";
import { costruisciRigheTask, livelliPerUid, MESSAGGIO_DURATA, modificaTask, scartoFineGiorni } from "./righeTask";
import type { RigaTaskEvm } from "./tipi";
import { costruisciVistaMonitoraggio } from "@/schermate/analisi";

function task(uid: string, campi: Partial<RigaTaskEvm> = {}): RigaTaskEvm {
  return {
    id: Number(uid) || 99,
    uid,
    nome: `Task ${uid}`,
    wbs: null,
    filone: null,
    metodoEv: null,
    inizioPianificato: null,
    finePianificata: null,
    inizioBaseline: null,
    fineBaseline: null,
    pctReale: null,
    floatDays: null,
    critico: false,
    riepilogo: false,
    milestone: false,
    kanbanBoardId: null,
    kanbanBoardNome: null,
    predecessori: "",
    durataGiorni: null,
    padreUid: null,
    ...campi,
  };
}

describe("livelliPerUid", () => {
  test.each([
    { nome: "top level", tasks: [task("1")], uid: "1", atteso: 0 },
    { nome: "grandchild", tasks: [task("1"), task("2", { padreUid: "1" }), task("3", { padreUid: "2" })], uid: "3", atteso: 2 },
    { nome: "parent not listed counts once", tasks: [task("2", { padreUid: "77" })], uid: "2", atteso: 1 },
    { nome: "cycle stops at 20", tasks: [task("1", { padreUid: "2" }), task("2", { padreUid: "1" })], uid: "1", atteso: 20 },
  ])("$nome", ({ tasks, uid, atteso }) => {
    expect(livelliPerUid(tasks).get(uid)).toBe(atteso);
  });
});

describe("scartoFineGiorni", () => {
  test.each([
    { nome: "late by three days", fine: "2025-03-10", base: "2025-03-07", atteso: 3 },
    { nome: "early", fine: "2025-03-01", base: "2025-03-07", atteso: -6 },
    { nome: "no baseline", fine: "2025-03-01", base: null, atteso: null },
    { nome: "a stored text that is no date", fine: "01/03/2025", base: "2025-03-07", atteso: null },
  ])("$nome", ({ fine, base, atteso }) => {
    expect(scartoFineGiorni(fine, base)).toBe(atteso);
  });
});

describe("costruisciRigheTask", () => {
  const tasks = [
    task("1", { wbs: "2" }),
    task("2", { wbs: "2.1.3", padreUid: "1" }),
    task("3", { wbs: "20" }),
    task("4"),
  ];

  test("a scope keeps its code and descendants only, depths still counted on the whole list", () => {
    const righe = costruisciRigheTask(tasks, "2", undefined);
    expect(righe.map((r) => r.uid)).toEqual(["1", "2"]);
    expect(righe[1].livello).toBe(1);
    expect(righe[0]).toMatchObject({ id: "1", bac: null, cpi: null, cpiLight: "nd", spiLight: "nd" });
  });

  test("the selected point's per-task figures fill the EVM columns", () => {
    const vista = costruisciVistaMonitoraggio({
      wbs: [{ codice: "2", budget: 1000 }],
      task: [{ uid: "1", wbs: "2", filone: null, riepilogo: false, inizio: "2025-03-01", fine: "2025-03-11", costoBaseline: 0 }],
      snapshot: [{ data: "2025-03-06", etichetta: null, sorgente: "manuale", righe: [{ uid: "1", pct: 0.4, ac: 500 }] }],
      checkpoint: [],
    });
    const [riga] = costruisciRigheTask([task("1", { wbs: "2" })], null, vista.punti[0]);
    expect(riga.bac).toBeCloseTo(1000);
    expect(riga.pv).toBeCloseTo(500);
    expect(riga.ev).toBeCloseTo(400);
    expect(riga.cpi).toBeCloseTo(0.8);
    expect(riga.spiLight).toBe("rosso");
  });
});

describe("modificaTask", () => {
  const riga = { id: "7", inizioPianificato: "2025-03-03", finePianificata: "2025-03-07" };
  test.each([
    { nome: "duration with a comma", colonna: "durataGiorni", testo: "2,5", atteso: { comando: "task_imposta_durata", argomenti: { id: 7, durata: 2.5 } } },
    { nome: "duration cleared", colonna: "durataGiorni", testo: " ", atteso: { comando: "task_imposta_durata", argomenti: { id: 7, durata: null } } },
    { nome: "negative duration", colonna: "durataGiorni", testo: "-1", atteso: { errore: MESSAGGIO_DURATA } },
    { nome: "duration in letters", colonna: "durataGiorni", testo: "abc", atteso: { errore: MESSAGGIO_DURATA } },
    { nome: "finish cleared keeps the start", colonna: "finePianificata", testo: "", atteso: { comando: "task_imposta_pianificazione", argomenti: { id: 7, inizio: "2025-03-03", fine: null } } },
    { nome: "start sends the current finish", colonna: "inizioPianificato", testo: "2025-03-04", atteso: { comando: "task_imposta_pianificazione", argomenti: { id: 7, inizio: "2025-03-04", fine: "2025-03-07" } } },
    { nome: "parent trimmed", colonna: "padreUid", testo: " 3 ", atteso: { comando: "task_imposta_padre", argomenti: { id: 7, padreUid: "3" } } },
    { nome: "parent cleared", colonna: "padreUid", testo: "", atteso: { comando: "task_imposta_padre", argomenti: { id: 7, padreUid: null } } },
    { nome: "WBS as typed", colonna: "wbs", testo: " 1.2 ", atteso: { comando: "task_imposta_wbs", argomenti: { id: 7, codiceWbs: " 1.2 " } } },
    { nome: "predecessors as typed", colonna: "predecessori", testo: "3, 5SS", atteso: { comando: "task_imposta_predecessori", argomenti: { id: 7, predecessori: "3, 5SS" } } },
    { nome: "read-only column", colonna: "bac", testo: "100", atteso: null },
  ])("$nome", ({ colonna, testo, atteso }) => {
    expect(modificaTask(riga, colonna, testo)).toEqual(atteso);
  });
});
