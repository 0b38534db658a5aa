// The DOCX of a document, built with the docx library: A4 section, the header table with the page field, the footer
// with its rule, Word's own heading styles (so the table of contents and the navigation pane work), a numbering
// instance per list, and the signature table with its header row repeated. Loaded on the first build only.
import type { List, PhrasingContent, RootContent, Table as TabellaMd } from "mdast";
import {
  adatta,
  albero,
  corpoConFirme,
  eSaltoPagina,
  infoRighe,
  linkAmmesso,
  paragrafiTesto,
  righeTabella,
  tabellaImmagini,
  testoPiano,
  type Immagine,
} from "./albero";
import type { ModelloStampa } from "./segnaposto";

type Docx = typeof import("docx");
type Figlio = InstanceType<Docx["Paragraph"]> | InstanceType<Docx["Table"]>;

interface Contesto {
  d: Docx;
  immagini: Map<string, Immagine>;
  liste: number;
}

interface StileRun {
  bold?: boolean;
  italics?: boolean;
  strike?: boolean;
  size?: number;
  color?: string;
}

function runs(nodi: readonly PhrasingContent[], ctx: Contesto, s: StileRun = {}): unknown[] {
  const { d } = ctx;
  const out: unknown[] = [];
  for (const n of nodi) {
    switch (n.type) {
      case "text": {
        // A line break inside text is a line break in Word too.
        n.value.split("\n").forEach((riga, i) => out.push(new d.TextRun({ text: riga, break: i > 0 ? 1 : undefined, ...s })));
        break;
      }
      case "inlineCode":
        out.push(new d.TextRun({ text: n.value, font: "Consolas", size: 19, shading: { type: d.ShadingType.CLEAR, fill: "F3F4F6", color: "auto" }, ...s }));
        break;
      case "strong":
        out.push(...runs(n.children, ctx, { ...s, bold: true }));
        break;
      case "emphasis":
        out.push(...runs(n.children, ctx, { ...s, italics: true }));
        break;
      case "delete":
        out.push(...runs(n.children, ctx, { ...s, strike: true }));
        break;
      case "break":
        out.push(new d.TextRun({ text: "", break: 1, ...s }));
        break;
      case "link":
        if (linkAmmesso(n.url)) {
          out.push(new d.ExternalHyperlink({ link: n.url.trim(), children: runs(n.children, ctx, { ...s, color: "1D4ED8" }) as never }));
        } else {
          out.push(...runs(n.children, ctx, s));
        }
        break;
      case "image": {
        const i = ctx.immagini.get(n.url);
        if (i) {
          const f = adatta(i.larghezza, i.altezza, 620, 800);
          out.push(new d.ImageRun({ type: i.tipo, data: i.byte, transformation: { width: f.larghezza, height: f.altezza } }));
        } else if (n.alt) {
          out.push(new d.TextRun({ text: `[${n.alt}]`, ...s, italics: true }));
        }
        break;
      }
      default:
        break;
    }
  }
  return out;
}

const bordo = (d: Docx, colore = "9CA3AF", size = 4) => ({ style: d.BorderStyle.SINGLE, size, color: colore });
const bordiCella = (d: Docx) => ({ top: bordo(d), bottom: bordo(d), left: bordo(d), right: bordo(d) });

function lista(l: List, ctx: Contesto, livello: number): Figlio[] {
  const { d } = ctx;
  const istanza = ++ctx.liste;
  const out: Figlio[] = [];
  for (const v of l.children) {
    const spunta = v.checked === true ? "☒ " : v.checked === false ? "☐ " : "";
    const [primo, ...resto] = v.children;
    const contenuto = primo && primo.type === "paragraph" ? runs(primo.children, ctx) : [];
    out.push(
      new d.Paragraph({
        children: [...(spunta ? [new d.TextRun(spunta)] : []), ...contenuto] as never,
        numbering: { reference: l.ordered ? "numerata" : "puntata", level: Math.min(livello, 8), instance: istanza },
        spacing: { after: 40 },
      }),
    );
    const seguito = primo && primo.type !== "paragraph" ? v.children : resto;
    for (const b of seguito) out.push(...blocco(b as RootContent, ctx, Math.min(livello + 1, 8), false));
  }
  return out;
}

function tabella(t: TabellaMd, ctx: Contesto): Figlio[] {
  const { d } = ctx;
  const { righe, intestazione } = righeTabella(t.children, testoPiano);
  if (righe.length === 0) return [];
  const colonne = Math.max(...righe.map((r) => r.children.length));
  const allinea = (i: number) =>
    t.align?.[i] === "right" ? d.AlignmentType.RIGHT : t.align?.[i] === "center" ? d.AlignmentType.CENTER : d.AlignmentType.LEFT;
  const tabella = new d.Table({
    width: { size: 100, type: d.WidthType.PERCENTAGE },
    margins: { top: 40, bottom: 40, left: 80, right: 80 },
    rows: righe.map(
      (r, ri) =>
        new d.TableRow({
          tableHeader: intestazione && ri === 0,
          children: Array.from({ length: colonne }, (_, ci) => {
            const cella = r.children[ci];
            const testa = intestazione && ri === 0;
            return new d.TableCell({
              borders: bordiCella(d),
              shading: testa ? { type: d.ShadingType.CLEAR, fill: "E5E7EB", color: "auto" } : undefined,
              children: [
                new d.Paragraph({
                  alignment: allinea(ci),
                  children: (cella ? runs(cella.children, ctx, { size: 19, bold: testa || undefined }) : []) as never,
                }),
              ],
            });
          }),
        }),
    ),
  });
  return [tabella, new d.Paragraph({ spacing: { after: 80 } })];
}

function blocco(b: RootContent, ctx: Contesto, livello = 0, citazione = false): Figlio[] {
  const { d } = ctx;
  const rientro = citazione
    ? { indent: { left: 360 }, border: { left: { style: d.BorderStyle.SINGLE, size: 12, color: "9CA3AF", space: 8 } } }
    : {};
  switch (b.type) {
    case "heading": {
      const livelli = [d.HeadingLevel.HEADING_1, d.HeadingLevel.HEADING_2, d.HeadingLevel.HEADING_3, d.HeadingLevel.HEADING_4, d.HeadingLevel.HEADING_5, d.HeadingLevel.HEADING_6];
      return [new d.Paragraph({ heading: livelli[b.depth - 1], keepNext: true, children: runs(b.children, ctx) as never })];
    }
    case "paragraph":
      return [new d.Paragraph({ spacing: { after: 100 }, children: runs(b.children, ctx) as never, ...rientro })];
    case "blockquote":
      return b.children.flatMap((c) => blocco(c as RootContent, ctx, livello, true));
    case "list":
      return lista(b, ctx, livello);
    case "code":
      return [
        ...b.value.split("\n").map(
          (riga) =>
            new d.Paragraph({
              spacing: { after: 0 },
              shading: { type: d.ShadingType.CLEAR, fill: "F3F4F6", color: "auto" },
              children: [new d.TextRun({ text: riga === "" ? " " : riga, font: "Consolas", size: 18 })],
            }),
        ),
        new d.Paragraph({ spacing: { after: 80 } }),
      ];
    case "thematicBreak":
      return [new d.Paragraph({ spacing: { after: 120 }, border: { bottom: { style: d.BorderStyle.SINGLE, size: 6, color: "9CA3AF", space: 1 } } })];
    case "table":
      return tabella(b, ctx);
    case "html":
      return eSaltoPagina(b.value) ? [new d.Paragraph({ children: [new d.PageBreak()] })] : [];
    default:
      return [];
  }
}

function tabellaFirme(m: ModelloStampa, ctx: Contesto): Figlio[] {
  const { d } = ctx;
  const larghezze = [34, 28, 24, 14];
  const riga = (celle: string[], testa: boolean) =>
    new d.TableRow({
      tableHeader: testa,
      cantSplit: true,
      height: testa ? undefined : { value: 620, rule: d.HeightRule.ATLEAST },
      children: celle.map(
        (t, i) =>
          new d.TableCell({
            width: { size: larghezze[i], type: d.WidthType.PERCENTAGE },
            verticalAlign: d.VerticalAlign.CENTER,
            borders: bordiCella(d),
            shading: testa ? { type: d.ShadingType.CLEAR, fill: "E5E7EB", color: "auto" } : undefined,
            children: [new d.Paragraph({ children: [new d.TextRun({ text: t, size: 19, bold: testa || undefined })] })],
          }),
      ),
    });
  return [
    new d.Paragraph({ heading: d.HeadingLevel.HEADING_3, keepNext: true, children: [new d.TextRun(m.posizioneFirme === "start" ? "Approvals" : "Signatures")] }),
    new d.Table({
      width: { size: 100, type: d.WidthType.PERCENTAGE },
      margins: { top: 40, bottom: 40, left: 80, right: 80 },
      rows: [riga(["Role", "Name", "Signature", "Date"], true), ...m.firme.map((f) => riga([f.role, f.name, "", f.date], false))],
    }),
    new d.Paragraph({ spacing: { after: 120 } }),
  ];
}

function stileTitolo(id: string, nome: string, punti: number, prima: number, dopo: number, extra: object = {}) {
  return {
    id,
    name: nome,
    basedOn: "Normal",
    next: "Normal",
    quickFormat: true,
    run: { bold: true, color: "111827", size: punti * 2 },
    paragraph: { spacing: { before: prima * 20, after: dopo * 20 }, keepNext: true, ...extra },
  };
}

export async function documentoDocx(m: ModelloStampa, d: Docx) {
  const radice = albero(m.corpo);
  const ctx: Contesto = { d, immagini: tabellaImmagini(radice, m.logo), liste: 0 };
  const corpo = corpoConFirme<Figlio>(
    radice.children,
    m.posizioneFirme,
    m.firme.length > 0,
    (b) => blocco(b, ctx),
    () => tabellaFirme(m, ctx),
  );

  const logo = m.logo ? ctx.immagini.get(m.logo) : undefined;
  const cellaTesto = (figli: InstanceType<Docx["Paragraph"]>[], larghezza?: number, centro = false) =>
    new d.TableCell({
      width: larghezza ? { size: larghezza, type: d.WidthType.PERCENTAGE } : undefined,
      verticalAlign: d.VerticalAlign.CENTER,
      borders: bordiCella(d),
      margins: centro ? undefined : { left: 100, right: 100 },
      children: figli,
    });
  const celle = [];
  if (logo) {
    const f = adatta(logo.larghezza, logo.altezza, 140, 56);
    celle.push(
      cellaTesto(
        [new d.Paragraph({ alignment: d.AlignmentType.CENTER, children: [new d.ImageRun({ type: logo.tipo, data: logo.byte, transformation: { width: f.larghezza, height: f.altezza } })] })],
        22,
        true,
      ),
    );
  }
  const testo = m.intestazione.trim() === "" ? m.titolo : m.intestazione;
  celle.push(cellaTesto(paragrafiTesto(testo).map((p) => new d.Paragraph({ children: runs(p, ctx, { size: 20 }) as never }))));
  celle.push(
    cellaTesto(
      [
        ...infoRighe(m.codice, m.revisione, m.stato).map((t) => new d.Paragraph({ children: [new d.TextRun({ text: t, size: 17 })] })),
        new d.Paragraph({ children: [new d.TextRun({ children: ["Page ", d.PageNumber.CURRENT, " of ", d.PageNumber.TOTAL_PAGES], size: 17 })] }),
      ],
      28,
    ),
  );

  const livelliNumerati = Array.from({ length: 9 }, (_, k) => ({
    level: k,
    format: [d.LevelFormat.DECIMAL, d.LevelFormat.LOWER_LETTER, d.LevelFormat.LOWER_ROMAN][k % 3],
    text: `%${k + 1}.`,
    alignment: d.AlignmentType.START,
    style: { paragraph: { indent: { left: 360 * (k + 1), hanging: 260 } } },
  }));
  const livelliPuntati = Array.from({ length: 9 }, (_, k) => ({
    level: k,
    format: d.LevelFormat.BULLET,
    text: ["•", "◦", "▪"][k % 3],
    alignment: d.AlignmentType.START,
    style: { paragraph: { indent: { left: 360 * (k + 1), hanging: 260 } } },
  }));

  return new d.Document({
    creator: "Orvana",
    title: m.titolo,
    styles: {
      default: { document: { run: { font: "Calibri", size: 21 } } },
      paragraphStyles: [
        stileTitolo("Heading1", "Heading 1", 16, 6, 8),
        stileTitolo("Heading2", "Heading 2", 13, 14, 5, { border: { bottom: { style: d.BorderStyle.SINGLE, size: 4, color: "D1D5DB", space: 2 } } }),
        stileTitolo("Heading3", "Heading 3", 11.5, 10, 4),
        stileTitolo("Heading4", "Heading 4", 10.5, 8, 3),
      ],
    },
    numbering: {
      config: [
        { reference: "numerata", levels: livelliNumerati },
        { reference: "puntata", levels: livelliPuntati },
      ],
    },
    sections: [
      {
        properties: {
          page: {
            size: { width: 11906, height: 16838, orientation: d.PageOrientation.PORTRAIT },
            margin: { top: 1300, bottom: 1100, left: 1000, right: 1000, header: 450, footer: 450 },
          },
        },
        headers: {
          default: new d.Header({
            children: [new d.Table({ width: { size: 100, type: d.WidthType.PERCENTAGE }, rows: [new d.TableRow({ children: celle })] }), new d.Paragraph({})],
          }),
        },
        footers: {
          default: new d.Footer({
            children: [
              new d.Paragraph({ border: { top: { style: d.BorderStyle.SINGLE, size: 4, color: "D1D5DB", space: 2 } } }),
              ...paragrafiTesto(m.piePagina).map(
                (p) => new d.Paragraph({ spacing: { after: 0 }, children: runs(p, ctx, { size: 16, color: "4B5563" }) as never }),
              ),
            ],
          }),
        },
        children: corpo,
      },
    ],
  });
}

let libreria: Promise<Docx> | null = null;

export async function costruisciDocx(m: ModelloStampa): Promise<string> {
  libreria ??= import("docx");
  let d: Docx;
  try {
    d = await libreria;
  } catch (e) {
    libreria = null;
    throw e;
  }
  return d.Packer.toBase64String(await documentoDocx(m, d));
}
