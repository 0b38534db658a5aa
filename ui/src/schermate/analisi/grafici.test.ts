import { describe, expect, test } from "vitest";
import {
  coloreDaVariabile,
  formatoTooltip,
  msDaData,
  tettoTondo,
  opzioneCurvaS,
  opzioneEarnedSchedule,
  opzioneTrendIndici,
  type ColoriGrafico,
} from "./grafici";
import { formatoEuroIntero } from "@/formati";
import { costruisciVistaMonitoraggio, type DatiMonitoraggio } from "./vistaMonitoraggio";

const colori: ColoriGrafico = {
  testo: "t",
  griglia: "g",
  verde: "v",
  giallo: "y",
  rosso: "r",
  pv: "p",
  ev: "e",
  ac: "a",
};

const dati: DatiMonitoraggio = {
  wbs: [{ codice: "1", budget: 1000 }],
  task: [{ uid: "1", wbs: "1", filone: null, riepilogo: false, inizio: "2025-01-01", fine: "2025-01-11", costoBaseline: 0 }],
  snapshot: [
    { id: 1, data: "2025-01-03", etichetta: '<img src=x onerror="alert(1)">', sorgente: "import_piano", righe: [{ uid: "1", pct: 0.1, ac: 0 }] },
    { id: 2, data: "2025-01-06", etichetta: null, sorgente: "manuale", righe: [{ uid: "1", pct: 0.4, ac: 450 }] },
  ],
  checkpoint: [],
};

type Serie = { name: string; data: unknown[]; markLine?: { data: unknown[] }; markArea?: { data: unknown[] } };
const serie = (o: { series?: unknown }) => o.series as Serie[];

describe("theme colours", () => {
  test.each([
    { nome: "a triple becomes a comma-separated hsl()", valore: " 142 71% 40% ", atteso: "hsl(142, 71%, 40%)" },
    { nome: "an empty variable falls back to the text colour", valore: "", atteso: "currentColor" },
  ])("$nome", ({ valore, atteso }) => {
    expect(coloreDaVariabile(valore)).toBe(atteso);
  });
});

describe("the tooltip never passes project text to the page as HTML", () => {
  test("a label with markup is escaped, the figures are Italian", () => {
    const vista = costruisciVistaMonitoraggio(dati);
    const opzione = opzioneCurvaS(colori, vista.punti, vista.bac, null) as { tooltip: { formatter: (p: unknown) => string } };
    const html = opzione.tooltip.formatter([
      { seriesName: "EV", color: "e", value: 1234.4, dataIndex: 0 },
      { seriesName: "<b>AC</b>", color: '"><script>', value: null, dataIndex: 0 },
    ]);
    expect(html).not.toMatch(/<img|<script|<b>/);
    expect(html).toContain("03/01/2025 — &lt;img src=x onerror=&quot;alert(1)&quot;&gt;");
    expect(html).toContain(formatoEuroIntero(1234.4));
    expect(formatoEuroIntero(1234.4)).toMatch(/^1\.234\s€$/);
    expect(html).toContain("—");
  });

  test("the formatter takes single items too", () => {
    const f = formatoTooltip(String, () => "<x>");
    expect(f({ seriesName: "A", value: 1 })).toContain("&lt;x&gt;");
  });
});

describe("S-curve", () => {
  test("PV dashed, EV with the selected date, AC with the BAC line", () => {
    const vista = costruisciVistaMonitoraggio(dati);
    const o = opzioneCurvaS(colori, vista.punti, vista.bac, 1);
    const [pv, ev, ac] = serie(o);
    expect(pv?.data).toEqual([200, 500]);
    expect(ev?.data).toEqual([100, 400]);
    expect(ev?.markLine?.data).toEqual([{ xAxis: 1 }]);
    expect(ac?.markLine?.data).toEqual([{ yAxis: 1000 }]);
    expect((o.xAxis as { data: string[] }).data).toEqual(["2025-01-03", "2025-01-06"]);
  });

  test("without a selected point no date is marked", () => {
    const vista = costruisciVistaMonitoraggio(dati);
    expect(serie(opzioneCurvaS(colori, vista.punti, vista.bac, null))[1]?.markLine).toBeUndefined();
  });
});

test("CPI / SPI: an undefined CPI is a gap, over three bands", () => {
  const vista = costruisciVistaMonitoraggio(dati);
  const [cpi, spi] = serie(opzioneTrendIndici(colori, vista.punti));
  expect(cpi?.data[0]).toBeNull();
  expect(cpi?.data[1]).toBeCloseTo(400 / 450, 12);
  expect(spi?.data).toEqual([0.5, 0.8]);
  expect(cpi?.markArea?.data).toHaveLength(3);
});

test("earned schedule is marked where it falls on the time axis, not on a status date", () => {
  const vista = costruisciVistaMonitoraggio(dati);
  const curva = [
    { date: "2025-01-01", cumulative: 0 },
    { date: "2025-01-11", cumulative: 1000 },
  ];
  const [pv] = serie(opzioneEarnedSchedule(colori, curva, vista.punti, "2025-01-01", 4.5));
  expect(pv?.data).toEqual([
    [msDaData("2025-01-01"), 0],
    [msDaData("2025-01-11"), 1000],
  ]);
  expect(pv?.markLine?.data).toEqual([{ xAxis: msDaData("2025-01-05") + 12 * 3600 * 1000 }]);
});

test.each([
  { nome: "a round value stays", x: 200000, atteso: 200000 },
  { nome: "just above a round value", x: 206000, atteso: 250000 },
  { nome: "small figures", x: 1.07, atteso: 1.2 },
])("the value axis reaches the BAC: $nome", ({ x, atteso }) => {
  expect(tettoTondo(x)).toBeCloseTo(atteso, 9);
});

test("the S-curve's axis reaches the BAC line even when every figure stays below it", () => {
  const vista = costruisciVistaMonitoraggio(dati);
  const asse = opzioneCurvaS(colori, vista.punti, 1500, null).yAxis as { max: (e: { max: number }) => number };
  expect(asse.max({ max: 450 })).toBe(1500);
  expect(asse.max({ max: 1900 })).toBe(2000);
});
