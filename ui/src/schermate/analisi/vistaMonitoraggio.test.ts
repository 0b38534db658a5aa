import { describe, expect, test } from "vitest";
import { evmTimeSeries } from "@orvana/engine";
import {
  CODICE_DATA_TASK,
  SOGLIE_SEMAFORO,
  codicePerimetro,
  conIdSnapshot,
  coperturaBac,
  costruisciVistaMonitoraggio,
  costruisciVistaMonitoraggioAPezzi,
  filtraPerimetro,
  indiciPerNodoWbs,
  puntoSelezionato,
  type DatiMonitoraggio,
  type SnapshotInfo,
  type TaskMonitoraggio,
} from "./vistaMonitoraggio";

function task(uid: string, wbs: string | null, extra: Partial<TaskMonitoraggio> = {}): TaskMonitoraggio {
  return { uid, wbs, filone: null, riepilogo: false, inizio: "2025-01-01", fine: "2025-01-11", costoBaseline: 0, ...extra };
}

/** Two tasks on 1.1 (budget 1000), two status dates, the second date holding two snapshots. */
function progetto(conId: boolean): DatiMonitoraggio {
  const id = (n: number) => (conId ? { id: n } : {});
  return {
    wbs: [{ codice: "1.1", budget: 1000 }],
    task: [task("1", "1.1", { costoBaseline: 600 }), task("2", "1.1", { costoBaseline: 400 })],
    snapshot: [
      { ...id(3), data: "2025-01-03", etichetta: "Import piano", sorgente: "import_piano", righe: [{ uid: "1", pct: 0.1, ac: 50 }] },
      { ...id(5), data: "2025-01-06", etichetta: null, sorgente: "import_piano", righe: [{ uid: "1", pct: 0.5, ac: 300 }] },
      {
        ...id(9),
        data: "2025-01-06",
        etichetta: "Avanzamento manuale",
        sorgente: "manuale",
        righe: [
          { uid: "1", pct: 0.5, ac: 300 },
          { uid: "2", pct: 0.25, ac: 150 },
        ],
      },
    ],
    checkpoint: [],
  };
}

const elenco: SnapshotInfo[] = [
  { id: 9, statusDate: "2025-01-06", label: "Avanzamento manuale", source: "manuale", state: "provvisorio" },
  { id: 5, statusDate: "2025-01-06", label: null, source: "import_piano", state: "provvisorio" },
  { id: 3, statusDate: "2025-01-03", label: "Import piano", source: "import_piano", state: "provvisorio" },
];

describe("the point of the chosen snapshot", () => {
  test.each([
    { nome: "the second snapshot of a date shows its own figures", snapshotId: 9, statusDate: "2025-01-06", ev: 400, ac: 450 },
    { nome: "the first snapshot of that date shows its figures", snapshotId: 5, statusDate: "2025-01-06", ev: 300, ac: 300 },
    { nome: "an older snapshot", snapshotId: 3, statusDate: "2025-01-03", ev: 60, ac: 50 },
    { nome: "Latest is the last point, the higher id of the last date", snapshotId: null, statusDate: "2025-01-06", ev: 400, ac: 450 },
    { nome: "a snapshot that is gone falls back to the latest", snapshotId: 77, statusDate: "2025-01-04", ev: 400, ac: 450 },
  ])("$nome", ({ snapshotId, statusDate, ev, ac }) => {
    const vista = costruisciVistaMonitoraggio(progetto(true));
    const p = puntoSelezionato(vista, { snapshotId, statusDate });
    expect(p?.ev).toBeCloseTo(ev, 9);
    expect(p?.ac).toBe(ac);
  });

  test("ids come from the snapshot list when the reply has none, so the choice still follows the id", () => {
    const vista = costruisciVistaMonitoraggio(conIdSnapshot(progetto(false), elenco));
    expect(vista.punti.map((p) => p.snapshotId)).toEqual([3, 5, 9]);
    expect(puntoSelezionato(vista, { snapshotId: 9, statusDate: "2025-01-06" })?.etichetta).toBe("Avanzamento manuale");
  });

  test("when the two lists disagree no id is guessed and the date decides", () => {
    const dati = conIdSnapshot(progetto(false), elenco.slice(1));
    expect(dati.snapshot.every((s) => s.id === undefined)).toBe(true);
    const p = puntoSelezionato(costruisciVistaMonitoraggio(dati), { snapshotId: 9, statusDate: "2025-01-06" });
    expect(p?.sorgente).toBe("import_piano");
  });

  test("no point without snapshots", () => {
    const vista = costruisciVistaMonitoraggio({ ...progetto(true), snapshot: [] });
    expect(puntoSelezionato(vista, { snapshotId: null, statusDate: "—" })).toBeUndefined();
  });
});

describe("the view is the engine's series", () => {
  test("points, BAC and findings are those of evmTimeSeries, with each snapshot's source and label", () => {
    const dati = progetto(true);
    const vista = costruisciVistaMonitoraggio(dati);
    const serie = evmTimeSeries(
      dati.wbs,
      dati.task.map((t) => ({ ...t, start: t.inizio, finish: t.fine })),
      dati.snapshot.map((s) => ({ date: s.data, righe: s.righe })),
      SOGLIE_SEMAFORO,
    );
    expect(vista.bac).toBe(serie.bac);
    expect(vista.punti.map((p) => [p.pv, p.ev, p.ac, p.evm.cpi])).toEqual(serie.punti.map((p) => [p.pv, p.ev, p.ac, p.evm.cpi]));
    expect(vista.punti.map((p) => p.sorgente)).toEqual(["import_piano", "import_piano", "manuale"]);
  });
});

describe("a planned date the engine refuses", () => {
  test.each([
    { nome: "an impossible day", inizio: "2025-02-30", fine: "2025-03-10" },
    { nome: "a finish in another spelling", inizio: "2025-01-01", fine: "10/01/2025" },
  ])("$nome is a finding on the task, and the rest of the project still computes", ({ inizio, fine }) => {
    const dati = progetto(true);
    dati.task[1] = { ...dati.task[1], inizio, fine } as TaskMonitoraggio;
    const vista = costruisciVistaMonitoraggio(dati);
    const avviso = vista.avvisi.find((a) => a.code === CODICE_DATA_TASK);
    expect(avviso?.taskId).toBe("2");
    expect(avviso?.message).toMatch(/^Task 2: data /);
    const ultimo = vista.punti.at(-1);
    // Task 2 keeps its budget and its earned value; only its planned value is missing.
    expect(vista.bac).toBe(1000);
    expect(ultimo?.perTaskMisure["2"]?.ev).toBe(100);
    expect(ultimo?.perTaskMisure["2"]?.pv).toBe(0);
    expect(ultimo?.perTaskMisure["1"]?.pv).toBeCloseTo(300, 9);
  });
});

describe("scope", () => {
  const dati: DatiMonitoraggio = {
    wbs: ["1.2", "1.2.3", "1.20", "1.3"].map((codice) => ({ codice, budget: 100 })),
    task: [task("1", "1.2"), task("2", "1.2.3"), task("3", "1.20"), task("4", "1.3"), task("5", null)],
    snapshot: [],
    checkpoint: [],
  };
  test("a scope on 1.2 keeps 1.2 and 1.2.3, not 1.20 or 1.3", () => {
    const f = filtraPerimetro(dati, "1.2");
    expect(f.task.map((t) => t.uid)).toEqual(["1", "2"]);
    expect(f.wbs.map((w) => w.codice)).toEqual(["1.2", "1.2.3"]);
  });
  test.each([
    { nome: "no scope chosen", perimetri: [{ id: 1, nome: "A", codiceWbs: "1.2" }], scopeId: null, atteso: null },
    { nome: "the scope list has not loaded yet", perimetri: null, scopeId: 1, atteso: null },
    { nome: "the chosen scope's code", perimetri: [{ id: 1, nome: "A", codiceWbs: "1.2" }], scopeId: 1, atteso: "1.2" },
  ])("$nome", ({ perimetri, scopeId, atteso }) => {
    expect(codicePerimetro(perimetri, scopeId)).toBe(atteso);
  });
});

describe("BAC coverage", () => {
  const base = (righe: string[], costi: [number, number]): DatiMonitoraggio => ({
    wbs: [],
    task: [task("A", "1", { costoBaseline: costi[0] }), task("B", "1", { costoBaseline: costi[1] }), task("S", "1", { riepilogo: true, costoBaseline: 999 })],
    snapshot: [
      { data: "2025-01-01", etichetta: null, sorgente: "x", righe: [{ uid: "A", pct: 1, ac: 0 }, { uid: "B", pct: 1, ac: 0 }] },
      { data: "2025-02-01", etichetta: null, sorgente: "x", righe: righe.map((uid) => ({ uid, pct: 0, ac: 0 })) },
    ],
    checkpoint: [],
  });
  test.each([
    { nome: "the latest snapshot reports on A only", righe: ["A"], costi: [600, 400] as [number, number], atteso: 0.6 },
    { nome: "every baseline cost is zero", righe: ["A"], costi: [0, 0] as [number, number], atteso: 0 },
    { nome: "both reported", righe: ["A", "B", "S"], costi: [600, 400] as [number, number], atteso: 1 },
  ])("$nome", ({ righe, costi, atteso }) => {
    expect(coperturaBac(base(righe, costi), null)).toBeCloseTo(atteso, 12);
  });
  test("no snapshot covers nothing", () => {
    expect(coperturaBac({ ...base([], [1, 1]), snapshot: [] }, null)).toBe(0);
  });
});

test("a WBS node rolls up its descendants, not its namesakes", () => {
  const dati: DatiMonitoraggio = {
    wbs: [
      { codice: "1", budget: 100 },
      { codice: "1.1", budget: 200 },
      { codice: "10", budget: 400 },
    ],
    task: [task("1", "1"), task("2", "1.1"), task("3", "10")],
    snapshot: [{ data: "2025-01-11", etichetta: null, sorgente: "x", righe: [{ uid: "2", pct: 0.5, ac: 90 }] }],
    checkpoint: [],
  };
  const punto = costruisciVistaMonitoraggio(dati).punti[0]!;
  const nodo = indiciPerNodoWbs(punto, ["1"]).get("1")!;
  expect(nodo.input).toEqual({ bac: 300, pv: 300, ev: 100, ac: 90 });
  expect(nodo.output.cpi).toBeCloseTo(100 / 90, 12);
});

describe("the series computed a few snapshots at a time", () => {
  /** The project's snapshots out of date order, with a date shared by two of them. */
  const disordinato = (): DatiMonitoraggio => {
    const p = progetto(true);
    const [a, b, c] = p.snapshot as [DatiMonitoraggio["snapshot"][number], DatiMonitoraggio["snapshot"][number], DatiMonitoraggio["snapshot"][number]];
    return {
      ...p,
      snapshot: [
        c,
        { id: 11, data: "2025-01-09", etichetta: null, sorgente: "manuale", righe: [{ uid: "2", pct: 0.5, ac: 210 }] },
        a,
        b,
        { id: 2, data: "2025-01-02", etichetta: null, sorgente: "manuale", righe: [] },
      ],
    };
  };
  const misure = (v: ReturnType<typeof costruisciVistaMonitoraggio>) =>
    v.punti.map((p) => ({
      id: p.snapshotId,
      data: p.data,
      totali: [p.pv, p.ev, p.ac],
      evm: p.evm,
      perWbs: { ...p.perWbsMisure },
      perTask: Object.fromEntries(Object.keys(p.perTaskMisure).map((k) => [k, { ...p.perTaskMisure[k], ...p.perTask[k] }])),
    }));

  test.each([{ nome: "one snapshot per piece", pezzo: 1 }, { nome: "two per piece", pezzo: 2 }, { nome: "all in one piece", pezzo: 50 }])(
    "$nome gives the points of one whole computation",
    async ({ pezzo }) => {
      const dati = disordinato();
      let pause = 0;
      const aPezzi = await costruisciVistaMonitoraggioAPezzi(dati, pezzo, async () => {
        pause++;
      });
      const intera = costruisciVistaMonitoraggio(dati);
      expect(misure(aPezzi)).toEqual(misure(intera));
      expect(aPezzi.bac).toBe(intera.bac);
      expect(aPezzi.avvisi).toEqual(intera.avvisi);
      expect(pause).toBe(Math.ceil(5 / pezzo) - 1);
    },
  );
});
