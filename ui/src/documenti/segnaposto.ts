// Placeholders, the data of a new document, the print model every output is made from, the proposed document number
// and the proposed file name.
import { logoValido } from "./html";
import type { TemplateDocumento } from "./template";
import { etichettaStato, type DatiDocumento, type Firma, type PosizioneFirme } from "./tipi";

export const NOMI_SEGNAPOSTO = ["project", "title", "doc_code", "revision", "state", "date", "author", "company"] as const;
export type NomeSegnaposto = (typeof NOMI_SEGNAPOSTO)[number];
export type ValoriSegnaposto = Record<NomeSegnaposto, string>;

export const AIUTO_SEGNAPOSTO: readonly { segnaposto: string; descrizione: string }[] = [
  { segnaposto: "{{project}}", descrizione: "Project name" },
  { segnaposto: "{{title}}", descrizione: "Document title" },
  { segnaposto: "{{doc_code}}", descrizione: "Document number" },
  { segnaposto: "{{revision}}", descrizione: "Revision" },
  { segnaposto: "{{state}}", descrizione: "Status (Draft, Approved…)" },
  { segnaposto: "{{date}}", descrizione: "Today's date" },
  { segnaposto: "{{author}}", descrizione: "Signed-in user" },
  { segnaposto: "{{company}}", descrizione: "Company (letterhead)" },
];

/** What the screen knows and documents need. */
export interface ContestoDocumenti {
  progetto: string;
  autore: string;
  azienda: string;
}

export interface CartaIntestata {
  azienda: string;
  logoDataUrl: string | null;
  intestazione: string;
  piePagina: string;
}

export const CARTA_PREDEFINITA: CartaIntestata = {
  azienda: "",
  logoDataUrl: null,
  intestazione: "**{{company}}**\n{{title}}",
  piePagina: "{{company}} — Confidential. Uncontrolled when printed.",
};

export interface ModelloStampa {
  titolo: string;
  codice: string;
  revisione: string;
  stato: string;
  corpo: string;
  intestazione: string;
  piePagina: string;
  firme: Firma[];
  posizioneFirme: PosizioneFirme;
  logo: string | null;
}

const SEGNAPOSTO = /\{\{\s*([a-z_]+)\s*\}\}/g;

function noto(nome: string): nome is NomeSegnaposto {
  return (NOMI_SEGNAPOSTO as readonly string[]).includes(nome);
}

/** One left-to-right pass: a value that holds a placeholder is not expanded again; unknown names stay as written. */
export function sostituisciSegnaposto(testo: string, valori: Partial<ValoriSegnaposto>): string {
  return testo.replace(SEGNAPOSTO, (intero, nome: string) =>
    noto(nome) && valori[nome] !== undefined ? (valori[nome] as string) : intero,
  );
}

// The separators a header or footer line joins its parts with ("{{company}} — Confidential.").
const SEPARATORE = "[ \\t]*[—–·|-][ \\t]*";

/**
 * The header and footer lines: an empty value takes one separator beside it along, the one after it or else the one
 * before, so that no line is left beginning or ending with a dangling dash ("— Confidential." with no company).
 */
function sostituisciInRiga(testo: string, valori: Partial<ValoriSegnaposto>): string {
  let t = testo;
  for (const nome of NOMI_SEGNAPOSTO) {
    if (valori[nome] !== "") continue;
    const segnaposto = `\\{\\{\\s*${nome}\\s*\\}\\}`;
    t = t.replace(new RegExp(`${segnaposto}${SEPARATORE}`, "g"), "").replace(new RegExp(`${SEPARATORE}${segnaposto}`, "g"), "");
  }
  return sostituisciSegnaposto(t, valori);
}

/**
 * A header or footer stored before the rule above kept the separator of an empty company at the start of a line,
 * after the blank the placeholder left: that blank and separator are dropped when the document is printed.
 */
const SEPARATORE_ORFANO = /^[ \t]+[—–·|-][ \t]+/gm;

/** Today's local calendar date as YYYY-MM-DD. */
export function oggiLocale(adesso = new Date()): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `${adesso.getFullYear()}-${p(adesso.getMonth() + 1)}-${p(adesso.getDate())}`;
}

/**
 * At creation project, author, company and date are written in; the document's own fields stay placeholders
 * (spaces in their braces dropped) so they always print the document's current values.
 */
export function segnapostoCreazione(testo: string, c: ContestoDocumenti, oggi = oggiLocale(), riga = false): string {
  return (riga ? sostituisciInRiga : sostituisciSegnaposto)(testo, {
    project: c.progetto,
    author: c.autore,
    company: c.azienda,
    date: oggi,
    title: "{{title}}",
    doc_code: "{{doc_code}}",
    revision: "{{revision}}",
    state: "{{state}}",
  });
}

export function datiNuovoDocumento(
  t: TemplateDocumento,
  carta: CartaIntestata,
  c: ContestoDocumenti,
  titolo: string,
  codice: string,
  revisione: string,
  oggi = oggiLocale(),
): DatiDocumento {
  const sc = (s: string) => segnapostoCreazione(s, c, oggi);
  const scRiga = (s: string) => segnapostoCreazione(s, c, oggi, true);
  return {
    title: titolo,
    docCode: codice === "" ? null : codice,
    revision: revisione === "" ? "0" : revisione,
    category: t.categoria,
    state: "draft",
    bodyMd: sc(t.corpo),
    headerText: scRiga(t.intestazione ? t.intestazione : carta.intestazione),
    footerText: scRiga(t.piePagina ? t.piePagina : carta.piePagina),
    signatures: t.firme.map((f) => ({ role: sc(f.role), name: sc(f.name), date: sc(f.date) })),
    signaturesPosition: t.posizioneFirme,
    logoDataUrl: carta.logoDataUrl ?? null,
    showLogo: true,
    templateKey: t.chiave,
  };
}

export function valoriSegnaposto(d: DatiDocumento, c: ContestoDocumenti, oggi = oggiLocale()): ValoriSegnaposto {
  return {
    project: c.progetto,
    title: d.title,
    doc_code: d.docCode ?? "",
    revision: d.revision,
    state: etichettaStato(d.state),
    date: oggi,
    author: c.autore,
    company: c.azienda,
  };
}

const VUOTI_ENFASI = /\*\*\s*\*\*|__\s*__/g;

export function modelloStampa(d: DatiDocumento, v: ValoriSegnaposto): ModelloStampa {
  const s = (t: string) => sostituisciSegnaposto(t, v);
  return {
    titolo: s(d.title),
    codice: d.docCode ? s(d.docCode) : "",
    revisione: s(d.revision),
    stato: etichettaStato(d.state),
    corpo: s(d.bodyMd),
    intestazione: sostituisciInRiga(d.headerText, v).replace(VUOTI_ENFASI, "").replace(SEPARATORE_ORFANO, ""),
    piePagina: sostituisciInRiga(d.footerText, v).replace(VUOTI_ENFASI, "").replace(SEPARATORE_ORFANO, ""),
    firme: d.signatures.map((f) => ({ role: s(f.role), name: s(f.name), date: s(f.date) })),
    posizioneFirme: d.signaturesPosition,
    logo: d.showLogo && logoValido(d.logoDataUrl) ? d.logoDataUrl : null,
  };
}

function regexLetterale(t: string): string {
  return t.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The next number of a prefix over the project's documents: the largest PREFIX-digits found plus one, 3 digits at least. */
export function prossimoCodice(prefisso: string, documenti: readonly { docCode: string | null }[]): string {
  if (prefisso === "") return "";
  const re = new RegExp(`^${regexLetterale(prefisso)}-(\\d+)$`, "i");
  let massimo = 0n;
  for (const d of documenti) {
    const m = d.docCode ? re.exec(d.docCode) : null;
    if (m) {
      const n = BigInt(m[1]);
      if (n > massimo) massimo = n;
    }
  }
  return `${prefisso}-${String(massimo + 1n).padStart(3, "0")}`;
}

/** Number, title and "Rev" + revision joined by "_", with the characters no file system accepts replaced. */
export function nomeFileExport(d: Pick<DatiDocumento, "docCode" | "title" | "revision">): string {
  const parti = [d.docCode ?? "", d.title, d.revision ? `Rev${d.revision}` : ""].filter((p) => p !== "");
  const nome = parti
    .join("_")
    .replace(/[\\/:*?"<>|]+/g, "_")
    .replace(/\s+/g, " ")
    .trim();
  // A name left with nothing but the replacement marks says nothing: the generic name is better.
  return /^[_ ]*$/.test(nome) ? "document" : nome;
}
