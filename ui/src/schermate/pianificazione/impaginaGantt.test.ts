import { describe, expect, test } from "vitest";
import { fasceMesi, impaginaGantt } from "./impaginaGantt";
import type { RigaGantt } from "./tipi";

function riga(uid: string, inizio: string | null, fine: string | null, campi: Partial<RigaGantt> = {}): RigaGantt {
  return {
    id: Number(uid),
    uid,
    nome: `T${uid}`,
    wbs: null,
    inizio,
    fine,
    inizioBaseline: null,
    fineBaseline: null,
    durataGiorni: null,
    critico: false,
    riepilogo: false,
    milestone: false,
    pct: 0,
    predecessori: [],
    livello: 0,
    ...campi,
  };
}

const P = 18;

describe("impaginaGantt", () => {
  test("without dated rows the result is empty", () => {
    const r = impaginaGantt([riga("1", "2025-03-03", null)], null);
    expect(r).toMatchObject({ giorni: [], larghezzaPx: 0, barre: [], frecce: [], conDate: 0, inizio: null, fine: null });
  });

  test("the range runs three days either side, baseline dates of undated rows included", () => {
    const r = impaginaGantt(
      [
        riga("1", "2025-03-05", "2025-03-07"),
        riga("2", null, null, { inizioBaseline: "2025-03-03", fineBaseline: "2025-03-12" }),
      ],
      null,
    );
    expect(r.giorni[0].iso).toBe("2025-02-28");
    expect(r.giorni.at(-1)?.iso).toBe("2025-03-15");
    expect(r.larghezzaPx).toBe(r.giorni.length * P);
    expect([r.inizio, r.fine, r.conDate]).toEqual(["2025-03-05", "2025-03-07", 1]);
  });

  test("weekends follow the calendar's mask and holidays its list", () => {
    const r = impaginaGantt([riga("1", "2025-03-07", "2025-03-10")], { maschera: 31 | 32, festivi: ["2025-03-10"] });
    const giorno = (iso: string) => r.giorni.find((g) => g.iso === iso)!;
    expect(giorno("2025-03-08")).toMatchObject({ settimana: 5, weekend: false });
    expect(giorno("2025-03-09")).toMatchObject({ settimana: 6, weekend: true });
    expect(giorno("2025-03-10")).toMatchObject({ settimana: 0, weekend: false, festivo: true });
  });

  test.each([
    { nome: "one-day task", inizio: "2025-03-05", fine: "2025-03-05", milestone: false, x: 3 * P, larghezza: P },
    { nome: "finish before start", inizio: "2025-03-05", fine: "2025-03-04", milestone: false, x: 4 * P, larghezza: P / 2 },
    { nome: "milestone", inizio: "2025-03-05", fine: "2025-03-05", milestone: true, x: 3 * P + P / 2, larghezza: 0 },
  ])("bar of a $nome", ({ inizio, fine, milestone, x, larghezza }) => {
    const r = impaginaGantt([riga("1", inizio, fine, { milestone })], null);
    expect(r.barre[0]).toMatchObject({ x, larghezza });
  });

  test("a baseline bar covers its finish day in full", () => {
    const r = impaginaGantt(
      [riga("1", "2025-03-05", "2025-03-06", { inizioBaseline: "2025-03-04", fineBaseline: "2025-03-06" })],
      null,
    );
    expect(r.barre[0].baseline).toEqual({ x: 3 * P, larghezza: 3 * P });
  });

  // Task 3 on 3-5 March, task 5 on 10-12 March, milestone 7 on 14 March; the range starts on 28 February 2025,
  // so the left edge of March g lies at g days.
  const xMar = (g: number) => g * P;
  test.each([
    { nome: "FS runs from the end to the start", pred: "3FS", a: "5", xDa: xMar(5) + P, xA: xMar(10) },
    { nome: "SS runs from start to start", pred: "3SS", a: "5", xDa: xMar(3), xA: xMar(10) },
    { nome: "FF runs from end to end", pred: "3FF", a: "5", xDa: xMar(5) + P, xA: xMar(12) + P },
    { nome: "SF runs from the start to the end", pred: "3SF", a: "5", xDa: xMar(3), xA: xMar(12) + P },
    { nome: "FS into a milestone ends at its day's left edge", pred: "5FS", a: "7", xDa: xMar(12) + P, xA: xMar(14) },
    { nome: "FF into a milestone ends at its centre", pred: "5FF", a: "7", xDa: xMar(12) + P, xA: xMar(14) + P / 2 },
    { nome: "FS from a milestone leaves its centre", pred: "7FS+2g", a: "5", xDa: xMar(14) + P / 2, xA: xMar(10) },
    { nome: "SS from a milestone leaves its day's left edge", pred: "7SS", a: "5", xDa: xMar(14), xA: xMar(10) },
  ])("$nome", ({ pred, a, xDa, xA }) => {
    const righe = [
      riga("3", "2025-03-03", "2025-03-05"),
      riga("5", "2025-03-10", "2025-03-12", { predecessori: a === "5" ? [pred] : [] }),
      riga("7", "2025-03-14", "2025-03-14", { milestone: true, predecessori: a === "7" ? [pred] : [] }),
    ];
    const [freccia] = impaginaGantt(righe, null).frecce;
    expect(freccia).toMatchObject({ xDa, xA });
  });

  test.each([
    { nome: "a predecessor without dates", pred: ["2FS"] },
    { nome: "a text without a type", pred: ["1"] },
    { nome: "an unknown UID", pred: ["9FS"] },
  ])("no arrow from $nome", ({ pred }) => {
    const righe = [riga("1", "2025-03-03", "2025-03-05"), riga("2", null, null), riga("4", "2025-03-10", "2025-03-12", { predecessori: pred })];
    expect(impaginaGantt(righe, null).frecce).toEqual([]);
  });

  test("arrows name rows by their place in the whole list, undated rows counted", () => {
    const righe = [riga("2", null, null), riga("1", "2025-03-03", "2025-03-05"), riga("4", "2025-03-10", "2025-03-12", { predecessori: ["1FS"] })];
    expect(impaginaGantt(righe, null).frecce[0]).toMatchObject({ da: 1, a: 2, tipo: "FS" });
  });
});

describe("fasceMesi", () => {
  test("consecutive days of one month form one band", () => {
    const { giorni } = impaginaGantt([riga("1", "2025-01-30", "2025-02-02")], null);
    expect(fasceMesi(giorni, 2)).toEqual([
      { etichetta: "Jan 2025", left: 0, larghezza: 5 * 2 },
      { etichetta: "Feb 2025", left: 10, larghezza: 5 * 2 },
    ]);
  });
});
