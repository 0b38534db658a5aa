import { describe, expect, test } from "vitest";
import { calcolaSerieEvm, conIdCompleti, serieDaInviare, serieRicevuta } from "./serieEvm";
import { daVariazioni, type DatiMonitoraggioVariati } from "./variazioniMonitoraggio";
import {
  coperturaBac,
  costruisciVistaMonitoraggioAPezzi,
  filtraPerimetro,
  type DatiMonitoraggio,
  type EvmPoint,
  type RigaSnapshotMonitoraggio,
  type TaskMonitoraggio,
} from "./vistaMonitoraggio";

/** A deterministic plan: three WBS branches, work and summary tasks, two workstreams, a dozen weekly snapshots. */
function progetto(nTask: number, nSnapshot: number): DatiMonitoraggio {
  let seme = 7;
  const caso = () => ((seme = (seme * 1103515245 + 12345) % 2147483648) / 2147483648);
  const codici = ["1.1", "1.2", "1.2.1", "1.3", "2.1"];
  const task: TaskMonitoraggio[] = Array.from({ length: nTask }, (_, i) => {
    const inizio = new Date(Date.UTC(2025, 0, 1 + Math.floor(caso() * 60)));
    const fine = new Date(inizio.getTime() + (1 + Math.floor(caso() * 40)) * 86400000);
    return {
      uid: String(i + 1),
      wbs: codici[i % codici.length] as string,
      // A workstream named like a property of every object: a key of the maps like any other.
      filone: i % 3 === 0 ? "Impianti" : i % 3 === 1 ? "Strutture" : i % 7 === 2 ? "constructor" : null,
      riepilogo: i % 17 === 0,
      inizio: inizio.toISOString().slice(0, 10),
      // One date the engine refuses: that task plans no value and becomes a finding, on both roads.
      fine: i === 5 ? "2025-02-30" : fine.toISOString().slice(0, 10),
      costoBaseline: Math.round(caso() * 10000) / 4,
    };
  });
  const snapshot = Array.from({ length: nSnapshot }, (_, k) => ({
    id: 100 + k,
    data: new Date(Date.UTC(2025, 0, 7 + 7 * k)).toISOString().slice(0, 10),
    etichetta: k % 4 === 0 ? `Settimana ${k}` : null,
    sorgente: k % 2 === 0 ? "manuale" : "import_piano",
    righe: task.filter(() => caso() < 0.8).map((t) => ({ uid: t.uid, pct: Math.min(1, (k + caso()) / nSnapshot), ac: Math.round(caso() * 5000) })),
  }));
  return {
    wbs: codici.map((codice, i) => ({ codice, budget: i === 3 ? null : 50000 + i * 1000 })),
    task,
    snapshot,
    checkpoint: [{ data: "2025-02-01", nota: "Riesame", pctPianificato: 40, pctReale: 35, ac: 12000 }],
  };
}

const senzaTask = (punti: readonly EvmPoint[]) => punti.map(({ perTask: _a, perTaskMisure: _b, ...resto }) => resto);

/** The reply as `dati_monitoraggio` sends it with `colonne`: each snapshot's rows as three lists. */
function inColonne(dati: DatiMonitoraggio): DatiMonitoraggio {
  return {
    ...dati,
    snapshot: dati.snapshot.map((s) => {
      const righe = s.righe as RigaSnapshotMonitoraggio[];
      return { ...s, righe: { uid: righe.map((r) => r.uid), pct: righe.map((r) => r.pct), ac: righe.map((r) => r.ac) } };
    }),
  };
}

/**
 * The reply as `dati_monitoraggio` sends it with `variazioni` (each snapshot as what changed since the one before,
 * tasks by position), rebuilt by the worker's own `daVariazioni`.
 */
function perVariazioni(dati: DatiMonitoraggio): DatiMonitoraggio {
  const posizione = new Map(dati.task.map((t, p) => [t.uid, p]));
  let prima = new Map<number, [number, number]>();
  const variati: DatiMonitoraggioVariati = {
    ...dati,
    snapshot: dati.snapshot.map((s) => {
      const ora = new Map<number, [number, number]>();
      for (const r of s.righe as RigaSnapshotMonitoraggio[]) ora.set(posizione.get(r.uid) as number, [r.pct, r.ac]);
      const cambiate = [...ora].filter(([p, [pct, ac]]) => !Object.is(prima.get(p)?.[0], pct) || !Object.is(prima.get(p)?.[1], ac));
      const tolte = [...prima.keys()].filter((p) => !ora.has(p));
      prima = ora;
      return {
        ...s,
        righe: { posizione: cambiate.map(([p]) => p), pct: cambiate.map(([, [pct]]) => pct), ac: cambiate.map(([, [, ac]]) => ac), tolte },
      };
    }),
  };
  return daVariazioni(variati);
}

describe("the series built in the worker is the one the page built", () => {
  const dati = progetto(400, 12);
  const comeArriva = { righe: (d: DatiMonitoraggio) => d, colonne: inColonne, variazioni: perVariazioni };

  test.each([
    { nome: "the whole project", codice: null, forma: "righe" },
    { nome: "a scope with a descendant", codice: "1.2", forma: "righe" },
    { nome: "a scope without budget", codice: "1.3", forma: "righe" },
    { nome: "the whole project, from the reply in columns", codice: null, forma: "colonne" },
    { nome: "a scope, from the reply in columns", codice: "1.2", forma: "colonne" },
    { nome: "the whole project, from the reply as changes", codice: null, forma: "variazioni" },
    { nome: "a scope, from the reply as changes", codice: "1.2", forma: "variazioni" },
    { nome: "a scope without budget, from the reply as changes", codice: "1.3", forma: "variazioni" },
  ] as const)("$nome", async ({ codice, forma }) => {
    const filtrati = filtraPerimetro(dati, codice);
    const pagina = await costruisciVistaMonitoraggioAPezzi(filtrati, 10, async () => {});
    // As it reaches the page: copied between threads with its arrays moved, and given back its shape.
    const { serie: inviata, trasferibili } = serieDaInviare(calcolaSerieEvm(comeArriva[forma](dati), codice));
    const serie = serieRicevuta(structuredClone(inviata, { transfer: trasferibili }));
    expect(serie.copertura).toBe(coperturaBac(filtrati, codice));
    expect(serie.checkpoint).toEqual(dati.checkpoint);
    expect(serie.vista.bac).toBe(pagina.bac);
    expect(serie.vista.avvisi).toEqual(pagina.avvisi);
    expect([...serie.vista.budgetPerWbs]).toEqual([...pagina.budgetPerWbs]);
    expect(serie.vista.budgetTask).toEqual(pagina.budgetTask);
    expect(Object.keys(serie.vista.budgetTask)).toEqual(Object.keys(pagina.budgetTask));
    expect(Object.getPrototypeOf(serie.vista.budgetTask)).toBeNull();
    expect(serie.vista.taskSerie).toEqual(pagina.taskSerie);
    expect(serie.vista.punti.map((p) => p.snapshotId)).toEqual(pagina.punti.map((p) => p.snapshotId));
    expect(senzaTask(serie.vista.punti)).toEqual(senzaTask(pagina.punti));
    serie.vista.punti.forEach((p, n) => {
      const q = pagina.punti[n] as EvmPoint;
      // Shown in key order: the same order as the page's own maps.
      for (const m of ["perWbs", "perWbsMisure", "perFilone", "perFiloneMisure"] as const) {
        expect(Object.keys(p[m])).toEqual(Object.keys(q[m]));
        expect(Object.getPrototypeOf(p[m])).toBeNull();
      }
      expect(Object.keys(p.perTask)).toEqual([]);
    });
  });

  test("a reply without the snapshots' ids is left to the page's road, which pairs them", () => {
    expect(conIdCompleti(dati)).toBe(true);
    expect(conIdCompleti({ ...dati, snapshot: dati.snapshot.map(({ id: _id, ...s }) => s) })).toBe(false);
  });
});
