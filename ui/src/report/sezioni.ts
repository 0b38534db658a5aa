// The ten sections of the status report and the whole document. The figures come from the engine; this module only
// lays them out. Each section is the empty text when not chosen or not applicable, so the joined text always holds
// nine line feeds and its hash depends only on what is printed.
import * as echarts from "echarts";
import type { DatiRiserve } from "@orvana/engine";
import { formatoData, formatoNumero2 } from "@/formati/numeri";
import { etichettaImporto } from "@/schermate/analisi/grafici";
import { figureRiserve } from "@/schermate/baseline/calcoli";
import { markdownSicuro } from "@/documenti/markdownSicuro";
import { GLOSSARIO_EVM, voceGlossario } from "@/manuale/glossario";
import type { EvmPoint, MonitoringView } from "@/schermate/analisi/vistaMonitoraggio";
import type { ProblemaQualita } from "@/schermate/analisi/qualita";
import { COLORI_LUCE, conLuce, data, documentoReport, escapeHtml, importo, indice, numero, sezione, tabella } from "./cornice";

export const CHIAVI_SEZIONI = [
  "riepilogo",
  "curvaS",
  "trendIndici",
  "topScostamenti",
  "wbs",
  "filoni",
  "storicoAvanzamento",
  "riserve",
  "anomalie",
  "glossario",
] as const;
export type ChiaveSezione = (typeof CHIAVI_SEZIONI)[number];
export type SceltaSezioni = Record<ChiaveSezione, boolean>;

export const TITOLI_SEZIONI: Record<ChiaveSezione, string> = {
  riepilogo: "Executive summary",
  curvaS: "S-curve",
  trendIndici: "CPI / SPI trend",
  topScostamenti: "Top deviations by WBS",
  wbs: "WBS",
  filoni: "Workstreams and program",
  storicoAvanzamento: "Progress history",
  riserve: "Reserves and buffers",
  anomalie: "Data quality",
  glossario: "KPI glossary",
};

/** The screen's order of the check boxes and their labels. */
export const CASELLE_SEZIONI: readonly { chiave: ChiaveSezione; etichetta: string }[] = [
  { chiave: "riepilogo", etichetta: "Executive summary" },
  { chiave: "curvaS", etichetta: "S-curve" },
  { chiave: "trendIndici", etichetta: "CPI/SPI trend" },
  { chiave: "topScostamenti", etichetta: "Top deviations" },
  { chiave: "wbs", etichetta: "WBS" },
  { chiave: "anomalie", etichetta: "Data quality" },
  { chiave: "riserve", etichetta: "Reserves and buffers" },
  { chiave: "filoni", etichetta: "Workstreams and program" },
  { chiave: "storicoAvanzamento", etichetta: "Progress history" },
  { chiave: "glossario", etichetta: "KPI glossary" },
];

export const TUTTE_LE_SEZIONI: SceltaSezioni = Object.fromEntries(CHIAVI_SEZIONI.map((k) => [k, true])) as SceltaSezioni;

export interface VoceAvanzamento {
  taskUid: string;
  taskNome: string;
  statusDate: string;
  registratoIl: string;
  stato: string;
  pct: number;
  inizioEffettivo: string | null;
  fineEffettiva: string | null;
  ac: number | null;
  notaAutore: string | null;
  notaRifiuto: string | null;
  allegati: string[] | number;
}

export interface FiloneReport {
  nome: string;
  tipo: string;
  bac: number;
  ev: number;
  ac: number;
  cpi: number | null;
  spi: number | null;
  cpiLight?: string;
  spiLight?: string;
}

export interface ProgrammaReport {
  filoni: FiloneReport[];
  bac: number;
  ev: number;
  ac: number;
  cpi: number | null;
  spi: number | null;
}

export interface DatiReport {
  nomeProgetto: string;
  statusDate: string;
  statusDateState: string;
  perimetro: string;
  baseline: string;
  copertura: number;
  pctCompletatoBuffer: number;
  versioneApp: string;
  vista: MonitoringView;
  testata: EvmPoint | null;
  /** Null when there are no reserves data to print: the section is left out. */
  riserve: DatiRiserve | null;
  programma: ProgrammaReport | null;
  problemi: ProblemaQualita[];
  storicoAvanzamento: VoceAvanzamento[];
}

function kpi(sigla: string, valore: string): string {
  const g = voceGlossario(sigla);
  return `<div class="kpi-card"><div class="kpi-sigla">${sigla}</div><div class="kpi-valore">${valore}</div>${
    g ? `<div class="kpi-lettura">${escapeHtml(g.lettura)}</div>` : ""
  }</div>`;
}

function riepilogo(d: DatiReport, p: EvmPoint): string {
  const e = p.evm;
  const nero = (t: string) => `<span style="color:#111827">${t}</span>`;
  return sezione(
    TITOLI_SEZIONI.riepilogo,
    `<div class="kpi-grid">${[
      kpi("BAC", nero(importo(d.vista.bac))),
      kpi("PV", nero(importo(p.pv))),
      kpi("EV", nero(importo(p.ev))),
      kpi("AC", nero(importo(p.ac))),
      kpi("CV", nero(importo(e.cv))),
      kpi("SV", nero(importo(e.sv))),
      kpi("CPI", conLuce(indice(e.cpi), e.cpiLight)),
      kpi("SPI", conLuce(indice(e.spi), e.spiLight)),
      kpi("ETC", nero(importo(e.etc))),
      kpi("EAC", nero(importo(e.eac))),
      kpi("VAC", nero(importo(e.vac))),
      kpi("TCPI", nero(indice(e.tcpi))),
    ].join("")}</div>`,
  );
}

/** A line chart drawn as SVG by the chart library's server-side renderer. */
export function graficoSvg(opzioni: echarts.EChartsOption): string {
  const g = echarts.init(null, null, { renderer: "svg", ssr: true, width: 760, height: 300 });
  try {
    g.setOption({ animation: false, ...opzioni });
    // The renderer numbers its ids and classes with counters that run on across charts; renumbered by first
    // appearance, the same data prints the same text, and so the same report hash.
    const svg = g.renderToSVGString();
    const nomi = new Map<string, string>();
    return svg.replace(/zr\d+-[A-Za-z]*-?\d+/g, (id) => {
      if (!nomi.has(id)) nomi.set(id, `g${nomi.size}`);
      return nomi.get(id)!;
    });
  } finally {
    g.dispose();
  }
}

function curvaS(d: DatiReport): string {
  const punti = d.vista.punti;
  const date = punti.map((p) => p.data);
  const marcatore = d.testata?.data ?? d.statusDate;
  const svg = graficoSvg({
    grid: { left: 56, right: 16, top: 24, bottom: 32 },
    legend: { bottom: 0 },
    xAxis: { type: "category", data: date, axisLabel: { formatter: (v: string) => formatoData(v) } },
    yAxis: { type: "value", axisLabel: { formatter: etichettaImporto } },
    series: [
      { name: "PV", type: "line", showSymbol: false, data: punti.map((p) => p.pv), lineStyle: { type: "dashed", color: "#6b7280" }, itemStyle: { color: "#6b7280" } },
      {
        name: "EV",
        type: "line",
        showSymbol: false,
        data: punti.map((p) => p.ev),
        lineStyle: { color: "#0d9488" },
        itemStyle: { color: "#0d9488" },
        markLine: { symbol: "none", silent: true, lineStyle: { color: "#111827" }, label: { show: false }, data: [{ xAxis: marcatore }] },
      },
      {
        name: "AC",
        type: "line",
        showSymbol: false,
        data: punti.map((p) => p.ac),
        lineStyle: { type: "dotted", color: "#ea580c" },
        itemStyle: { color: "#ea580c" },
        markLine: { symbol: "none", silent: true, lineStyle: { type: "dashed", color: "#111827" }, label: { formatter: "BAC" }, data: [{ yAxis: d.vista.bac }] },
      },
    ],
  });
  return sezione(TITOLI_SEZIONI.curvaS, `<div class="grafico">${svg}</div>`);
}

function trendIndici(d: DatiReport): string {
  const punti = d.vista.punti;
  const svg = graficoSvg({
    grid: { left: 48, right: 16, top: 24, bottom: 32 },
    legend: { bottom: 0 },
    xAxis: { type: "category", data: punti.map((p) => p.data), axisLabel: { formatter: (v: string) => formatoData(v) } },
    yAxis: { type: "value", scale: true, axisLabel: { formatter: (v: number) => formatoNumero2(v) } },
    series: [
      { name: "CPI", type: "line", showSymbol: false, data: punti.map((p) => p.evm.cpi), lineStyle: { color: "#0d9488" }, itemStyle: { color: "#0d9488" } },
      { name: "SPI", type: "line", showSymbol: false, data: punti.map((p) => p.evm.spi), lineStyle: { type: "dashed", color: "#ea580c" }, itemStyle: { color: "#ea580c" } },
    ],
  });
  return sezione(TITOLI_SEZIONI.trendIndici, `<div class="grafico">${svg}</div>`);
}

function topScostamenti(p: EvmPoint): string {
  const righe = Object.entries(p.perWbs)
    .sort((a, b) => Math.abs(b[1].cv) - Math.abs(a[1].cv))
    .slice(0, 10)
    .map(([w, e]) => [escapeHtml(w), importo(e.cv), importo(e.sv), conLuce(indice(e.cpi), e.cpiLight), conLuce(indice(e.spi), e.spiLight)]);
  return sezione(TITOLI_SEZIONI.topScostamenti, tabella(["WBS", "CV", "SV", "CPI", "SPI"], righe, [1, 2, 3, 4]));
}

function tabellaWbs(p: EvmPoint): string {
  const righe = Object.keys(p.perWbsMisure)
    .sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
    .map((w) => {
      const m = p.perWbsMisure[w];
      const e = p.perWbs[w];
      return [escapeHtml(w), importo(m.bac), importo(m.pv), importo(m.ev), importo(m.ac), conLuce(indice(e?.cpi), e?.cpiLight), conLuce(indice(e?.spi), e?.spiLight)];
    });
  return sezione(TITOLI_SEZIONI.wbs, tabella(["WBS", "BAC", "PV", "EV", "AC", "CPI", "SPI"], righe, [1, 2, 3, 4, 5, 6]));
}

function filoni(pr: ProgrammaReport): string {
  const righe = pr.filoni
    .map(
      (f) =>
        `<tr><td>${escapeHtml(f.nome)}</td><td>${escapeHtml(f.tipo)}</td><td class="num">${importo(f.bac)}</td><td class="num">${importo(f.ev)}</td><td class="num">${importo(
          f.ac,
        )}</td><td class="num">${conLuce(indice(f.cpi), f.cpiLight)}</td><td class="num">${conLuce(indice(f.spi), f.spiLight)}</td></tr>`,
    )
    .join("");
  const totale = `<tr class="totale"><td colspan="2">Program</td><td class="num">${importo(pr.bac)}</td><td class="num">${importo(pr.ev)}</td><td class="num">${importo(
    pr.ac,
  )}</td><td class="num">${indice(pr.cpi)}</td><td class="num">${indice(pr.spi)}</td></tr>`;
  return sezione(
    TITOLI_SEZIONI.filoni,
    `<table><thead><tr><th>Workstream</th><th>Type</th><th class="num">BAC</th><th class="num">EV</th><th class="num">AC</th><th class="num">CPI</th><th class="num">SPI</th></tr></thead><tbody>${righe}${totale}</tbody></table>`,
  );
}

const STATI_VOCE: Record<string, string> = { bozza: "draft", inviato: "pending approval", approvato: "approved", applicato: "approved", respinto: "rejected" };

/** The progress-history section; the master report prints it under its own heading. */
export function sezioneStorico(voci: readonly VoceAvanzamento[], titolo: string = TITOLI_SEZIONI.storicoAvanzamento): string {
  if (voci.length === 0) return sezione(titolo, `<p>No progress recorded yet.</p>`);
  const righe = voci.map((v) => {
    const nota = v.notaAutore ? `<div class="contenuto-ricco">${markdownSicuro(v.notaAutore)}</div>` : "";
    const rifiuto = v.stato === "respinto" && v.notaRifiuto ? `<p class="avviso">Rejected: ${escapeHtml(v.notaRifiuto)}</p>` : "";
    const allegati = Array.isArray(v.allegati) && v.allegati.length > 0 ? v.allegati.map(escapeHtml).join(", ") : "—";
    return [
      `${escapeHtml(v.taskUid)} — ${escapeHtml(v.taskNome)}`,
      data(v.statusDate),
      data(v.registratoIl),
      escapeHtml(STATI_VOCE[v.stato] ?? v.stato),
      numero(v.pct, 0),
      v.inizioEffettivo || v.fineEffettiva ? `${data(v.inizioEffettivo)} → ${data(v.fineEffettiva)}` : "—",
      importo(v.ac),
      nota || rifiuto ? nota + rifiuto : "—",
      allegati,
    ];
  });
  return sezione(titolo, tabella(["Task", "Status date", "Recorded on", "State", "%", "Actual start / finish", "AC", "Note", "Files"], righe, [4, 6]));
}

/** The figures of the Buffer and reserves screen, by the same definitions (contingency used, an overrun buffer). */
function riserve(d: DatiReport, r: DatiRiserve): string {
  const f = figureRiserve(r, d.pctCompletatoBuffer);
  const c = f.contingency;
  const m = f.gestione;
  const b = f.salute;
  const righe = [
    ["Contingency allocated / used / residual", `${importo(c.allocatedTotal)} / ${importo(c.used)} / ${importo(c.residual)}`],
    ["Management reserve consumed / residual", `${importo(m.consumed)} / ${importo(m.residual)}`],
    ["Time buffer consumed / residual (days)", `${numero(f.bufferConsumato, 1)} / ${numero(f.bufferResiduo, 1)}`],
    // An overrun buffer has no ratio but is red all the same: the light is printed with the dash.
    ["Buffer health index", b.ratio === null ? (b.light === "nd" ? "—" : conLuce("—", b.light)) : conLuce(indice(b.ratio), b.light)],
  ];
  const avvisi = [...c.warnings, ...m.warnings, ...b.warnings].map((w) => `<p class="avviso">${escapeHtml(w.message)}</p>`).join("");
  return sezione(TITOLI_SEZIONI.riserve, tabella(["Item", "Value"], righe, [1]) + avvisi);
}

const COLORI_GRAVITA: Record<string, string> = { critico: COLORI_LUCE.rosso, avviso: COLORI_LUCE.giallo };

function anomalie(problemi: readonly ProblemaQualita[]): string {
  const scelti = problemi.filter((p) => (p.state === "aperta" && p.severity !== "info") || p.state === "accettata");
  if (scelti.length === 0) return sezione(TITOLI_SEZIONI.anomalie, `<p>No open critical issue or warning.</p>`);
  const righe = scelti.map((p) => [
    `<span style="color:${COLORI_GRAVITA[p.severity] ?? COLORI_LUCE.nd}">${escapeHtml(p.severity)}</span>`,
    escapeHtml(p.code),
    escapeHtml(p.taskUid ?? p.wbsCodice ?? "—"),
    escapeHtml(p.message),
    escapeHtml(p.acceptedReason ? `${p.state} — ${p.acceptedReason}` : p.state),
  ]);
  return sezione(TITOLI_SEZIONI.anomalie, tabella(["Severity", "Rule", "Task/WBS", "Description", "Status"], righe));
}

function glossario(): string {
  const righe = Object.entries(GLOSSARIO_EVM).map(([sigla, g]) => [
    `${escapeHtml(sigla)} — ${escapeHtml(g.nome)}`,
    escapeHtml(g.significato),
    escapeHtml(g.lettura),
    escapeHtml(g.riferimento),
  ]);
  return sezione(TITOLI_SEZIONI.glossario, tabella(["KPI", "Meaning", "Reading", "Ref."], righe));
}

export function sezioniReport(d: DatiReport, s: SceltaSezioni): string {
  const p = d.testata;
  const haPunti = d.vista.punti.length > 0;
  const testi: Record<ChiaveSezione, string> = {
    riepilogo: s.riepilogo && p ? riepilogo(d, p) : "",
    curvaS: s.curvaS && haPunti ? curvaS(d) : "",
    trendIndici: s.trendIndici && haPunti ? trendIndici(d) : "",
    topScostamenti: s.topScostamenti && p ? topScostamenti(p) : "",
    wbs: s.wbs && p ? tabellaWbs(p) : "",
    filoni: s.filoni && d.programma && d.programma.filoni.length > 0 ? filoni(d.programma) : "",
    storicoAvanzamento: s.storicoAvanzamento ? sezioneStorico(d.storicoAvanzamento) : "",
    riserve: s.riserve && d.riserve ? riserve(d, d.riserve) : "",
    anomalie: s.anomalie ? anomalie(d.problemi) : "",
    glossario: s.glossario ? glossario() : "",
  };
  return CHIAVI_SEZIONI.map((k) => testi[k]).join("\n");
}

const ETICHETTE_STATO_DATA: Record<string, string> = { bozza: "Draft", provvisorio: "Provisional", finale: "Final" };

export function reportStato(d: DatiReport, sezioni: string, hash: string, azienda: string, autore: string, generato?: string): string {
  const pct = d.copertura * 100;
  const banner = d.statusDateState === "provvisorio" ? `<div class="provvisorio">PROVISIONAL — ${Math.round(pct)}% of BAC</div>` : "";
  const sinistra = [
    `<h1>${escapeHtml(d.nomeProgetto)}</h1>`,
    `<p>Status date ${escapeHtml(data(d.statusDate))} · Scope ${escapeHtml(d.perimetro)} · Baseline ${escapeHtml(d.baseline)}</p>`,
    `<p>${escapeHtml(ETICHETTE_STATO_DATA[d.statusDateState] ?? d.statusDateState)} — ${numero(pct, 0)}% of BAC covered</p>`,
  ].join("");
  return documentoReport({
    titolo: `${d.nomeProgetto} — Status Report`,
    banner,
    sinistra,
    azienda,
    autore,
    versione: d.versioneApp,
    corpo: sezioni,
    hash,
    generato,
  });
}
