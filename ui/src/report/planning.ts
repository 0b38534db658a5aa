// The planning export: the Gantt drawn with positioned HTML elements, the task list and the assignments, in one
// printable A4 landscape document with the report frame and hash. The geometry is the Gantt screen's own.
import { fasceMesi, impaginaGantt, MASCHERA_PREDEFINITA } from "@/schermate/pianificazione/impaginaGantt";
import type { RigaAssegnazione, RigaCalendario, RigaGantt } from "@/schermate/pianificazione/tipi";
import { documentoReport, escapeHtml, hashReport, numero, sezione, tabella } from "./cornice";

export const LARGHEZZA_ETICHETTE = 338;
export const LARGHEZZA_GRAFICO = 1032;
export const LARGHEZZA_TIMELINE = LARGHEZZA_GRAFICO - LARGHEZZA_ETICHETTE;
const TESTATA = 16;
const RIGA = 15;

export interface DatiPlanning {
  righe: RigaGantt[];
  calendario: RigaCalendario | null;
  assegnazioni: RigaAssegnazione[];
  nomeProgetto: string;
  baseline: string;
  perimetro: string;
  autore: string;
}

const STILE_GANTT = `
.pagina{width:297mm}
.legenda{display:flex;gap:14px;font-size:10px;color:#4b5563;margin:4px 0 6px}
.legenda span{display:inline-flex;align-items:center;gap:4px}
.campione{display:inline-block;width:14px;height:8px;background:#99c7c3;border-radius:1px}
.campione.l-critico{outline:1.5px solid #dc2626}
.campione.l-riepilogo{height:2px;background:#111827}
.campione.l-milestone{width:7px;height:7px;background:#0d9488;transform:rotate(45deg)}
.campione.l-baseline{height:3px;background:#9ca3af}
.gantt-corpo{display:flex;font-size:9px;break-inside:avoid}
.gantt-etichette{position:relative;flex:none}
.gantt-etichette .riga{position:absolute;left:0;display:flex;height:15px;align-items:center;border-bottom:1px solid #f3f4f6;white-space:nowrap;overflow:hidden}
.gantt-etichette .testa{font-weight:600;border-bottom:1px solid #111827;height:16px}
.gantt-etichette .c{overflow:hidden;text-overflow:ellipsis;padding:0 2px}
.gantt-etichette .d{text-align:right;font-size:7.5px}
.gantt-timeline{position:relative;flex:none;overflow:hidden}
.gantt-mese{position:absolute;top:0;height:16px;font-size:8px;font-weight:600;border-left:1px solid #d1d5db;padding-left:2px;overflow:hidden;white-space:nowrap}
.barra{position:absolute;height:8px;background:#99c7c3;border-radius:1px;overflow:hidden}
.barra.critico{outline:1.5px solid #dc2626}
.barra-riempimento{height:100%;background:#0d9488}
.baseline{position:absolute;height:3px;background:#9ca3af}
.riepilogo-barra{position:absolute;height:2px;background:#111827}
.riepilogo-barra::before,.riepilogo-barra::after{content:"";position:absolute;top:0;width:2px;height:8px;background:#111827}
.riepilogo-barra::after{right:0}
.milestone{position:absolute;width:7px;height:7px;background:#0d9488;transform:translate(-3.5px,-3.5px) rotate(45deg)}
.milestone.critico{background:#dc2626}
@media print{@page{size:A4 landscape;margin:14mm}}
`;

const px = (n: number) => `${Math.round(n * 100) / 100}px`;

function sezioneGantt(d: DatiPlanning): string {
  const cal = d.calendario ? { maschera: d.calendario.maschera ?? MASCHERA_PREDEFINITA, festivi: d.calendario.festivi ?? [] } : null;
  const prova = impaginaGantt(d.righe, cal, 1);
  if (prova.conDate === 0) return sezione("Gantt", `<p>No task with planned dates to show.</p>`);
  const giorni = Math.max(1, prova.giorni.length);
  const scala = Math.min(14, LARGHEZZA_TIMELINE / giorni);
  const geo = impaginaGantt(d.righe, cal, scala);
  const altezza = TESTATA + RIGA * d.righe.length;
  const intro =
    `<p class="muto">From ${escapeHtml(geo.inizio ?? "—")} to ${escapeHtml(geo.fine ?? "—")} · ${geo.conDate} dated activities` +
    (d.calendario ? ` · calendar "${escapeHtml(d.calendario.nome)}"` : "") +
    `</p>`;
  const legenda = `<div class="legenda">${[
    ["", "task"],
    [" l-critico", "critical"],
    [" l-riepilogo", "summary"],
    [" l-milestone", "milestone"],
    [" l-baseline", "baseline"],
  ]
    .map(([c, t]) => `<span><i class="campione${c}"></i>${t}</span>`)
    .join("")}</div>`;
  const colonne = [44, 160, 52, 52, 30];
  const cella = (testo: string, i: number, extra = "") =>
    `<span class="c${i >= 2 ? " d" : ""}" style="width:${colonne[i]}px${extra}">${testo}</span>`;
  const etichette = [
    `<div class="riga testa" style="top:0;width:${LARGHEZZA_ETICHETTE}px">${["WBS", "Name", "Start", "Finish", "%"].map((t, i) => cella(t, i)).join("")}</div>`,
    ...d.righe.map(
      (r, i) =>
        `<div class="riga" style="top:${TESTATA + RIGA * i}px;width:${LARGHEZZA_ETICHETTE}px">${[
          cella(escapeHtml(r.wbs ?? "—"), 0),
          cella(escapeHtml(r.nome), 1, `;padding-left:${2 + 8 * r.livello}px${r.riepilogo ? ";font-weight:600" : ""}`),
          cella(escapeHtml(r.inizio ? r.inizio.slice(0, 10) : "—"), 2),
          cella(escapeHtml(r.fine ? r.fine.slice(0, 10) : "—"), 3),
          cella(String(Math.round(r.pct)), 4),
        ].join("")}</div>`,
    ),
  ].join("");
  const mesi = fasceMesi(geo.giorni, scala)
    .map((f) => `<div class="gantt-mese" style="left:${px(f.left)};width:${px(f.larghezza)}">${escapeHtml(f.etichetta)}</div>`)
    .join("");
  const perId = new Map(geo.barre.map((b) => [b.id, b]));
  const barre = d.righe
    .map((r, i) => {
      const b = perId.get(r.id);
      if (!b) return "";
      const mezzo = TESTATA + RIGA * i + 7.5;
      const titolo = `title="${escapeHtml(r.nome)}"`;
      if (b.milestone) return `<div class="milestone${b.critico ? " critico" : ""}" ${titolo} style="left:${px(b.x)};top:${px(mezzo)}"></div>`;
      if (b.riepilogo) return `<div class="riepilogo-barra" ${titolo} style="left:${px(b.x)};top:${px(mezzo - 1)};width:${px(b.larghezza)}"></div>`;
      const base = b.baseline ? `<div class="baseline" style="left:${px(b.baseline.x)};top:${px(mezzo - 2)};width:${px(b.baseline.larghezza)}"></div>` : "";
      const riempimento = Math.min(100, Math.max(0, b.pct));
      return `${base}<div class="barra${b.critico ? " critico" : ""}" ${titolo} style="left:${px(b.x)};top:${px(mezzo - 2)};width:${px(b.larghezza)}"><div class="barra-riempimento" style="width:${riempimento}%"></div></div>`;
    })
    .join("");
  const grafico = `<div class="gantt-corpo" style="height:${altezza}px"><div class="gantt-etichette" style="width:${LARGHEZZA_ETICHETTE}px;height:${altezza}px">${etichette}</div><div class="gantt-timeline" style="width:${px(
    geo.larghezzaPx,
  )};height:${altezza}px">${mesi}${barre}</div></div>`;
  return sezione("Gantt", intro + legenda + grafico);
}

function elencoTask(d: DatiPlanning): string {
  const righe = d.righe.map((r) => [
    escapeHtml(r.wbs ?? "—"),
    `<span style="padding-left:${6 + 10 * r.livello}px${r.riepilogo ? ";font-weight:600" : ""}">${escapeHtml(r.nome)}${r.milestone ? " ◆" : ""}</span>`,
    escapeHtml(r.inizio ? r.inizio.slice(0, 10) : "—"),
    escapeHtml(r.fine ? r.fine.slice(0, 10) : "—"),
    r.durataGiorni === null ? "—" : numero(r.durataGiorni, 0),
    String(Math.round(r.pct)),
    r.predecessori.length ? escapeHtml(r.predecessori.join(", ")) : "—",
    r.critico ? "Yes" : "—",
  ]);
  return sezione("Task list", tabella(["WBS", "Name", "Start", "Finish", "Duration (d)", "%", "Predecessors", "Critical"], righe, [4, 5]));
}

const confronto = new Intl.Collator(undefined);

function assegnazioni(d: DatiPlanning): string {
  if (d.assegnazioni.length === 0) return sezione("Assignments", `<p>No resource assigned to any task.</p>`);
  const righe = [...d.assegnazioni]
    .sort((a, b) => confronto.compare(a.taskUid, b.taskUid) || confronto.compare(a.risorsaNome, b.risorsaNome))
    .map((a) => [`${escapeHtml(a.taskUid)} — ${escapeHtml(a.taskNome)}`, escapeHtml(a.risorsaNome), numero(a.unita, 2)]);
  return sezione("Assignments", tabella(["Task", "Resource", "Units"], righe, [2]));
}

export function corpoPlanning(d: DatiPlanning): string {
  return [sezioneGantt(d), elencoTask(d), assegnazioni(d)].join("\n");
}

export async function exportPlanning(d: DatiPlanning, versione: string, generato?: string): Promise<string> {
  const corpo = corpoPlanning(d);
  const hash = await hashReport(corpo);
  return documentoReport({
    titolo: `${d.nomeProgetto} — Planning`,
    stileExtra: STILE_GANTT,
    sinistra: `<h1>${escapeHtml(d.nomeProgetto)}</h1><p>Planning export · Scope ${escapeHtml(d.perimetro)} · Baseline ${escapeHtml(d.baseline)}</p>`,
    autore: d.autore,
    versione,
    corpo,
    hash,
    generato,
  });
}
