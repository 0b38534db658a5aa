import { describe, expect, test } from "vitest";
import { calcolaFigureData, espandiFigure } from "./figureData";
import {
  coperturaBac,
  costruisciVistaMonitoraggio,
  filtraPerimetro,
  puntoSelezionato,
  type DatiMonitoraggio,
  type SnapshotMonitoraggio,
  type TaskMonitoraggio,
} from "./vistaMonitoraggio";

function task(uid: string, wbs: string | null, extra: Partial<TaskMonitoraggio> = {}): TaskMonitoraggio {
  return { uid, wbs, filone: null, riepilogo: false, inizio: "2025-01-01", fine: "2025-01-21", costoBaseline: 100, ...extra };
}

/** Two branches of the WBS, a workstream, a summary, a task without node; three dates, the last with two snapshots. */
function progetto(): DatiMonitoraggio {
  return {
    wbs: [
      { codice: "1.1", budget: 1000 },
      { codice: "1.2", budget: 500 },
      { codice: "2", budget: 800 },
      { codice: "3", budget: 40 },
    ],
    task: [
      task("10", "1", { riepilogo: true }),
      task("1", "1.1", { costoBaseline: 600, filone: "Civile" }),
      task("2", "1.1", { costoBaseline: 400, filone: "Civile", inizio: "2025-01-05", fine: "2025-01-10" }),
      task("3", "1.2", { inizio: "2025-01-10", fine: "2025-02-10" }),
      task("4", "2", { filone: "Impianti", inizio: null, fine: null }),
      task("5", null),
    ],
    snapshot: [
      { id: 3, data: "2025-01-03", etichetta: "Import", sorgente: "import_piano", righe: [{ uid: "1", pct: 0.1, ac: 50 }] },
      {
        id: 5,
        data: "2025-01-12",
        etichetta: null,
        sorgente: "manuale",
        righe: [
          { uid: "1", pct: 0.5, ac: 300 },
          { uid: "3", pct: 0.2, ac: 120 },
        ],
      },
      {
        id: 9,
        data: "2025-01-12",
        etichetta: "Seconda",
        sorgente: "manuale",
        righe: [
          { uid: "1", pct: 0.6, ac: 320 },
          { uid: "2", pct: 1, ac: 390 },
          { uid: "4", pct: 0.1, ac: 70 },
        ],
      },
    ],
    checkpoint: [],
  };
}

/** What `dati_monitoraggio` answers with `soloData`: the chosen snapshot and the newest, in series order. */
function soloData(dati: DatiMonitoraggio, snapshotId: number | null): DatiMonitoraggio {
  const ultimo = dati.snapshot.at(-1) as SnapshotMonitoraggio;
  const scelto = dati.snapshot.find((s) => s.id === snapshotId) ?? ultimo;
  return { ...dati, snapshot: dati.snapshot.filter((s) => s === scelto || s === ultimo) };
}

test("the page's loader of the figures leaves the page's own message handler alone (the worker's is the worker's)", async () => {
  await import("./caricoFigure");
  expect(window.onmessage).toBeNull();
});

describe("the figures of one status date are those of the whole series at that date", () => {
  test.each([
    { nome: "Latest, whole project", snapshotId: null, statusDate: "2025-01-12", codice: null },
    { nome: "an older snapshot", snapshotId: 3, statusDate: "2025-01-03", codice: null },
    { nome: "the first snapshot of a date shared with the newest", snapshotId: 5, statusDate: "2025-01-12", codice: null },
    { nome: "a snapshot that is gone", snapshotId: 77, statusDate: "2025-01-07", codice: null },
    { nome: "a scope", snapshotId: 5, statusDate: "2025-01-12", codice: "1" },
    { nome: "a scope of one leaf", snapshotId: null, statusDate: "2025-01-12", codice: "2" },
  ])("$nome", ({ snapshotId, statusDate, codice }) => {
    const tutti = progetto();
    const sel = { snapshotId, statusDate };
    const vista = costruisciVistaMonitoraggio(filtraPerimetro(tutti, codice));
    const atteso = puntoSelezionato(vista, sel);
    if (atteso === undefined) throw new Error("the fixture has points");
    for (const dati of [tutti, soloData(tutti, snapshotId)]) {
      const f = espandiFigure(calcolaFigureData(dati, codice, sel));
      const p = f.punto;
      if (p === undefined) throw new Error("a point is expected");
      expect(f.bac).toBeCloseTo(vista.bac, 9);
      expect(f.copertura).toBeCloseTo(coperturaBac(filtraPerimetro(tutti, codice), codice), 9);
      expect(f.avvisi).toEqual(vista.avvisi);
      expect([p.snapshotId, p.data, p.sorgente, p.etichetta]).toEqual([atteso.snapshotId, atteso.data, atteso.sorgente, atteso.etichetta]);
      expect([p.pv, p.ev, p.ac]).toEqual([atteso.pv, atteso.ev, atteso.ac]);
      expect(p.evm).toEqual(atteso.evm);
      expect(Object.keys(p.perTaskMisure)).toEqual(Object.keys(atteso.perTaskMisure));
      for (const uid of Object.keys(atteso.perTaskMisure)) {
        const { bac, pv, ev, ac } = atteso.perTaskMisure[uid];
        expect(p.perTaskMisure[uid]).toEqual({ bac, pv, ev, ac });
        expect(p.perTask[uid]).toEqual(atteso.perTask[uid]);
      }
      expect({ ...p.perWbsMisure }).toEqual({ ...atteso.perWbsMisure });
      expect({ ...p.perWbs }).toEqual({ ...atteso.perWbs });
      expect({ ...p.perFiloneMisure }).toEqual({ ...atteso.perFiloneMisure });
      for (const nodo of ["1", "1.1", "1.2", "2", "3", "9"]) {
        expect(f.coperturaNodo(nodo)).toBeCloseTo(coperturaBac(filtraPerimetro(tutti, codice), nodo), 9);
      }
    }
  });

  test("no snapshot: no point, the budget and its findings still there", () => {
    const dati = { ...progetto(), snapshot: [] };
    const f = espandiFigure(calcolaFigureData(dati, null, { snapshotId: null, statusDate: "—" }));
    expect(f.punto).toBeUndefined();
    expect(f.bac).toBeCloseTo(2300, 9);
    expect(f.copertura).toBe(0);
    expect(f.avvisi.map((a) => a.code)).toEqual(["WBS_BUDGET_UNALLOCABLE"]);
  });
});
