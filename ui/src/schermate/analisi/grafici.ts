// The options of the analysis charts, built from the monitoring view. Axis labels, legends and mark labels are
// drawn on the canvas; the tooltip is the one part ECharts writes as HTML, so its formatter escapes every text
// that comes from the project (dates, labels) before it reaches the page.
import type { EChartsOption, LineSeriesOption, BarSeriesOption } from "echarts";
import { parseIsoDate, type PvCurvePoint } from "@orvana/engine";
import { formatoData, formatoEuroIntero, formatoNumero2 } from "@/formati";
import type { EvmPoint } from "./vistaMonitoraggio";

export interface ColoriGrafico {
  testo: string;
  griglia: string;
  verde: string;
  giallo: string;
  rosso: string;
  pv: string;
  ev: string;
  ac: string;
}

/**
 * A theme variable ("142 71% 40%") as a colour. ECharts parses colours itself and drops every blank before it
 * does, so the space-separated form would reach it as "hsl(14271%40%)": commas keep it readable.
 */
export function coloreDaVariabile(valore: string): string {
  const parti = valore.trim().split(/\s+/).filter(Boolean);
  return parti.length === 0 ? "currentColor" : `hsl(${parti.join(", ")})`;
}

/** The chart colours of the current theme. */
export function coloriGrafico(): ColoriGrafico {
  const stile = getComputedStyle(document.documentElement);
  const v = (nome: string) => coloreDaVariabile(stile.getPropertyValue(nome));
  return {
    testo: v("--muted-foreground"),
    griglia: v("--border"),
    verde: v("--semaforo-verde"),
    giallo: v("--semaforo-giallo"),
    rosso: v("--semaforo-rosso"),
    pv: v("--muted-foreground"),
    ev: "#0d9488",
    ac: "#ea580c",
  };
}

export function escapeHtml(testo: string): string {
  return testo
    .replaceAll("&", "&amp;")
    .replaceAll("<", "&lt;")
    .replaceAll(">", "&gt;")
    .replaceAll('"', "&quot;")
    .replaceAll("'", "&#39;");
}

const compatto = new Intl.NumberFormat("it-IT", { notation: "compact", maximumFractionDigits: 1 });

/** Euro amounts on a value axis: short enough for the 56 px the grid leaves them. */
export function etichettaImporto(valore: number): string {
  return compatto.format(valore);
}

/** The first round value (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8 × a power of ten) at or above x. */
export function tettoTondo(x: number): number {
  if (!(x > 0)) return 0;
  const ordine = 10 ** Math.floor(Math.log10(x));
  for (const m of [1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10]) if (m * ordine >= x) return m * ordine;
  return 10 * ordine;
}

/** A mark line does not widen the axis: the BAC line would fall outside a chart whose data stay below it. */
function asseFinoA(bac: number) {
  return (estremi: { max: number }) => tettoTondo(Math.max(estremi.max, bac));
}

const GIORNO_MS = 86_400_000;

/** A calendar day as the UTC midnight a time axis plots it at. */
export function msDaData(data: string): number {
  return parseIsoDate(data) * GIORNO_MS;
}

function dataDaMs(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

interface VoceTooltip {
  seriesName?: string;
  color?: unknown;
  value?: unknown;
  axisValue?: unknown;
  name?: string;
}

function valoreVoce(v: unknown): number | null {
  const x = Array.isArray(v) ? v[v.length - 1] : v;
  return typeof x === "number" && Number.isFinite(x) ? x : null;
}

/**
 * The axis tooltip: a header and one line per series. `intestazione` turns the axis value into the header text;
 * everything the page receives is escaped here, the colours come from our own palette.
 */
export function formatoTooltip(
  formattaValore: (v: number | null) => string,
  intestazione: (voce: VoceTooltip) => string,
): (parametri: unknown) => string {
  return (parametri) => {
    const voci = (Array.isArray(parametri) ? parametri : [parametri]) as VoceTooltip[];
    if (voci.length === 0) return "";
    const righe = voci.map((v) => {
      const colore = typeof v.color === "string" ? escapeHtml(v.color) : "currentColor";
      return (
        `<div style="display:flex;align-items:center;gap:6px">` +
        `<span style="display:inline-block;width:8px;height:8px;border-radius:50%;background:${colore}"></span>` +
        `<span>${escapeHtml(v.seriesName ?? "")}</span>` +
        `<span style="margin-left:auto;padding-left:12px;font-weight:600">${escapeHtml(formattaValore(valoreVoce(v.value)))}</span>` +
        `</div>`
      );
    });
    return `<div style="font-weight:600;margin-bottom:4px">${escapeHtml(intestazione(voci[0] as VoceTooltip))}</div>${righe.join("")}`;
  };
}

function intestazioneCategoria(punti: readonly EvmPoint[]): (v: VoceTooltip) => string {
  return (v) => {
    const i = typeof (v as { dataIndex?: unknown }).dataIndex === "number" ? (v as { dataIndex: number }).dataIndex : -1;
    const p = punti[i];
    if (!p) return String(v.name ?? "");
    return p.etichetta ? `${formatoData(p.data)} — ${p.etichetta}` : formatoData(p.data);
  };
}

function assiCategoria(
  c: ColoriGrafico,
  punti: readonly EvmPoint[],
  formattaAsse: (v: number) => string,
  massimo?: (estremi: { max: number }) => number,
) {
  return {
    xAxis: {
      type: "category" as const,
      data: punti.map((p) => p.data),
      axisLabel: { color: c.testo, formatter: (v: string) => formatoData(v) },
      axisLine: { lineStyle: { color: c.griglia } },
      axisTick: { lineStyle: { color: c.griglia } },
    },
    yAxis: {
      type: "value" as const,
      ...(massimo ? { max: massimo } : {}),
      axisLabel: { color: c.testo, formatter: formattaAsse },
      axisLine: { lineStyle: { color: c.griglia } },
      splitLine: { lineStyle: { color: c.griglia } },
    },
  };
}

function legenda(c: ColoriGrafico) {
  return { top: 8, itemGap: 24, textStyle: { color: c.testo } };
}

function lineaBac(c: ColoriGrafico, bac: number) {
  return {
    silent: true,
    animation: false,
    symbol: "none",
    lineStyle: { color: c.testo, type: "dotted" as const },
    // Inside the grid: the 24 px right margin has no room for the label.
    label: { formatter: "BAC", color: c.testo, position: "insideEndTop" as const },
    data: [{ yAxis: bac }],
  };
}

/** PV, EV and AC by status date, with the selected date and the BAC marked. */
export function opzioneCurvaS(
  c: ColoriGrafico,
  punti: readonly EvmPoint[],
  bac: number,
  indiceSelezionato: number | null,
): EChartsOption {
  const ev: LineSeriesOption = { name: "EV", type: "line", data: punti.map((p) => p.ev), color: c.ev };
  if (indiceSelezionato !== null && indiceSelezionato >= 0) {
    ev.markLine = {
      silent: true,
      animation: false,
      symbol: "none",
      label: { show: false },
      lineStyle: { color: c.testo, type: "solid" },
      data: [{ xAxis: indiceSelezionato }],
    };
  }
  return {
    textStyle: { color: c.testo },
    grid: { left: 56, right: 24, top: 64, bottom: 40 },
    ...assiCategoria(c, punti, etichettaImporto, asseFinoA(bac)),
    tooltip: { trigger: "axis", formatter: formatoTooltip(formatoEuroIntero, intestazioneCategoria(punti)) },
    legend: legenda(c),
    series: [
      { name: "PV", type: "line", data: punti.map((p) => p.pv), color: c.pv, lineStyle: { type: "dashed" } },
      ev,
      { name: "AC", type: "line", data: punti.map((p) => p.ac), color: c.ac, markLine: lineaBac(c, bac) },
    ],
  };
}

/** CPI and SPI by status date over the three traffic-light bands; an undefined index leaves a gap. */
export function opzioneTrendIndici(c: ColoriGrafico, punti: readonly EvmPoint[]): EChartsOption {
  const banda = (colore: string, da: number, a: number) => [
    { yAxis: da, itemStyle: { color: colore, opacity: 0.08 } },
    { yAxis: a },
  ];
  return {
    textStyle: { color: c.testo },
    grid: { left: 48, right: 24, top: 64, bottom: 40 },
    ...assiCategoria(c, punti, (v) => formatoNumero2(v)),
    tooltip: { trigger: "axis", formatter: formatoTooltip(formatoNumero2, intestazioneCategoria(punti)) },
    legend: legenda(c),
    series: [
      {
        name: "CPI",
        type: "line",
        data: punti.map((p) => p.evm.cpi),
        color: c.ev,
        markArea: {
          silent: true,
          data: [banda(c.verde, 0.95, 10), banda(c.giallo, 0.85, 0.95), banda(c.rosso, 0, 0.85)] as never,
        },
      },
      { name: "SPI", type: "line", data: punti.map((p) => p.evm.spi), color: c.ac },
    ],
  };
}

/** The two EACs of every status date against the BAC. */
export function opzioneEacBac(c: ColoriGrafico, punti: readonly EvmPoint[], bac: number): EChartsOption {
  const base: BarSeriesOption = {
    name: "EAC (base)",
    type: "bar",
    data: punti.map((p) => p.evm.eac),
    color: c.ac,
    markLine: lineaBac(c, bac),
  };
  return {
    textStyle: { color: c.testo },
    grid: { left: 56, right: 24, top: 64, bottom: 40 },
    ...assiCategoria(c, punti, etichettaImporto, asseFinoA(bac)),
    tooltip: { trigger: "axis", formatter: formatoTooltip(formatoEuroIntero, intestazioneCategoria(punti)) },
    legend: legenda(c),
    series: [base, { name: "EAC (optimistic)", type: "bar", data: punti.map((p) => p.evm.eacOptimistic), color: c.ev }],
  };
}

/**
 * The planned-value curve from the start to the planned end, the EV of every status date, and the earned schedule
 * marked where it falls: on a time axis, since ES lies between status dates (and may pass the last of them).
 */
export function opzioneEarnedSchedule(
  c: ColoriGrafico,
  curva: readonly PvCurvePoint[],
  punti: readonly EvmPoint[],
  dataInizio: string,
  es: number,
): EChartsOption {
  const esMs = msDaData(dataInizio) + es * GIORNO_MS;
  return {
    textStyle: { color: c.testo },
    grid: { left: 56, right: 32, top: 64, bottom: 40 },
    xAxis: {
      type: "time",
      axisLabel: { color: c.testo, formatter: (v: number) => formatoData(dataDaMs(v)), hideOverlap: true },
      axisLine: { lineStyle: { color: c.griglia } },
      axisTick: { lineStyle: { color: c.griglia } },
      splitLine: { show: false },
    },
    yAxis: {
      type: "value",
      axisLabel: { color: c.testo, formatter: etichettaImporto },
      axisLine: { lineStyle: { color: c.griglia } },
      splitLine: { lineStyle: { color: c.griglia } },
    },
    tooltip: {
      trigger: "axis",
      formatter: formatoTooltip(formatoEuroIntero, (v) => {
        const x = Array.isArray(v.value) ? v.value[0] : v.axisValue;
        return typeof x === "number" ? formatoData(dataDaMs(x)) : "";
      }),
    },
    legend: legenda(c),
    series: [
      {
        name: "PV",
        type: "line",
        data: curva.map((p) => [msDaData(p.date), p.cumulative]),
        color: c.pv,
        lineStyle: { type: "dashed" },
        showSymbol: false,
        markLine: {
          silent: true,
          animation: false,
          symbol: "none",
          lineStyle: { color: c.testo, type: "dashed" },
          label: { formatter: "ES", color: c.testo, position: "end" },
          data: [{ xAxis: esMs }],
        },
      },
      { name: "EV", type: "line", data: punti.map((p) => [msDaData(p.data), p.ev]), color: c.ev },
    ],
  };
}
