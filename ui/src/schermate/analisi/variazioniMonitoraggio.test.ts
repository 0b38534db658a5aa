import { describe, expect, test } from "vitest";
import {
  daVariazioni,
  datiDellaRisposta,
  inVariazioni,
  type DatiMonitoraggioVariati,
  type VariazioniSnapshotMonitoraggio,
} from "./variazioniMonitoraggio";
import { uidDelleRighe, type PosizioniSnapshotMonitoraggio, type TaskMonitoraggio } from "./vistaMonitoraggio";

const task: TaskMonitoraggio[] = ["A", "B", "C", "D"].map((uid) => ({
  uid,
  wbs: "1",
  filone: null,
  riepilogo: false,
  inizio: null,
  fine: null,
  costoBaseline: 1,
}));

function risposta(variazioni: Partial<VariazioniSnapshotMonitoraggio>[]): DatiMonitoraggioVariati {
  return {
    wbs: [{ codice: "1", budget: 100 }],
    task,
    checkpoint: [],
    snapshot: variazioni.map((v, k) => ({
      id: k + 1,
      data: `2025-01-0${k + 1}`,
      etichetta: null,
      sorgente: "manuale",
      righe: { posizione: [], pct: [], ac: [], tolte: [], ...v },
    })),
  };
}

/** Each snapshot's rows as UID → [pct, ac], in row order. */
function righe(dati: ReturnType<typeof daVariazioni>) {
  return dati.snapshot.map((s) => {
    const r = s.righe as PosizioniSnapshotMonitoraggio;
    return Object.fromEntries(Array.from(r.posizione, (p, k) => [task[p]!.uid, [r.pct[k], r.ac[k]]]));
  });
}

describe("the snapshots' rows rebuilt from what changed", () => {
  test("each snapshot starts from the rows of the one before", () => {
    const dati = daVariazioni(
      risposta([
        { posizione: [2, 0, 1], pct: [0.5, 0.1, 0], ac: [10, 20, -0] },
        // A moves on, B goes, D comes.
        { posizione: [0, 3], pct: [0.2, 1], ac: [25, 7.5], tolte: [1] },
        // Nothing changes.
        {},
        // Every row goes, then B comes back with values of its own.
        { tolte: [0, 2, 3] },
        { posizione: [1], pct: [0.75], ac: [3] },
      ]),
    );
    expect(righe(dati)).toEqual([
      { A: [0.1, 20], B: [0, -0], C: [0.5, 10] },
      { A: [0.2, 25], C: [0.5, 10], D: [1, 7.5] },
      { A: [0.2, 25], C: [0.5, 10], D: [1, 7.5] },
      {},
      { B: [0.75, 3] },
    ]);
    // Rows in task-list order, and the sign of a zero kept.
    expect(Array.from((dati.snapshot[0]!.righe as PosizioniSnapshotMonitoraggio).posizione)).toEqual([0, 1, 2]);
    expect(Object.is((dati.snapshot[0]!.righe as PosizioniSnapshotMonitoraggio).ac[1], -0)).toBe(true);
    // Everything but the rows is the reply's own.
    expect(dati.snapshot.map((s) => [s.id, s.data])).toEqual(risposta([{}, {}, {}, {}, {}]).snapshot.map((s) => [s.id, s.data]));
    expect(uidDelleRighe(dati.snapshot[1]!.righe, dati.task)).toEqual(["A", "C", "D"]);
  });

  test("a position outside the task list names no task, and removing a row that is not there changes nothing", () => {
    const dati = daVariazioni(
      risposta([
        { posizione: [4, -1, 1.5, 1], pct: [1, 1, 1, 0.5], ac: [1, 1, 1, 5] },
        { tolte: [0, 7] },
      ]),
    );
    expect(righe(dati)).toEqual([{ B: [0.5, 5] }, { B: [0.5, 5] }]);
  });

  test("a reply's text, small enough to come inline, gives every snapshot its whole rows", () => {
    const variati = risposta([{ posizione: [0, 1], pct: [0.5, 1], ac: [10, 20] }, { posizione: [2], pct: [0.25], ac: [5] }]);
    expect(righe(datiDellaRisposta(JSON.stringify(variati)))).toEqual([
      { A: [0.5, 10], B: [1, 20] },
      { A: [0.5, 10], B: [1, 20], C: [0.25, 5] },
    ]);
    // A reply in another form is read as it stands.
    const colonne = { ...variati, snapshot: [{ ...variati.snapshot[0]!, righe: { uid: ["A"], pct: [1], ac: [2] } }] };
    expect(datiDellaRisposta(JSON.stringify(colonne))).toEqual(colonne);
  });

  test("a reply is read as changes only when its snapshots come so", () => {
    expect(inVariazioni(risposta([{}]))).toBe(true);
    const colonne = { ...risposta([]), snapshot: [{ data: "2025-01-01", etichetta: null, sorgente: "m", righe: { uid: [], pct: [], ac: [] } }] };
    expect(inVariazioni(colonne)).toBe(false);
    expect(inVariazioni({ ...colonne, snapshot: [{ ...colonne.snapshot[0]!, righe: [] }] })).toBe(false);
  });
});
