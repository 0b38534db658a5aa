import { describe, expect, test } from "vitest";
import { evmIndices } from "@orvana/engine";
import { calcolaEarnedSchedule, deviazioniPrincipali, tcpiDaSegnalare, testoCopertura, testoSvT } from "./calcoli";
import { costruisciVistaMonitoraggio, SOGLIE_SEMAFORO, type DatiMonitoraggio, type EvmPoint } from "./vistaMonitoraggio";

/** One task of 1000 planned over ten days from 2025-01-01: 100 of planned value a day. */
function progetto(pct: number, statusDate = "2025-01-03"): DatiMonitoraggio {
  return {
    wbs: [{ codice: "1", budget: 1000 }],
    task: [{ uid: "1", wbs: "1", filone: null, riepilogo: false, inizio: "2025-01-01", fine: "2025-01-11", costoBaseline: 0 }],
    snapshot: [{ id: 1, data: statusDate, etichetta: null, sorgente: "manuale", righe: [{ uid: "1", pct, ac: 100 }] }],
    checkpoint: [],
  };
}

describe("earned schedule on the planned-value curve of the whole plan", () => {
  test("work ahead of the last status date earns schedule beyond it", () => {
    // EV 600 on day 2: the snapshot points stop at PV 200, the plan reaches 600 on day 6.
    const vista = costruisciVistaMonitoraggio(progetto(0.6));
    const esito = calcolaEarnedSchedule(vista, vista.punti[0]!, "2025-01-01", "2025-01-11");
    expect(esito?.risultato.es).toBeCloseTo(6, 9);
    expect(esito?.risultato.at).toBe(2);
    expect(esito?.risultato.spiT).toBeCloseTo(3, 9);
    expect(esito?.risultato.svT).toBeCloseTo(4, 9);
    expect(esito?.risultato.estimatedFinish).toBe("2025-01-05");
    expect(esito?.curva[0]).toEqual({ date: "2025-01-01", cumulative: 0 });
    expect(esito?.curva.at(-1)).toEqual({ date: "2025-01-11", cumulative: 1000 });
  });

  test("work behind plan interpolates between the plan's own days", () => {
    const vista = costruisciVistaMonitoraggio(progetto(0.25, "2025-01-06"));
    const esito = calcolaEarnedSchedule(vista, vista.punti[0]!, "2025-01-01", "2025-01-11");
    expect(esito?.risultato.es).toBeCloseTo(2.5, 9);
    expect(esito?.risultato.svT).toBeCloseTo(-2.5, 9);
  });

  test.each([
    { nome: "no start date", inizio: null, fine: "2025-01-11" },
    { nome: "no planned end", inizio: "2025-01-01", fine: null },
  ])("$nome: no earned schedule", ({ inizio, fine }) => {
    const vista = costruisciVistaMonitoraggio(progetto(0.5));
    expect(calcolaEarnedSchedule(vista, vista.punti[0]!, inizio, fine)).toBeNull();
  });
});

describe("what the forecast shows", () => {
  test.each([
    { nome: "exactly 1.1 needs no warning", tcpi: 1.1, atteso: false },
    { nome: "1.1001 does", tcpi: 1.1001, atteso: true },
    { nome: "an undefined TCPI does not", tcpi: null, atteso: false },
  ])("TCPI: $nome", ({ tcpi, atteso }) => {
    expect(tcpiDaSegnalare(tcpi)).toBe(atteso);
  });

  test.each([
    { nome: "zero", svT: 0, atteso: "0,00 d" },
    { nome: "a gain", svT: 2.5, atteso: "+2,50 d" },
    { nome: "a delay", svT: -1.25, atteso: "-1,25 d" },
  ])("SV(t) $nome", ({ svT, atteso }) => {
    expect(testoSvT(svT)).toBe(atteso);
  });

  test("coverage in percent with two decimals", () => {
    expect(testoCopertura(0.6)).toBe("60,00%");
  });
});

test("top deviations: ten at most, by the size of CV whatever its sign", () => {
  const cv = [10, -500, 300, 20, 30, 40, 50, 60, 70, 80, 90, 1];
  const perWbs = Object.fromEntries(
    cv.map((v, i) => [`${i + 1}.1`, evmIndices({ bac: 1000, pv: 500, ev: 500, ac: 500 - v }, SOGLIE_SEMAFORO)]),
  );
  const righe = deviazioniPrincipali({ perWbs } as unknown as EvmPoint);
  expect(righe).toHaveLength(10);
  expect(righe.slice(0, 3).map((r) => r.codice)).toEqual(["2.1", "3.1", "11.1"]);
  expect(righe.map((r) => r.codice)).not.toContain("12.1");
  expect(righe.map((r) => r.codice)).not.toContain("1.1");
});
