import { describe, expect, test } from "vitest";
import {
  addDays,
  daysBetween,
  earnedSchedule,
  earnedScheduleCore,
  plannedValueAt,
  plannedValueCurve,
  spreadWbsBudget,
  type PvCurvePoint,
  type SeriesTask,
} from "../src/index.js";

const inizio = "2025-01-01";
const curvaEsempio: PvCurvePoint[] = [
  { date: "2025-01-11", cumulative: 100 },
  { date: "2025-01-21", cumulative: 300 },
  { date: "2025-01-31", cumulative: 600 },
];

function es(ev: number, curva = curvaEsempio, bac = 1000) {
  return earnedSchedule({ pvCurve: curva, ev, bac, statusDate: "2025-01-31", startDate: inizio, plannedEndDate: "2025-04-11" });
}

describe("earnedSchedule", () => {
  test("esempio: ES dentro un segmento della curva", () => {
    const r = es(400);
    expect(r.at).toBe(30);
    expect(r.pd).toBe(100);
    expect(r.es).toBeCloseTo(23.3333333, 6);
    expect(r.spiT).toBeCloseTo(0.7778, 4);
    expect(r.svT).toBeCloseTo(-6.6667, 4);
    expect(r.ieacT).toBeCloseTo(128.57, 2);
    expect(r.estimatedFinish).toBe("2025-05-10");
    expect(Object.keys(r)).toEqual(["es", "at", "pd", "spiT", "svT", "ieacT", "estimatedFinish"]);
  });

  test.each([
    { nome: "ev_zero", ev: 0, atteso: 0 },
    { nome: "ev_negativo", ev: -5, atteso: 0 },
    { nome: "ev_uguale_bac", ev: 1000, atteso: 100 },
    { nome: "ev_oltre_bac", ev: 1500, atteso: 100 },
    { nome: "ev_su_un_punto_della_curva", ev: 300, atteso: 20 },
    { nome: "ev_oltre_l_ultimo_valore", ev: 700, atteso: 30 },
    { nome: "ev_sul_primo_punto", ev: 100, atteso: 10 },
    { nome: "ev_sotto_il_primo_punto_dall_origine", ev: 50, atteso: 5 },
  ])("$nome: ES = $atteso", ({ ev, atteso }) => {
    expect(es(ev).es).toBeCloseTo(atteso, 9);
  });

  test("EV nullo: SPI(t) 0 e nessuna previsione", () => {
    const r = es(0);
    expect(r.spiT).toBe(0);
    expect(r.svT).toBe(-30);
    expect(r.ieacT).toBeNull();
    expect(r.estimatedFinish).toBeNull();
  });

  test("EV ≥ BAC vale la durata pianificata anche senza curva", () => {
    const r = es(1000, []);
    expect(r.es).toBe(100);
    expect(r.ieacT).toBeCloseTo(30, 9);
    expect(r.estimatedFinish).toBe("2025-01-31");
  });

  test.each([
    { nome: "stato_al_giorno_di_inizio", stato: "2025-01-01", at: 0 },
    { nome: "stato_prima_dell_inizio", stato: "2024-12-20", at: -12 },
  ])("$nome: AT ≤ 0, nessun indice né previsione", ({ stato, at }) => {
    const r = earnedSchedule({ pvCurve: curvaEsempio, ev: 400, bac: 1000, statusDate: stato, startDate: inizio, plannedEndDate: "2025-04-11" });
    expect(r.at).toBe(at);
    expect(r.spiT).toBeNull();
    expect(r.ieacT).toBeNull();
    expect(r.estimatedFinish).toBeNull();
  });

  test.each([
    { nome: "stato", campo: { statusDate: "2025-02-30" }, messaggio: "data inesistente: 2025-02-30" },
    { nome: "inizio", campo: { startDate: "01/01/2025" }, messaggio: "data non in formato YYYY-MM-DD: 01/01/2025" },
    { nome: "fine_pianificata", campo: { plannedEndDate: "2025-13-01" }, messaggio: "data non valida: 2025-13-01" },
    { nome: "punto_della_curva", campo: { pvCurve: [{ date: "2025-1-11", cumulative: 1 }] }, messaggio: "data non in formato YYYY-MM-DD: 2025-1-11" },
  ])("data non valida ($nome): EngineInputError", ({ campo, messaggio }) => {
    const base = { pvCurve: curvaEsempio, ev: 400, bac: 1000, statusDate: "2025-01-31", startDate: inizio, plannedEndDate: "2025-04-11" };
    expect(() => earnedSchedule({ ...base, ...campo })).toThrow(expect.objectContaining({ name: "EngineInputError", message: messaggio }));
  });
});

describe("earnedScheduleCore", () => {
  const plateau = [
    { t: 10, pv: 100 },
    { t: 20, pv: 100 },
    { t: 30, pv: 200 },
  ];

  test.each([
    { nome: "ev_sul_plateau_va_alla_fine_del_plateau", ev: 100, atteso: 20 },
    { nome: "ev_dopo_il_plateau", ev: 150, atteso: 25 },
    { nome: "ev_prima_del_plateau_dall_origine", ev: 40, atteso: 4 },
  ])("$nome: ES = $atteso", ({ ev, atteso }) => {
    expect(earnedScheduleCore(plateau, ev, 1000, 20, 60).es).toBeCloseTo(atteso, 9);
  });

  test.each([
    { nome: "un_solo_punto_ev_sopra", punti: [{ t: 12, pv: 100 }], ev: 150, atteso: 12 },
    { nome: "un_solo_punto_ev_sotto", punti: [{ t: 12, pv: 100 }], ev: 25, atteso: 3 },
    { nome: "curva_vuota", punti: [], ev: 150, atteso: 0 },
    { nome: "curva_che_scende_ev_sotto_al_primo", punti: [{ t: 10, pv: 500 }, { t: 20, pv: 300 }], ev: 400, atteso: 8 },
  ])("$nome: ES = $atteso", ({ punti, ev, atteso }) => {
    expect(earnedScheduleCore(punti, ev, 1000, 20, 60).es).toBeCloseTo(atteso, 9);
  });

  test("SPI(t), SV(t) e IEAC(t) derivano da ES", () => {
    const r = earnedScheduleCore([{ t: 0, pv: 0 }, { t: 40, pv: 400 }], 300, 1000, 20, 100);
    expect(r.es).toBeCloseTo(30, 9);
    expect(r.spiT).toBeCloseTo(1.5, 12);
    expect(r.svT).toBeCloseTo(10, 9);
    expect(r.ieacT).toBeCloseTo(100 / 1.5, 9);
  });
});

function task(uid: string, start: string | null, finish: string | null, parziale: Partial<SeriesTask> = {}): SeriesTask {
  return { uid, wbs: "1", filone: null, riepilogo: false, start, finish, costoBaseline: 1, ...parziale };
}

/** The curve's value at a day offset, by linear interpolation between its points. */
function valoreCurva(curva: PvCurvePoint[], giorno: number): number {
  const punti = curva.map((p) => ({ t: daysBetween(inizio, p.date), pv: p.cumulative }));
  let valore = punti[0]!.pv;
  for (let i = 0; i + 1 < punti.length; i++) {
    const a = punti[i]!;
    const b = punti[i + 1]!;
    if (giorno >= a.t && giorno <= b.t) valore = b.t === a.t ? b.pv : a.pv + ((giorno - a.t) / (b.t - a.t)) * (b.pv - a.pv);
  }
  return valore;
}

describe("plannedValueCurve", () => {
  const compiti = [
    task("1", "2025-01-01", "2025-01-11", { costoBaseline: 1000 }),
    task("2", "2025-01-06", "2025-01-16", { costoBaseline: 500 }),
    task("3", "2025-01-20", "2025-01-20", { costoBaseline: 250 }), // milestone: a step
    task("4", "2024-12-22", "2025-01-11", { costoBaseline: 200 }), // started before the project
    task("5", "2025-01-25", "2025-02-14", { costoBaseline: 400 }), // runs past the planned end
    task("6", null, null, { costoBaseline: 300 }), // no planned dates: never planned
    task("7", "2025-01-02", "2025-01-03", { riepilogo: true, costoBaseline: 999 }),
  ];
  const { budgetTask } = spreadWbsBudget([{ codice: "1", budget: 2650 }], compiti);
  const curva = plannedValueCurve(budgetTask, compiti, inizio, "2025-01-31");

  test("parte dall'origine, ha un punto a ogni piega e finisce alla fine pianificata", () => {
    expect(curva[0]).toEqual({ date: inizio, cumulative: 0 });
    expect(curva.map((p) => p.date)).toEqual([
      "2025-01-01", // origine
      "2025-01-01", // il lavoro iniziato prima dell'inizio
      "2025-01-06",
      "2025-01-11",
      "2025-01-16",
      "2025-01-19",
      "2025-01-20",
      "2025-01-25",
      "2025-01-31",
    ]);
  });

  test("in ogni giorno coincide con la somma dei valori pianificati dei task", () => {
    for (let giorno = 0; giorno <= 30; giorno++) {
      const data = addDays(inizio, giorno);
      let atteso = 0;
      for (const t of compiti) if (!t.riepilogo) atteso += plannedValueAt(budgetTask[t.uid] ?? 0, t.start, t.finish, data);
      expect(valoreCurva(curva, giorno), data).toBeCloseTo(atteso, 6);
    }
  });

  test("un progetto avanti sul piano ha ES oltre AT", () => {
    const semplici = [task("1", "2025-01-01", "2025-01-31", { costoBaseline: 1 })];
    const budget = spreadWbsBudget([{ codice: "1", budget: 3000 }], semplici).budgetTask;
    const piena = plannedValueCurve(budget, semplici, inizio, "2025-01-31");
    // At day 10 the plan holds 1000 €; 1500 € earned is the plan of day 15.
    const r = earnedSchedule({ pvCurve: piena, ev: 1500, bac: 3000, statusDate: "2025-01-11", startDate: inizio, plannedEndDate: "2025-01-31" });
    expect(r.es).toBeCloseTo(15, 9);
    expect(r.spiT).toBeCloseTo(1.5, 9);
    expect(r.svT).toBeCloseTo(5, 9);
    expect(r.estimatedFinish).toBe("2025-01-21");
  });

  test("fine pianificata non dopo l'inizio: resta la sola origine", () => {
    expect(plannedValueCurve(budgetTask, compiti, inizio, inizio)).toEqual([
      { date: inizio, cumulative: 0 },
      { date: inizio, cumulative: expect.closeTo(budgetTask["4"]! * 10 / 20, 6) },
    ]);
    expect(plannedValueCurve({}, [], inizio, "2024-12-01")).toEqual([{ date: inizio, cumulative: 0 }]);
  });

  test("una data non valida di un task solleva EngineInputError", () => {
    const guasti = [task("1", "2025-02-30", null)];
    expect(() => plannedValueCurve({ "1": 10 }, guasti, inizio, "2025-03-01")).toThrow("data inesistente: 2025-02-30");
  });
});
