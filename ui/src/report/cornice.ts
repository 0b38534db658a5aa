// The report frame shared by the status report, the master report and the planning export: the number formats,
// the style sheet, the report hash and the page with its header and footer. Every text from the data is escaped.
import { escapeHtml } from "@/documenti/html";
import { formatoData, formatoEuroIntero, formatoNumero, TRATTINO } from "@/formati/numeri";

export { escapeHtml };

// The report's formats are the screens' own: an amount in whole euros, an index with two decimals, a number with the
// decimals stated, all it-IT and grouped from four digits; "—" for anything but a finite number.
export function importo(v: number | null | undefined): string {
  return v === null || v === undefined || !Number.isFinite(v) ? TRATTINO : formatoEuroIntero(v);
}

export function indice(v: number | null | undefined): string {
  return formatoNumero(v, 2, 2);
}

export function numero(v: number | null | undefined, decimali: number): string {
  return formatoNumero(v, decimali, decimali);
}

/** dd/mm/yyyy of a stored date or instant; "—" when empty or not a date. */
export function data(v: string | null | undefined): string {
  return formatoData(v);
}

export const COLORI_LUCE: Record<string, string> = { verde: "#16a34a", giallo: "#ca8a04", rosso: "#dc2626", nd: "#6b7280" };

export function conLuce(testo: string, luce: string | undefined): string {
  return `<span style="color:${COLORI_LUCE[luce ?? "nd"] ?? COLORI_LUCE.nd}">${testo}</span>`;
}

export const STILE_REPORT = `
*{box-sizing:border-box}
body{margin:0;font-family:"Segoe UI",Arial,sans-serif;color:#111827;background:#e5e7eb}
.pagina{background:#fff;width:210mm;min-height:297mm;margin:8mm auto;padding:18mm;box-shadow:0 1px 4px rgba(0,0,0,.15)}
h1{font-size:18px;margin:0 0 4px}
h2{font-size:14px;border-bottom:1px solid #d1d5db;margin:20px 0 6px;padding-bottom:2px}
.intestazione{display:flex;justify-content:space-between;gap:16px;border-bottom:2px solid #111827;padding-bottom:8px;margin-bottom:12px}
.intestazione p{margin:2px 0;font-size:12px}
.meta{font-size:11px;color:#4b5563;text-align:right}
.provvisorio{position:fixed;top:40%;left:10%;font-size:48px;font-weight:bold;color:rgba(220,38,38,0.25);transform:rotate(-20deg);pointer-events:none}
.sezione{break-inside:avoid;margin-bottom:8px}
.kpi-grid{display:grid;grid-template-columns:repeat(4,1fr);gap:8px}
.kpi-card{border:1px solid #d1d5db;border-radius:4px;padding:6px 8px;break-inside:avoid}
.kpi-sigla{font-size:10px;text-transform:uppercase;color:#6b7280}
.kpi-valore{font-size:15px;font-weight:600}
.kpi-lettura{font-size:9px;color:#6b7280}
table{width:100%;border-collapse:collapse;font-size:11px;margin-top:6px;break-inside:avoid}
th,td{border-bottom:1px solid #e5e7eb;padding:3px 6px;text-align:left;vertical-align:top}
td.num,th.num{text-align:right;font-variant-numeric:tabular-nums}
tr.totale td{font-weight:600;border-top:2px solid #111827}
.avviso{color:#92400e;font-size:11px}
.muto{color:#6b7280;font-size:11px}
.contenuto-ricco{font-size:12px}
.contenuto-ricco h1{font-size:15px}.contenuto-ricco h2{font-size:14px}.contenuto-ricco h3{font-size:12px}
.contenuto-ricco table{border:1px solid #d1d5db}.contenuto-ricco td,.contenuto-ricco th{border:1px solid #d1d5db}
.contenuto-ricco img{max-width:100%}.contenuto-ricco a{color:inherit;text-decoration:underline}
.contenuto-ricco blockquote{border-left:3px solid #d1d5db;margin:4px 0;padding-left:8px}
.contenuto-ricco code{background:#f3f4f6}
.grafico svg{max-width:100%;height:auto}
.piede-pagina{font-size:9px;color:#6b7280;text-align:center;border-top:1px solid #e5e7eb;margin-top:16px;padding-top:6px}
.allegato{margin-top:24px;padding-top:12px;border-top:2px solid #111827}
@media print{
  body{background:#fff}
  .pagina{margin:0;box-shadow:none;width:auto;min-height:0;padding:0}
  .allegato{break-before:page;border-top:none}
  @page{size:A4;margin:18mm}
}
`;

/** The first 16 hexadecimal digits of the SHA-256 of the text's UTF-8 bytes. */
export async function hashReport(testo: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(testo));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0"))
    .join("")
    .slice(0, 16);
}

export function oggi(adesso = new Date()): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${p(adesso.getDate())}/${p(adesso.getMonth() + 1)}/${adesso.getFullYear()}`;
}

export interface Cornice {
  titolo: string;
  stileExtra?: string;
  banner?: string;
  /** The left block's inner HTML (already escaped). */
  sinistra: string;
  azienda?: string;
  autore: string;
  versione: string;
  corpo: string;
  hash: string;
  generato?: string;
}

export function documentoReport(c: Cornice): string {
  const meta = [
    c.azienda ? `<p>${escapeHtml(c.azienda)}</p>` : "",
    `<p>By ${escapeHtml(c.autore)}<br>${c.generato ?? oggi()}</p>`,
    `<p>App ${escapeHtml(c.versione)}</p>`,
  ].join("");
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(c.titolo)}</title><style>${STILE_REPORT}${c.stileExtra ?? ""}</style></head>
<body><div class="pagina">
${c.banner ?? ""}<div class="intestazione"><div>${c.sinistra}</div><div class="meta">${meta}</div></div>
${c.corpo}
<footer class="piede-pagina">Report hash ${c.hash} · app ${escapeHtml(c.versione)} · generated ${c.generato ?? oggi()}</footer>
</div></body></html>`;
}

export function tabella(intestazioni: readonly string[], righe: readonly string[][], numeriche: readonly number[] = []): string {
  const th = intestazioni.map((h, i) => `<th${numeriche.includes(i) ? ' class="num"' : ""}>${escapeHtml(h)}</th>`).join("");
  const tr = righe.map((r) => `<tr>${r.map((c, i) => `<td${numeriche.includes(i) ? ' class="num"' : ""}>${c}</td>`).join("")}</tr>`).join("");
  return `<table><thead><tr>${th}</tr></thead><tbody>${tr}</tbody></table>`;
}

export function sezione(titolo: string, contenuto: string, classi = "sezione"): string {
  return `<section class="${classi}"><h2>${escapeHtml(titolo)}</h2>${contenuto}</section>`;
}
