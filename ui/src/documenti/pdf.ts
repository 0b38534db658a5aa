// The PDF of a document, built with pdfmake and its Roboto fonts: A4 pages with the header table (logo | header
// text | number, revision, state, page count) and the footer on every page, and the markdown body converted block
// by block. The library and the fonts are loaded on the first build only.
import type { List, ListItem, PhrasingContent, RootContent, Table } from "mdast";
import type { TDocumentDefinitions } from "pdfmake/interfaces";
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

const LARGHEZZA_TESTO = 515;
const GRIGIO_LINEE = "#9CA3AF";
// The thin grey rules of the body tables, the signature table and the page header.
const RETICOLO = {
  hLineWidth: () => 0.5,
  vLineWidth: () => 0.5,
  hLineColor: () => GRIGIO_LINEE,
  vLineColor: () => GRIGIO_LINEE,
};
const margini = (sinistra: number, destra: number, sopra: number, sotto: number) => ({
  paddingLeft: () => sinistra,
  paddingRight: () => destra,
  paddingTop: () => sopra,
  paddingBottom: () => sotto,
});
type Testo = Record<string, unknown>;
// The blocks are built as plain objects; the library's own types are too narrow for the nested inline arrays.
type Content = any;

interface Contesto {
  immagini: Map<string, Immagine>;
}

function inline(nodi: readonly PhrasingContent[], ctx: Contesto, stile: Testo = {}): Testo[] {
  const out: Testo[] = [];
  for (const n of nodi) {
    switch (n.type) {
      case "text":
        out.push({ text: n.value, ...stile });
        break;
      case "inlineCode":
        out.push({ text: n.value, background: "#F3F4F6", fontSize: 9, ...stile });
        break;
      case "strong":
        out.push(...inline(n.children, ctx, { ...stile, bold: true }));
        break;
      case "emphasis":
        out.push(...inline(n.children, ctx, { ...stile, italics: true }));
        break;
      case "delete":
        out.push(...inline(n.children, ctx, { ...stile, decoration: "lineThrough" }));
        break;
      case "break":
        out.push({ text: "\n", ...stile });
        break;
      case "link":
        out.push(
          ...inline(n.children, ctx, linkAmmesso(n.url) ? { ...stile, link: n.url.trim(), color: "#1D4ED8", decoration: "underline" } : stile),
        );
        break;
      case "image":
        // Embedded images become blocks of their own (below); the others show their alternative text.
        if (!ctx.immagini.has(n.url) && n.alt) out.push({ text: `[${n.alt}]`, italics: true, ...stile });
        break;
      default:
        break;
    }
  }
  return out;
}

function immaginiDi(nodi: readonly PhrasingContent[], ctx: Contesto): Immagine[] {
  const out: Immagine[] = [];
  for (const n of nodi) {
    if (n.type === "image" && ctx.immagini.has(n.url)) out.push(ctx.immagini.get(n.url)!);
    else if ("children" in n) out.push(...immaginiDi(n.children as PhrasingContent[], ctx));
  }
  return out;
}

function blocchiParagrafo(nodi: readonly PhrasingContent[], ctx: Contesto): Content[] {
  const out: Content[] = [];
  if (testoPiano(nodi).trim() !== "" || nodi.some((n) => n.type === "image" && !ctx.immagini.has(n.url) && n.alt)) {
    out.push({ text: inline(nodi, ctx), margin: [0, 0, 0, 5], lineHeight: 1.15 } as Content);
  }
  for (const i of immaginiDi(nodi, ctx)) {
    // Fitted in pixels at 96 per inch, then back to points.
    const px = adatta(i.larghezza, i.altezza, (LARGHEZZA_TESTO * 96) / 72, (600 * 96) / 72);
    out.push({ image: i.url, width: (px.larghezza * 72) / 96, height: (px.altezza * 72) / 96, margin: [0, 4, 0, 8] });
  }
  return out;
}

/**
 * A task list's check box, drawn: the Roboto fonts have no ballot-box characters (☐, ☒), which would print as
 * nothing. A 7-point square, crossed when the item is checked.
 */
function casella(spuntata: boolean): Content {
  const linee = spuntata
    ? [
        { type: "line", x1: 1.5, y1: 3.5, x2: 6.5, y2: 8.5, lineWidth: 0.8 },
        { type: "line", x1: 6.5, y1: 3.5, x2: 1.5, y2: 8.5, lineWidth: 0.8 },
      ]
    : [];
  return { width: 10, canvas: [{ type: "rect", x: 0, y: 2, w: 8, h: 8, lineWidth: 0.7 }, ...linee] };
}

function lista(l: List, ctx: Contesto): Content {
  const voci = l.children.map((v: ListItem) => {
    const blocchi = v.children.flatMap((b, i) => {
      const c = blocco(b as RootContent, ctx);
      if (i === 0 && v.checked !== null && v.checked !== undefined && b.type === "paragraph") {
        return [{ columns: [casella(v.checked), { text: inline(b.children, ctx), width: "*" }], columnGap: 3, margin: [0, 0, 0, 2], listType: "none" } as Content];
      }
      return c;
    });
    return blocchi.length === 1 ? blocchi[0] : { stack: blocchi };
  });
  return (l.ordered ? { ol: voci, start: l.start ?? 1, margin: [0, 0, 0, 5] } : { ul: voci, margin: [0, 0, 0, 5] }) as Content;
}

function tabella(t: Table, ctx: Contesto): Content[] {
  const { righe, intestazione } = righeTabella(t.children, testoPiano);
  if (righe.length === 0) return [];
  const colonne = Math.max(...righe.map((r) => r.children.length));
  const corpo = righe.map((r, ri) =>
    Array.from({ length: colonne }, (_, ci) => {
      const cella = r.children[ci];
      const allinea = t.align?.[ci] ?? "left";
      const testo = cella ? inline(cella.children.filter((n) => n.type !== "image"), ctx) : [];
      return {
        text: testo.length ? testo : "",
        alignment: allinea,
        ...(intestazione && ri === 0 ? { bold: true, fillColor: "#E5E7EB" } : {}),
      };
    }),
  );
  return [
    {
      table: { widths: Array(colonne).fill("*"), headerRows: intestazione ? 1 : 0, body: corpo },
      fontSize: colonne > 8 ? 7 : 8.5,
      layout: { ...RETICOLO, ...margini(4, 4, 2, 2) },
      margin: [0, 2, 0, 8],
    } as Content,
  ];
}

function blocco(b: RootContent, ctx: Contesto): Content[] {
  switch (b.type) {
    case "heading":
      return [{ text: inline(b.children, ctx), style: `h${b.depth}`, headlineLevel: b.depth } as Content];
    case "paragraph":
      return blocchiParagrafo(b.children, ctx);
    case "blockquote":
      return [
        {
          table: { widths: ["*"], body: [[{ stack: b.children.flatMap((c) => blocco(c as RootContent, ctx)), color: "#374151" }]] },
          layout: {
            hLineWidth: () => 0,
            vLineWidth: (i: number) => (i === 0 ? 2 : 0),
            vLineColor: () => GRIGIO_LINEE,
            paddingLeft: () => 8,
          },
          margin: [0, 2, 0, 6],
        } as Content,
      ];
    case "list":
      return [lista(b, ctx)];
    case "code":
      return [
        {
          table: { widths: ["*"], body: [[{ text: b.value, fontSize: 8.5, preserveLeadingSpaces: true, fillColor: "#F3F4F6" }]] },
          layout: { hLineWidth: () => 0, vLineWidth: () => 0, paddingLeft: () => 6, paddingTop: () => 4, paddingBottom: () => 4 },
          margin: [0, 2, 0, 6],
        } as Content,
      ];
    case "thematicBreak":
      return [
        { canvas: [{ type: "line", x1: 0, y1: 0, x2: LARGHEZZA_TESTO, y2: 0, lineWidth: 0.5, lineColor: GRIGIO_LINEE }], margin: [0, 6, 0, 8] },
      ];
    case "table":
      return tabella(b, ctx);
    case "html":
      return eSaltoPagina(b.value) ? [{ text: "", pageBreak: "before" } as Content] : [];
    default:
      return [];
  }
}

function tabellaFirme(m: ModelloStampa): Content[] {
  const celle = (riga: string[], testa: boolean) =>
    riga.map((t) => ({ text: t, ...(testa ? { bold: true, fillColor: "#E5E7EB" } : {}) }));
  return [
    { text: m.posizioneFirme === "start" ? "Approvals" : "Signatures", style: "h3", headlineLevel: 3 } as Content,
    {
      table: {
        widths: ["34%", "28%", "24%", "14%"],
        headerRows: 1,
        dontBreakRows: true,
        heights: (i: number) => (i === 0 ? "auto" : 28),
        body: [celle(["Role", "Name", "Signature", "Date"], true), ...m.firme.map((f) => celle([f.role, f.name, "", f.date], false))],
      },
      fontSize: 9,
      layout: { ...RETICOLO, paddingTop: (i: number) => (i === 0 ? 2 : 6) },
      margin: [0, 2, 0, 10],
    },
  ];
}

/**
 * A heading moves to the next page only to stay with what follows it there. The last block of the body has nothing to
 * stay with, and a heading right before a page break would be followed by that break: moved, either one would stand on
 * a page of its own (the Blank template's title pushed off an empty first page). Such headings lose their mark.
 */
function tieniTitoliConIlSeguito(corpo: Content[]): void {
  corpo.forEach((c, i) => {
    const titolo = c as { headlineLevel?: number };
    if (titolo.headlineLevel === undefined) return;
    const seguito = corpo[i + 1] as { pageBreak?: string } | undefined;
    if (seguito === undefined || seguito.pageBreak === "before") delete titolo.headlineLevel;
  });
}

/** The whole document definition; separate from the build so that the tests can look at it. */
export function definizionePdf(m: ModelloStampa): TDocumentDefinitions {
  const radice = albero(m.corpo);
  const ctx: Contesto = { immagini: tabellaImmagini(radice, m.logo) };
  const corpo = corpoConFirme<Content>(
    radice.children,
    m.posizioneFirme,
    m.firme.length > 0,
    (b) => blocco(b, ctx),
    () => tabellaFirme(m),
  );

  tieniTitoliConIlSeguito(corpo);

  const logo = m.logo ? ctx.immagini.get(m.logo) : undefined;
  const testata = paragrafiTesto(m.intestazione.trim() === "" ? m.titolo : m.intestazione).map((p) => ({ text: inline(p, ctx) }));
  const piede = paragrafiTesto(m.piePagina).map((p) => ({ text: inline(p, ctx) }));
  const info = infoRighe(m.codice, m.revisione, m.stato);

  return {
    pageSize: "A4",
    pageOrientation: "portrait",
    pageMargins: [40, 100, 40, 55],
    info: { title: m.titolo, creator: "Orvana" },
    defaultStyle: { font: "Roboto", fontSize: 10 },
    styles: {
      h1: { fontSize: 16, bold: true, margin: [0, 2, 0, 8] },
      h2: { fontSize: 13, bold: true, margin: [0, 12, 0, 4] },
      h3: { fontSize: 11.5, bold: true, margin: [0, 8, 0, 3] },
      h4: { fontSize: 10.5, bold: true, margin: [0, 6, 0, 2] },
      h5: { fontSize: 10, bold: true, margin: [0, 6, 0, 2] },
      h6: { fontSize: 10, bold: true, italics: true, margin: [0, 6, 0, 2] },
    },
    // A heading left alone at the bottom of a page moves to the next one, with what follows it.
    pageBreakBefore: (nodo, q) =>
      Boolean((nodo as { headlineLevel?: number }).headlineLevel) && q.getFollowingNodesOnPage().length === 0,
    header: (pagina: number, totale: number) => {
      const celle: Content[] = [];
      if (logo) {
        const f = adatta(logo.larghezza, logo.altezza, 100, 40);
        celle.push({ image: logo.url, width: f.larghezza, height: f.altezza, alignment: "center" } as Content);
      }
      celle.push({ stack: testata, fontSize: 9 } as Content);
      celle.push({ stack: [...info.map((t) => ({ text: t })), { text: `Page ${pagina} of ${totale}` }], fontSize: 8 } as Content);
      return {
        margin: [40, 24, 40, 0],
        table: { widths: logo ? ["22%", "*", "28%"] : ["*", "30%"], body: [celle] },
        layout: { ...RETICOLO, ...margini(6, 4, 4, 4) },
      } as Content;
    },
    footer: (pagina: number, totale: number) =>
      ({
        margin: [40, 10, 40, 0],
        stack: [
          { canvas: [{ type: "line", x1: 0, y1: 0, x2: LARGHEZZA_TESTO, y2: 0, lineWidth: 0.5, lineColor: "#D1D5DB" }] },
          {
            margin: [0, 4, 0, 0],
            columnGap: 10,
            columns: [
              { stack: piede, fontSize: 7.5, color: "#4B5563" },
              { text: `Page ${pagina} of ${totale}`, width: "auto", fontSize: 7.5, color: "#4B5563" },
            ],
          },
        ],
      }) as Content,
    content: corpo,
  };
}

type PdfMake = {
  addVirtualFileSystem(vfs: unknown): void;
  createPdf(d: TDocumentDefinitions): { getBase64(): Promise<string> };
};
let libreria: Promise<PdfMake> | null = null;

function caricaPdfMake(): Promise<PdfMake> {
  libreria ??= (async () => {
    const pdfMake = ((await import("pdfmake/build/pdfmake")) as unknown as { default: PdfMake }).default;
    const vfs = ((await import("pdfmake/build/vfs_fonts")) as unknown as { default: unknown }).default;
    pdfMake.addVirtualFileSystem(vfs);
    return pdfMake;
  })();
  libreria.catch(() => {
    libreria = null;
  });
  return libreria;
}

export async function costruisciPdf(m: ModelloStampa): Promise<string> {
  const pdfMake = await caricaPdfMake();
  return pdfMake.createPdf(definizionePdf(m)).getBase64();
}
