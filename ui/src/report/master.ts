// The master report of a period: every daily report of the period, the progress entries that belong to no daily
// report, the chosen EVM sections and two attachments with the outstanding punch items and open points.
import { markdownSicuro } from "@/documenti/markdownSicuro";
import type { DatiGiorno, RigaOpenPoint, RigaPunchItem } from "@/schermate/registri/tipi";
import { data, documentoReport, escapeHtml, sezione, tabella } from "./cornice";
import { sezioneStorico, type DatiReport, type VoceAvanzamento } from "./sezioni";

export interface OpzioniMaster {
  sezioni: string;
  punchList: boolean;
  openPoint: boolean;
  azienda: string;
  autore: string;
  da: string;
  a: string;
}

export const TITOLO_ALLEGATO_1 = "Attachment 1 — Punch List";
export const TITOLO_ALLEGATO_2 = "Attachment 2 — Open Points";

const GRAVITA: Record<string, string> = { minor: "Minor", major: "Major", critical: "Critical" };
const PRIORITA: Record<string, string> = { low: "Low", medium: "Medium", high: "High" };
const STATI: Record<string, string> = { open: "Open", in_progress: "In progress", closed: "Closed", verified: "Verified" };

export function periodoValido(da: string, a: string): boolean {
  return da !== "" && a !== "" && da <= a;
}

export function inSospeso<T extends { state: string }>(voci: readonly T[]): T[] {
  return voci.filter((v) => v.state === "open" || v.state === "in_progress");
}

export function sezioneGiorno(g: DatiGiorno): string {
  const nota = g.giorno.nota && g.giorno.nota.trim() !== "" ? `<div class="contenuto-ricco">${markdownSicuro(g.giorno.nota)}</div>` : `<p class="muto">No note recorded.</p>`;
  const campi = g.campi.filter((c) => c.valore !== null);
  const valore = (tipo: string, v: string) =>
    tipo === "markdown" ? `<div class="contenuto-ricco">${markdownSicuro(v)}</div>` : tipo === "boolean" ? (v === "1" ? "Yes" : "No") : escapeHtml(v);
  const tab = campi.length > 0 ? tabella(["Field", "Value"], campi.map((c) => [escapeHtml(c.nome), valore(c.tipo, c.valore as string)])) : "";
  return sezione(`Daily report — ${data(g.giorno.data)}`, nota + tab);
}

function allegatoPunch(voci: readonly RigaPunchItem[]): string {
  const corpo =
    voci.length === 0
      ? `<p>No punch item outstanding.</p>`
      : tabella(
          ["Severity", "Task", "Description", "Category", "Owner", "Due date", "State"],
          voci.map((v) => [
            escapeHtml(GRAVITA[v.severity] ?? v.severity),
            escapeHtml(v.taskUid ?? "—"),
            escapeHtml(v.description),
            escapeHtml(v.category ?? "—"),
            escapeHtml(v.ownerNome ?? "—"),
            data(v.dueDate),
            escapeHtml(STATI[v.state] ?? v.state),
          ]),
        );
  return sezione(TITOLO_ALLEGATO_1, corpo, "sezione allegato");
}

function allegatoOpen(voci: readonly RigaOpenPoint[]): string {
  const corpo =
    voci.length === 0
      ? `<p>No open point outstanding.</p>`
      : tabella(
          ["Priority", "Task", "Description", "Owner", "Due date", "State"],
          voci.map((v) => [
            escapeHtml(PRIORITA[v.priority] ?? v.priority),
            escapeHtml(v.taskUid ?? "—"),
            escapeHtml(v.description),
            escapeHtml(v.ownerNome ?? "—"),
            data(v.dueDate),
            escapeHtml(STATI[v.state] ?? v.state),
          ]),
        );
  return sezione(TITOLO_ALLEGATO_2, corpo, "sezione allegato");
}

/** The hashed body: days, unlinked entries, EVM sections, attachments, each after one line feed. */
export function corpoMaster(
  giorni: readonly DatiGiorno[],
  senzaGiorno: readonly VoceAvanzamento[],
  punch: readonly RigaPunchItem[],
  open: readonly RigaOpenPoint[],
  o: OpzioniMaster,
): string {
  const ordinati = [...giorni].sort((x, y) => (x.giorno.data < y.giorno.data ? -1 : x.giorno.data > y.giorno.data ? 1 : 0));
  return [
    ordinati.map(sezioneGiorno).join("\n"),
    sezioneStorico(senzaGiorno, "Progress history (not part of a daily report)"),
    o.sezioni,
    o.punchList ? allegatoPunch(punch) : "",
    o.openPoint ? allegatoOpen(open) : "",
  ].join("\n");
}

export function plurale(n: number, uno: string, molti: string): string {
  return `${n} ${n === 1 ? uno : molti}`;
}

export function masterReport(d: DatiReport, nGiorni: number, nSenzaGiorno: number, corpo: string, hash: string, o: OpzioniMaster, generato?: string): string {
  const allegati = [o.punchList ? TITOLO_ALLEGATO_1 : "", o.openPoint ? TITOLO_ALLEGATO_2 : ""].filter(Boolean);
  const sinistra = [
    `<h1>${escapeHtml(d.nomeProgetto)}</h1>`,
    `<p>Master report · Period ${escapeHtml(o.da)} → ${escapeHtml(o.a)}</p>`,
    `<p>${plurale(nGiorni, "daily report", "daily reports")} · ${plurale(nSenzaGiorno, "unlinked progress entry", "unlinked progress entries")}</p>`,
    allegati.length > 0 ? `<p>${allegati.join(" · ")}</p>` : "",
  ].join("");
  return documentoReport({
    titolo: `${d.nomeProgetto} — Master Report`,
    sinistra,
    azienda: o.azienda,
    autore: o.autore,
    versione: d.versioneApp,
    corpo,
    hash,
    generato,
  });
}
