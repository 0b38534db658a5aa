// The HTML preview page of a document: one continuous page (it never paginates) showing the header table, the body
// with its page breaks and signature table, and the footer. Every text outside the safe markdown renderer is
// escaped; the logo is only an image of a checked data URL.
import { escapeHtml, logoValido } from "./html";
import { markdownSicuro } from "./markdownSicuro";
import type { ModelloStampa } from "./segnaposto";
import { SALTO_PAGINA } from "./template";
import type { Firma, PosizioneFirme } from "./tipi";

const GETTONE = "%%ORVANA-PAGEBREAK%%";

const STILE = `
*{box-sizing:border-box}
html,body{margin:0;background:#e5e7eb}
body{font-family:Calibri,"Segoe UI",Arial,sans-serif;font-size:11pt;color:#111827;padding:8px}
.pagina{width:210mm;max-width:calc(100vw - 16px);min-height:297mm;margin:0 auto;padding:14mm 16mm;background:#fff;display:flex;flex-direction:column;box-shadow:0 1px 4px rgba(0,0,0,.15)}
.testata{width:100%;border-collapse:collapse;font-size:9pt}
.testata td{border:1px solid #9ca3af;padding:4px 8px;vertical-align:middle}
.testata td.logo{width:22%;text-align:center}
.testata td.logo img{max-height:52px;max-width:100%}
.testata td.info{width:28%;white-space:nowrap}
.testata p{margin:0}
.corpo{flex:1;padding-top:12px}
.corpo h1{font-size:16pt}.corpo h2{font-size:13pt;border-bottom:1px solid #d1d5db}.corpo h3{font-size:11.5pt}
.corpo h4,.corpo h5,.corpo h6{font-size:11pt}
.corpo p{line-height:1.35}
.corpo table{width:100%;border-collapse:collapse;font-size:9.5pt;margin:6px 0}
.corpo th,.corpo td{border:1px solid #9ca3af;padding:3px 6px;text-align:left}
.corpo th{background:#e5e7eb;font-weight:600}
.corpo td:empty::after{content:"\\00a0"}
.corpo thead tr.vuota{display:none}
.corpo blockquote{border-left:3px solid #9ca3af;margin:6px 0;padding-left:10px;color:#374151}
.corpo code{font-family:Consolas,monospace;background:#f3f4f6}
.corpo pre{background:#f3f4f6;padding:6px}
.corpo a{color:#1d4ed8}
.corpo img{max-width:100%}
.salto-pagina{border-top:1px dashed #9ca3af;margin:14px 0;position:relative}
.salto-pagina::after{content:"page break";position:absolute;right:0;top:-8px;background:#fff;color:#9ca3af;font-size:8pt;padding-left:4px}
.firme{width:100%;border-collapse:collapse;font-size:9.5pt}
.firme th,.firme td{border:1px solid #9ca3af;padding:3px 6px;height:34px;text-align:left}
.firme th{background:#e5e7eb;height:auto}
.piede{display:flex;justify-content:space-between;gap:16px;margin-top:16px;padding-top:4px;border-top:1px solid #d1d5db;font-size:8pt;color:#4b5563}
.piede p{margin:0}
`;

/** Line breaks become markdown hard breaks, so each line of a header or footer prints as a line. */
function righeDure(testo: string): string {
  return testo.replace(/\r?\n/g, "  \n");
}

export function tabellaFirmeHtml(firme: readonly Firma[], posizione: PosizioneFirme): string {
  if (firme.length === 0) return "";
  const righe = firme
    .map((f) => `<tr><td>${escapeHtml(f.role)}</td><td>${escapeHtml(f.name)}</td><td></td><td>${escapeHtml(f.date)}</td></tr>`)
    .join("");
  return (
    `<h3>${posizione === "start" ? "Approvals" : "Signatures"}</h3>` +
    `<table class="firme"><colgroup><col style="width:34%"><col><col style="width:24%"><col style="width:14%"></colgroup>` +
    `<thead><tr><th>Role</th><th>Name</th><th>Signature</th><th>Date</th></tr></thead><tbody>${righe}</tbody></table>`
  );
}

/** The body through the renderer, each page-break marker shown as a dashed line. */
export function corpoConSalti(corpo: string): string {
  const html = markdownSicuro(corpo.split(SALTO_PAGINA).join(`\n\n${GETTONE}\n\n`));
  return html.split(`<p>${GETTONE}</p>`).join('<div class="salto-pagina"></div>');
}

/** Header rows whose cells are all empty are hidden (key/value tables written with an empty first row). */
function nascondiTesteVuote(html: string): string {
  return html.replace(/<thead><tr>((?:<th>\s*<\/th>)+)<\/tr><\/thead>/g, '<thead><tr class="vuota">$1</tr></thead>');
}

export function htmlAnteprima(m: ModelloStampa): string {
  const logo = m.logo && logoValido(m.logo) ? `<td class="logo"><img src="${escapeHtml(m.logo)}" alt=""></td>` : "";
  const info = [
    m.codice ? `<p>Doc. No.: ${escapeHtml(m.codice)}</p>` : "",
    `<p>Rev.: ${escapeHtml(m.revisione)}</p>`,
    `<p>Status: ${escapeHtml(m.stato)}</p>`,
    `<p>Page x of y</p>`,
  ].join("");
  const testata = markdownSicuro(righeDure(m.intestazione.trim() === "" ? m.titolo : m.intestazione));
  const firme = tabellaFirmeHtml(m.firme, m.posizioneFirme);
  let corpo: string;
  if (firme === "") {
    corpo = corpoConSalti(m.corpo);
  } else if (m.posizioneFirme === "end") {
    corpo = corpoConSalti(m.corpo) + firme;
  } else {
    const righe = m.corpo.split("\n");
    if (/^# \S/.test(righe[0] ?? "")) {
      corpo = corpoConSalti(righe[0]) + firme + corpoConSalti(righe.slice(1).join("\n"));
    } else {
      corpo = firme + corpoConSalti(m.corpo);
    }
  }
  return `<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>${escapeHtml(m.titolo)}</title><style>${STILE}</style></head>
<body><div class="pagina">
<table class="testata"><tr>${logo}<td>${testata}</td><td class="info">${info}</td></tr></table>
<div class="corpo">${nascondiTesteVuote(corpo)}</div>
<div class="piede"><div>${markdownSicuro(righeDure(m.piePagina))}</div><div>Page x of y</div></div>
</div></body></html>`;
}
