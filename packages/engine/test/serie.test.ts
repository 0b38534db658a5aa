import { describe, expect, test } from "vitest";
import {
  evmIndices,
  evmTimeSeries,
  plannedValueAt,
  spreadWbsBudget,
  sumMeasures,
  type EvmSeries,
  type SeriesSnapshot,
  type SeriesTask,
  type WbsBudget,
} from "../src/index.js";

const soglie = { greenThreshold: 0.95, yellowThreshold: 0.85 };

function task(uid: string, wbs: string | null, parziale: Partial<SeriesTask> = {}): SeriesTask {
  return { uid, wbs, filone: null, riepilogo: false, start: null, finish: null, costoBaseline: 0, ...parziale };
}

describe("spreadWbsBudget", () => {
  test.each([
    { nome: "per_costo_baseline", costi: [300, 700], attesi: [300, 700] },
    { nome: "costi_nulli_in_parti_uguali", costi: [0, 0], attesi: [500, 500] },
    { nome: "costi_che_si_annullano_in_parti_uguali", costi: [300, -300], attesi: [500, 500] },
  ])("$nome", ({ costi, attesi }) => {
    const { budgetTask, warnings } = spreadWbsBudget(
      [{ codice: "1.1", budget: 1000 }],
      [task("A", "1.1", { costoBaseline: costi[0]! }), task("B", "1.1", { costoBaseline: costi[1]! })],
    );
    expect(budgetTask["A"]).toBeCloseTo(attesi[0]!, 9);
    expect(budgetTask["B"]).toBeCloseTo(attesi[1]!, 9);
    expect(warnings).toEqual([]);
  });

  test("nodo senza budget: WBS_NO_BUDGET e task a zero", () => {
    const { budgetTask, warnings } = spreadWbsBudget([{ codice: "1.2", budget: null }], [task("A", "1.2", { costoBaseline: 50 })]);
    expect(budgetTask["A"]).toBe(0);
    expect(warnings).toEqual([{ code: "WBS_NO_BUDGET", message: "Nodo WBS 1.2: nessun budget assegnato", ref: "§3.4" }]);
  });

  test("nessuna eredità tra nodo padre e figlio", () => {
    const { budgetTask, warnings } = spreadWbsBudget(
      [
        { codice: "2", budget: 500 },
        { codice: "2.1", budget: 80 },
      ],
      [task("A", "2.1", { costoBaseline: 1 })],
    );
    expect(budgetTask["A"]).toBe(80);
    expect(warnings).toEqual([
      { code: "WBS_BUDGET_UNALLOCABLE", message: "Nodo WBS 2: budget senza task su cui distribuirlo", ref: "§3.4" },
    ]);
  });

  test("un riepilogo non riceve nulla; se è l'unico task il budget resta senza destinatario", () => {
    const { budgetTask, warnings } = spreadWbsBudget([{ codice: "3", budget: 900 }], [task("S", "3", { riepilogo: true })]);
    expect(Object.keys(budgetTask)).toEqual([]);
    expect(warnings.map((w) => w.code)).toEqual(["WBS_BUDGET_UNALLOCABLE"]);
  });

  test("ordine degli avvisi: tutti i nodi senza budget, poi tutti i budget senza task", () => {
    const budget: WbsBudget[] = [
      { codice: "9", budget: 10 },
      { codice: "1", budget: 100 },
      { codice: "1", budget: null }, // the later entry of a code counts
      { codice: "8", budget: 0 }, // a zero budget needs nowhere to go
      { codice: "7", budget: 5 },
    ];
    const { warnings } = spreadWbsBudget(budget, [task("A", "4"), task("B", "1"), task("C", null, { costoBaseline: 1 })]);
    expect(warnings.map((w) => w.message)).toEqual([
      "Nodo WBS 4: nessun budget assegnato",
      "Nodo WBS 1: nessun budget assegnato",
      "Nodo WBS 9: budget senza task su cui distribuirlo",
      "Nodo WBS 7: budget senza task su cui distribuirlo",
    ]);
  });

  test("nodo a budget zero: task a zero senza avviso", () => {
    const { budgetTask, warnings } = spreadWbsBudget([{ codice: "5", budget: 0 }], [task("A", "5", { costoBaseline: 3 })]);
    expect(budgetTask["A"]).toBe(0);
    expect(warnings).toEqual([]);
  });
});

describe("plannedValueAt", () => {
  test.each([
    { nome: "a_metà", start: "2025-01-01", finish: "2025-01-11", data: "2025-01-06", pv: 500 },
    { nome: "al_giorno_di_inizio", start: "2025-01-01", finish: "2025-01-11", data: "2025-01-01", pv: 0 },
    { nome: "prima_dell_inizio", start: "2025-01-01", finish: "2025-01-11", data: "2024-12-01", pv: 0 },
    { nome: "alla_fine", start: "2025-01-01", finish: "2025-01-11", data: "2025-01-11", pv: 1000 },
    { nome: "dopo_la_fine", start: "2025-01-01", finish: "2025-01-11", data: "2026-01-01", pv: 1000 },
    { nome: "durata_zero_il_giorno_stesso", start: "2025-01-01", finish: "2025-01-01", data: "2025-01-01", pv: 1000 },
    { nome: "durata_zero_il_giorno_prima", start: "2025-01-01", finish: "2025-01-01", data: "2024-12-31", pv: 0 },
    { nome: "fine_prima_dell_inizio", start: "2025-01-10", finish: "2025-01-01", data: "2025-01-05", pv: 0 },
    { nome: "fine_prima_dell_inizio_dopo", start: "2025-01-10", finish: "2025-01-01", data: "2025-01-10", pv: 1000 },
    { nome: "senza_fine_dall_inizio", start: "2025-01-10", finish: null, data: "2025-01-10", pv: 1000 },
    { nome: "senza_inizio", start: null, finish: "2025-01-11", data: "2025-01-06", pv: 0 },
  ])("$nome: $pv", ({ start, finish, data, pv }) => {
    expect(plannedValueAt(1000, start, finish, data)).toBeCloseTo(pv, 9);
  });

  test("budget 1 dà la percentuale pianificata", () => {
    expect(plannedValueAt(1, "2025-01-01", "2025-01-05", "2025-01-02")).toBeCloseTo(0.25, 12);
  });

  test("senza inizio la fine non viene letta; con inizio una data non valida solleva", () => {
    expect(plannedValueAt(1000, null, "non-una-data", "2025-01-01")).toBe(0);
    expect(() => plannedValueAt(1000, "2025-01-01", "2025-02-29", "2025-03-01")).toThrow("data inesistente: 2025-02-29");
    expect(() => plannedValueAt(1000, "2025-01-01", null, "ieri")).toThrow("data non in formato YYYY-MM-DD: ieri");
  });
});

describe("sumMeasures", () => {
  test("somma campo per campo e ignora i campi in più", () => {
    expect(
      sumMeasures([
        { bac: 1, pv: 2, ev: 3, ac: 4 },
        { bac: 10, pv: 20, ev: 30, ac: 40 },
      ]),
    ).toEqual({ bac: 11, pv: 22, ev: 33, ac: 44 });
  });
  test("lista vuota: tutti zero", () => {
    expect(sumMeasures([])).toEqual({ bac: 0, pv: 0, ev: 0, ac: 0 });
  });
});

describe("evmTimeSeries", () => {
  const budget: WbsBudget[] = [
    { codice: "1.1", budget: 1000 },
    { codice: "2", budget: 600 },
    { codice: "1.2", budget: null },
  ];
  const compiti: SeriesTask[] = [
    task("A", "1.1", { filone: "Civile", start: "2025-01-01", finish: "2025-01-11", costoBaseline: 300 }),
    task("B", "1.1", { filone: "Impianti", start: "2025-01-01", finish: "2025-01-21", costoBaseline: 700 }),
    task("C", "2", { filone: "Civile", start: "2025-01-06", finish: "2025-01-06" }),
    task("D", "1.2", { start: "2025-01-01", finish: "2025-01-05" }),
    task("S", "1.1", { riepilogo: true, start: "2025-01-01", finish: "2025-01-21" }),
    task("N", null, { start: "2025-01-01", finish: "2025-01-02" }),
  ];
  const snapshot: SeriesSnapshot[] = [
    { date: "2025-03-01", righe: [] },
    {
      date: "2025-01-06",
      righe: [
        { uid: "A", pct: 0.2, ac: 999 },
        { uid: "A", pct: 0.6, ac: 200 }, // the later row of a UID counts
        { uid: "C", pct: 1, ac: 650 },
        { uid: "S", pct: 1, ac: 5000 }, // summary: never enters the series
        { uid: "N", pct: 1, ac: 5000 }, // no WBS: never enters the series
        { uid: "Z", pct: 1, ac: 7 }, // not a task of the plan
      ],
    },
  ];
  const serie = evmTimeSeries(budget, compiti, snapshot, soglie);
  const [gennaio, marzo] = serie.punti;

  test("BAC, quote e avvisi della ripartizione", () => {
    expect(serie.bac).toBeCloseTo(1600, 9);
    expect(serie.budgetTask).toEqual({ A: 300, B: 700, C: 600, D: 0 });
    expect(serie.warnings.map((w) => w.code)).toEqual(["WBS_NO_BUDGET"]);
  });

  test("i punti seguono la data di stato", () => {
    expect(serie.punti.map((p) => p.date)).toEqual(["2025-01-06", "2025-03-01"]);
  });

  test("misure di un punto", () => {
    // A: pv 300 × 5/10, B: 700 × 5/20, C: milestone due on the day.
    expect(gennaio!.pv).toBeCloseTo(150 + 175 + 600, 9);
    expect(gennaio!.ev).toBeCloseTo(180 + 600, 9);
    expect(gennaio!.ac).toBeCloseTo(850, 9);
    expect(gennaio!.perTaskMisure["A"]).toEqual({ wbs: "1.1", uid: "A", filone: "Civile", bac: 300, pv: 150, ev: 180, ac: 200 });
    expect(gennaio!.perTaskMisure["B"]).toMatchObject({ ev: 0, ac: 0 });
    expect(gennaio!.evm).toEqual(evmIndices({ bac: serie.bac, pv: gennaio!.pv, ev: gennaio!.ev, ac: gennaio!.ac }, soglie));
  });

  test("per nodo WBS e per filone, senza i task senza filone", () => {
    expect(Object.keys(gennaio!.perWbsMisure)).toEqual(["2", "1.1", "1.2"]);
    expect(gennaio!.perWbsMisure["1.1"]).toEqual({ bac: 1000, pv: 325, ev: 180, ac: 200 });
    expect(gennaio!.perWbs["1.1"]!.cpi).toBeCloseTo(0.9, 12);
    expect(Object.keys(gennaio!.perFiloneMisure)).toEqual(["Civile", "Impianti"]);
    expect(gennaio!.perFiloneMisure["Civile"]).toEqual({ bac: 900, pv: 750, ev: 780, ac: 850 });
    expect(gennaio!.perFilone["Impianti"]!.cpiLight).toBe("nd");
  });

  test("un'istantanea senza righe: EV e AC zero, PV che cresce, CPI non definito", () => {
    expect(marzo!.ev).toBe(0);
    expect(marzo!.ac).toBe(0);
    expect(marzo!.pv).toBeCloseTo(1600, 9);
    expect(marzo!.evm.cpi).toBeNull();
    expect(marzo!.evm.warnings.map((w) => w.code)).toEqual(["EVM_CPI_UNDEFINED", "EVM_NO_CPI"]);
    expect(serie.warnings.map((w) => w.code)).toEqual(["WBS_NO_BUDGET"]);
  });

  test("istantanee della stessa data restano nell'ordine dato, un punto ciascuna", () => {
    const s = evmTimeSeries(budget, compiti, [
      { date: "2025-02-01", righe: [{ uid: "A", pct: 0.1, ac: 1 }] },
      { date: "2025-01-01", righe: [] },
      { date: "2025-02-01", righe: [{ uid: "A", pct: 0.9, ac: 2 }] },
    ], soglie);
    expect(s.punti.map((p) => [p.date, p.ac])).toEqual([
      ["2025-01-01", 0],
      ["2025-02-01", 1],
      ["2025-02-01", 2],
    ]);
  });

  test("ordine delle chiavi: UID interi crescenti, poi gli altri nell'ordine dei task", () => {
    const uid = ["zeta", "10", "2", "007", "alfa", "0", "4294967295", "4294967294", "-1", "1.5"];
    const tasks = uid.map((u) => task(u, "1", { filone: u === "2" ? "9" : u === "zeta" ? "B" : "A" }));
    const s = evmTimeSeries([{ codice: "1", budget: 100 }], tasks, [{ date: "2025-01-01", righe: [] }], soglie);
    const attese = ["0", "2", "10", "4294967294", "zeta", "007", "alfa", "4294967295", "-1", "1.5"];
    expect(Object.keys(s.budgetTask)).toEqual(attese);
    expect(Object.keys(s.punti[0]!.perTask)).toEqual(attese);
    expect(Object.keys(s.punti[0]!.perTaskMisure)).toEqual(attese);
    // Workstream "9" is a whole number: it comes first; the others by first occurrence in budgetTask order.
    expect(Object.keys(s.punti[0]!.perFilone)).toEqual(["9", "A", "B"]);
  });

  test("UID, codici e filoni con nomi di proprietà dell'oggetto restano voci ordinarie", () => {
    const tasks = [
      task("__proto__", "constructor", { filone: "toString", costoBaseline: 1 }),
      task("hasOwnProperty", "constructor", { filone: "__proto__", costoBaseline: 1 }),
    ];
    const s = evmTimeSeries([{ codice: "constructor", budget: 200 }], tasks, [{ date: "2025-01-01", righe: [{ uid: "__proto__", pct: 1, ac: 50 }] }], soglie);
    expect(Object.keys(s.budgetTask)).toEqual(["__proto__", "hasOwnProperty"]);
    expect(s.budgetTask["__proto__"]).toBe(100);
    expect(s.punti[0]!.perTaskMisure["__proto__"]!.ev).toBe(100);
    expect(s.punti[0]!.perWbsMisure["constructor"]).toEqual({ bac: 200, pv: 0, ev: 100, ac: 50 });
    expect(Object.keys(s.punti[0]!.perFiloneMisure)).toEqual(["toString", "__proto__"]);
    expect(JSON.stringify(s.budgetTask)).toBe('{"__proto__":100,"hasOwnProperty":100}');
  });

  test("senza istantanee nessun punto e nessuna data letta", () => {
    const s = evmTimeSeries(budget, [task("A", "1.1", { start: "non-una-data" })], [], soglie);
    expect(s.punti).toEqual([]);
    expect(s.bac).toBe(1000);
  });

  test.each([
    { nome: "data_di_stato", compiti: [task("A", "1.1")], data: "2025-02-30", messaggio: "data inesistente: 2025-02-30" },
    { nome: "inizio_di_un_task", compiti: [task("A", "1.1", { start: "2025/01/01" })], data: "2025-01-01", messaggio: "data non in formato YYYY-MM-DD: 2025/01/01" },
    { nome: "fine_di_un_task", compiti: [task("A", "1.1", { start: "2025-01-01", finish: "2025-00-01" })], data: "2025-01-01", messaggio: "data non valida: 2025-00-01" },
  ])("data non valida ($nome): l'intera serie fallisce", ({ compiti: t, data, messaggio }) => {
    expect(() => evmTimeSeries(budget, t, [{ date: data, righe: [] }], soglie)).toThrow(
      expect.objectContaining({ name: "EngineInputError", message: messaggio }),
    );
  });
});

describe("mappe per task di un punto", () => {
  const compiti = [task("10", "1", { costoBaseline: 1 }), task("2", "1", { costoBaseline: 3 }), task("S", "1", { riepilogo: true })];
  const [punto] = evmTimeSeries([{ codice: "1", budget: 400 }], compiti, [{ date: "2025-01-01", righe: [{ uid: "2", pct: 0.5, ac: 100 }] }], soglie).punti;
  const { perTask, perTaskMisure } = punto!;

  test("si leggono come oggetti semplici, nell'ordine delle chiavi", () => {
    const attese = {
      "2": { wbs: "1", uid: "2", filone: null, bac: 300, pv: 0, ev: 150, ac: 100 },
      "10": { wbs: "1", uid: "10", filone: null, bac: 100, pv: 0, ev: 0, ac: 0 },
    };
    expect(perTaskMisure).toEqual(attese);
    expect({ ...perTaskMisure }).toEqual(attese);
    expect(JSON.parse(JSON.stringify(perTaskMisure))).toEqual(attese);
    expect(Object.entries(perTask).map(([uid, r]) => [uid, r.cpi])).toEqual([
      ["2", 1.5],
      ["10", null],
    ]);
    const chiavi: string[] = [];
    for (const uid in perTask) chiavi.push(uid);
    expect(chiavi).toEqual(["2", "10"]);
  });

  test("ogni chiave dà sempre lo stesso oggetto, uguale agli indici delle sue misure", () => {
    expect(perTask["2"]).toBe(perTask["2"]);
    expect(perTaskMisure["2"]).toBe(perTaskMisure["2"]);
    expect(perTask["2"]).toEqual(evmIndices(perTaskMisure["2"]!, soglie));
  });

  test("chiavi assenti, nomi di proprietà e prototipo come in una mappa senza prototipo", () => {
    expect("2" in perTask).toBe(true);
    expect("S" in perTask).toBe(false);
    expect("toString" in perTask).toBe(false);
    expect(perTask["S"]).toBeUndefined();
    expect(perTask["constructor"]).toBeUndefined();
    expect(Object.getPrototypeOf(perTask)).toBeNull();
    expect(Object.hasOwn(perTaskMisure, "10")).toBe(true);
  });

  test("i valori derivati non si possono sovrascrivere", () => {
    expect(() => {
      (perTask as Record<string, unknown>)["2"] = null;
    }).toThrow(TypeError);
    expect(() => delete (perTaskMisure as Record<string, unknown>)["2"]).toThrow(TypeError);
    expect(perTaskMisure["2"]!.ev).toBe(150);
  });
});

describe("righe di un'istantanea in colonne", () => {
  /** Un piano generato: nodi su due livelli, riepiloghi, task senza WBS o senza date, righe ripetute e UID ignoti. */
  function piano(numeroTask: number, numeroSnapshot: number) {
    let seme = 20250101;
    const caso = () => (seme = (seme * 1103515245 + 12345) % 2147483648) / 2147483648;
    const nodi: WbsBudget[] = Array.from({ length: 12 }, (_, n) => ({
      codice: n < 3 ? String(n + 1) : `${(n % 3) + 1}.${Math.floor(n / 3)}`,
      budget: n % 5 === 4 ? null : Math.round(caso() * 1e7) / 100,
    }));
    const compiti: SeriesTask[] = Array.from({ length: numeroTask }, (_, i) => {
      const giorno = 1 + Math.floor(caso() * 28);
      return task(String(i + 1), i % 23 === 0 ? null : nodi[i % nodi.length]!.codice, {
        filone: i % 4 === 0 ? null : `Filone ${i % 3}`,
        riepilogo: i % 31 === 0,
        start: i % 17 === 0 ? null : `2025-0${1 + (i % 3)}-${String(giorno).padStart(2, "0")}`,
        finish: i % 13 === 0 ? null : `2025-0${4 + (i % 5)}-${String(giorno).padStart(2, "0")}`,
        costoBaseline: Math.round(caso() * 1e6) / 100,
      });
    });
    const istantanee: SeriesSnapshot[] = Array.from({ length: numeroSnapshot }, (_, s) => {
      const righe = compiti
        .filter(() => caso() < 0.85)
        .map((t) => ({ uid: t.uid, pct: Math.min(1, caso() * (s + 1) / numeroSnapshot), ac: Math.round(caso() * 1e7) / 100 }));
      righe.push({ uid: "ignoto", pct: 0.5, ac: 10 }, { uid: compiti[7]!.uid, pct: 0.9, ac: 999.99 });
      return { date: `2025-${String(1 + (s % 12)).padStart(2, "0")}-${String(1 + ((s * 7) % 28)).padStart(2, "0")}`, righe };
    });
    return { nodi, compiti, istantanee };
  }

  /** Ogni punto, nodo, filone e task uguale fino all'ultima cifra, con le chiavi nello stesso ordine. */
  function stessiPunti(calcolata: EvmSeries, attesa: EvmSeries) {
    calcolata.punti.forEach((p, n) => {
      const q = attesa.punti[n]!;
      expect([p.date, p.pv, p.ev, p.ac]).toEqual([q.date, q.pv, q.ev, q.ac]);
      expect(p.evm).toEqual(q.evm);
      for (const mappa of ["perWbs", "perWbsMisure", "perFilone", "perFiloneMisure", "perTask", "perTaskMisure"] as const) {
        expect(Object.keys(p[mappa])).toEqual(Object.keys(q[mappa]));
        expect(p[mappa]).toEqual(q[mappa]);
      }
    });
  }

  test("la stessa serie fino all'ultima cifra, per ogni punto, nodo, filone e task", () => {
    const { nodi, compiti, istantanee } = piano(1500, 14);
    const inColonne = istantanee.map(({ date, righe }) => {
      const r = righe as readonly { uid: string; pct: number; ac: number }[];
      return { date, righe: { uid: r.map((x) => x.uid), pct: Float64Array.from(r, (x) => x.pct), ac: r.map((x) => x.ac) } };
    });
    const record = evmTimeSeries(nodi, compiti, istantanee, soglie);
    const colonne = evmTimeSeries(nodi, compiti, inColonne, soglie);
    expect(colonne.punti).toHaveLength(14);
    expect(colonne.bac).toBe(record.bac);
    expect(colonne.warnings).toEqual(record.warnings);
    stessiPunti(colonne, record);
    // Il confronto vede le cifre: un centesimo in più sull'ultima riga (quella ripetuta) dà un'altra serie.
    const altra = inColonne.map((s, k) =>
      k === 3 ? { ...s, righe: { ...s.righe, ac: s.righe.ac.map((x, i, tutte) => (i === tutte.length - 1 ? x + 0.01 : x)) } } : s,
    );
    expect(evmTimeSeries(nodi, compiti, altra, soglie).punti.map((p) => p.ac)).not.toEqual(record.punti.map((p) => p.ac));
  });

  test("righe per posizione nell'elenco dei task: la stessa serie fino all'ultima cifra", () => {
    const generato = piano(1500, 14);
    // UID di ogni forma (numeri fuori ordine, testi) e un UID ripetuto: il task più avanti nell'elenco è quello della
    // serie, e la riga che nomina il primo va a lui come la riga per UID.
    const uid = (i: number) => (i % 3 === 0 ? `T${i}` : String((i * 7919) % 100000));
    const compiti = generato.compiti.map((t, i) => ({ ...t, uid: uid(i) }));
    compiti.push({ ...compiti[10]!, costoBaseline: 1234.5, start: "2025-02-01", finish: "2025-05-01" });
    const nuovoUid = new Map(generato.compiti.map((t, i) => [t.uid, uid(i)]));
    const istantanee = generato.istantanee.map(({ date, righe }) => ({
      date,
      righe: (righe as readonly { uid: string; pct: number; ac: number }[]).map((r) => ({ ...r, uid: nuovoUid.get(r.uid) ?? r.uid })),
    }));
    const posizioneDi = new Map<string, number>();
    compiti.forEach((t, p) => {
      if (!posizioneDi.has(t.uid)) posizioneDi.set(t.uid, p);
    });
    // Le righe di UID ignoti diventano posizioni fuori dall'elenco, di ogni specie.
    const fuori = [compiti.length, -1, 2.5, Number.NaN];
    const inPosizioni = istantanee.map(({ date, righe }, s) => ({
      date,
      righe: {
        posizione: righe.map((r) => posizioneDi.get(r.uid) ?? fuori[s % fuori.length]!),
        pct: Float64Array.from(righe, (r) => r.pct),
        ac: righe.map((r) => r.ac),
      },
    }));
    const record = evmTimeSeries(generato.nodi, compiti, istantanee, soglie);
    const posizioni = evmTimeSeries(generato.nodi, compiti, inPosizioni, soglie);
    expect(posizioni.bac).toBe(record.bac);
    expect(posizioni.budgetTask).toEqual(record.budgetTask);
    expect(posizioni.warnings).toEqual(record.warnings);
    expect(posizioni.punti).toHaveLength(14);
    stessiPunti(posizioni, record);
    // Il task ripetuto ha davvero le sue righe, e una posizione spostata di uno dà un'altra serie.
    expect(record.punti[5]!.perTaskMisure[compiti[10]!.uid]!.bac).toBeGreaterThan(0);
    const spostata = inPosizioni.map((s, k) =>
      k === 3 ? { ...s, righe: { ...s.righe, posizione: s.righe.posizione.map((p, i) => (i === 0 ? p + 1 : p)) } } : s,
    );
    expect(evmTimeSeries(generato.nodi, compiti, spostata, soglie).punti.map((p) => p.ev)).not.toEqual(record.punti.map((p) => p.ev));
  });
});
