// What both file builders share: the markdown body as a GitHub-flavoured syntax tree (the same reading as the
// preview), the table of embeddable images, the fit of an image into a box, and the rules for links and page breaks.
import type { Root, RootContent, PhrasingContent, Image } from "mdast";
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";

export function albero(md: string): Root {
  const p = unified().use(remarkParse).use(remarkGfm);
  return p.runSync(p.parse(md)) as Root;
}

export interface Immagine {
  byte: Uint8Array;
  tipo: "png" | "jpg";
  larghezza: number;
  altezza: number;
  /** The data URL itself, as the PDF library takes it. */
  url: string;
}

function base64InByte(b64: string): Uint8Array {
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

/** Natural size in pixels of a PNG (IHDR) or JPEG (first SOF marker); 1 × 1 when it cannot be read. */
export function dimensioni(b: Uint8Array, tipo: "png" | "jpg"): { larghezza: number; altezza: number } {
  const u32 = (i: number) => ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;
  const u16 = (i: number) => (b[i] << 8) | b[i + 1];
  if (tipo === "png" && b.length >= 24) return { larghezza: u32(16) || 1, altezza: u32(20) || 1 };
  if (tipo === "jpg") {
    let i = 2;
    while (i + 9 < b.length) {
      if (b[i] !== 0xff) {
        i++;
        continue;
      }
      const m = b[i + 1];
      if (m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc) {
        return { larghezza: u16(i + 7) || 1, altezza: u16(i + 5) || 1 };
      }
      i += 2 + u16(i + 2);
    }
  }
  return { larghezza: 1, altezza: 1 };
}

const PREFISSO = /^data:image\/(png|jpeg);base64,/;

/** An image decoded from a PNG or JPEG data URL, or null when it cannot be. */
export function decodificaImmagine(url: string): Immagine | null {
  const m = PREFISSO.exec(url);
  if (!m) return null;
  const payload = url.slice(url.indexOf(",") + 1);
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(payload) || payload.length === 0 || payload.length % 4 !== 0) return null;
  let byte: Uint8Array;
  try {
    byte = base64InByte(payload);
  } catch {
    return null;
  }
  const tipo = m[1] === "png" ? "png" : "jpg";
  const firma = tipo === "png" ? byte[0] === 0x89 && byte[1] === 0x50 : byte[0] === 0xff && byte[1] === 0xd8;
  if (!firma) return null;
  return { byte, tipo, ...dimensioni(byte, tipo), url };
}

/** Every embeddable image of the body and the logo, by address. */
export function tabellaImmagini(radice: Root, logo: string | null): Map<string, Immagine> {
  const t = new Map<string, Immagine>();
  const aggiungi = (url: string) => {
    if (t.has(url)) return;
    const i = decodificaImmagine(url);
    if (i) t.set(url, i);
  };
  const visita = (n: RootContent | Root) => {
    if (n.type === "image") aggiungi((n as Image).url);
    if ("children" in n) for (const c of n.children as RootContent[]) visita(c);
  };
  visita(radice);
  if (logo) aggiungi(logo);
  return t;
}

/** Scale into a box, never enlarging; rounded to whole pixels. */
export function adatta(l: number, a: number, boxL: number, boxA: number): { larghezza: number; altezza: number } {
  const s = Math.min(1, boxL / l, boxA / a);
  return { larghezza: Math.round(l * s), altezza: Math.round(a * s) };
}

export function linkAmmesso(url: string): boolean {
  return /^(https?:|mailto:)/i.test(url.trim());
}

export function eSaltoPagina(html: string): boolean {
  return /^<!--\s*pagebreak\s*-->$/i.test(html.trim());
}

/** Header and footer text: line breaks made hard, then only top-level paragraphs and headings count. */
export function paragrafiTesto(testo: string): PhrasingContent[][] {
  const r = albero(testo.replace(/\r?\n/g, "  \n"));
  const out: PhrasingContent[][] = [];
  for (const b of r.children) if (b.type === "paragraph" || b.type === "heading") out.push(b.children);
  return out;
}

/** Table rows without a blank first row: answers the rows and whether the first is a header. */
export function righeTabella<T extends { children: { children: PhrasingContent[] }[] }>(
  righe: T[],
  testoDi: (c: PhrasingContent[]) => string,
): { righe: T[]; intestazione: boolean } {
  if (righe.length === 0) return { righe, intestazione: false };
  const vuota = righe[0].children.every((c) => testoDi(c.children).trim() === "");
  return vuota ? { righe: righe.slice(1), intestazione: false } : { righe, intestazione: true };
}

export function testoPiano(nodi: readonly PhrasingContent[]): string {
  let s = "";
  for (const n of nodi) {
    if (n.type === "text" || n.type === "inlineCode") s += n.value;
    else if (n.type === "break") s += "\n";
    else if ("children" in n) s += testoPiano(n.children as PhrasingContent[]);
  }
  return s;
}

/** Where the signature table goes among the body blocks: index of the block it precedes, or -1 for no table. */
export function posizioneFirme(blocchi: readonly RootContent[], posizione: "start" | "end", conFirme: boolean): number {
  if (!conFirme) return -1;
  if (posizione === "end") return blocchi.length;
  const primo = blocchi[0];
  return primo && primo.type === "heading" && primo.depth === 1 ? 1 : 0;
}

export function infoRighe(codice: string, revisione: string, stato: string): string[] {
  return [...(codice ? [`Doc. No.: ${codice}`] : []), `Rev.: ${revisione}`, `Status: ${stato}`];
}

/**
 * The body's blocks, each turned into output blocks by `blocco`, with the signature table that `firme` builds
 * standing where `posizioneFirme` puts it (built only when it has a place). Both the PDF and the DOCX are laid out so.
 */
export function corpoConFirme<T>(
  blocchi: readonly RootContent[],
  posizione: "start" | "end",
  conFirme: boolean,
  blocco: (b: RootContent) => T[],
  firme: () => T[],
): T[] {
  const corpo: T[] = [];
  const dove = posizioneFirme(blocchi, posizione, conFirme);
  blocchi.forEach((b, i) => {
    if (i === dove) corpo.push(...firme());
    corpo.push(...blocco(b));
  });
  if (dove === blocchi.length) corpo.push(...firme());
  return corpo;
}
