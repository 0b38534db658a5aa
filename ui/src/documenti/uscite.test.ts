/// <reference types="node" />
// The PDF and DOCX builders checked by opening their files with the tools a reader would use: pdftotext, pdfinfo and
// pdftoppm on the PDF, and LibreOffice converting the DOCX to PDF (with a profile and an output folder of the
// test's own). The first page's picture must show the letterhead's logo in the top-left cell.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { afterAll, describe, expect, test } from "vitest";
import { costruisciDocx } from "./docx";
import { costruisciPdf, definizionePdf } from "./pdf";
import { CARTA_PREDEFINITA, datiNuovoDocumento, modelloStampa, valoriSegnaposto, type ModelloStampa } from "./segnaposto";
import { TEMPLATE_PREDEFINITI } from "./template";

const cartella = mkdtempSync(join(tmpdir(), "orvana-uscite-"));
afterAll(() => rmSync(cartella, { recursive: true, force: true }));

function crc32(b: Uint8Array): number {
  let c = ~0;
  for (const x of b) {
    c ^= x;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

/** A solid-colour RGB PNG of the given size. */
export function pngDiProva(l: number, a: number, [r, g, b]: [number, number, number]): string {
  const pezzo = (tipo: string, dati: Buffer) => {
    const t = Buffer.concat([Buffer.from(tipo, "latin1"), dati]);
    const n = Buffer.alloc(4);
    n.writeUInt32BE(dati.length);
    const c = Buffer.alloc(4);
    c.writeUInt32BE(crc32(t));
    return Buffer.concat([n, t, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(l, 0);
  ihdr.writeUInt32BE(a, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  const riga = Buffer.alloc(1 + l * 3);
  for (let x = 0; x < l; x++) riga.set([r, g, b], 1 + x * 3);
  const dati = Buffer.concat(Array.from({ length: a }, () => riga));
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pezzo("IHDR", ihdr),
    pezzo("IDAT", deflateSync(dati)),
    pezzo("IEND", Buffer.alloc(0)),
  ]);
  return `data:image/png;base64,${png.toString("base64")}`;
}

const LOGO = pngDiProva(400, 160, [220, 38, 38]);

const RIGHE_PROVA = Array.from({ length: 60 }, (_, i) => `| ${i + 1} | Check item ${i + 1} | Within tolerance | OK |`).join("\n");

const MODELLO: ModelloStampa = {
  titolo: "Factory Acceptance Test Protocol",
  codice: "FAT-001",
  revisione: "A",
  stato: "Approved",
  corpo: `# Factory Acceptance Test Protocol

## 1. Objective

Verify the **skid** before shipment, see [the site](https://example.com) and [a path](file:///etc/passwd).

- [x] Drawings checked
- [ ] Manuals delivered

1. First step
2. Second step

> Quoted remark

\`\`\`
  indented code
\`\`\`

<!-- pagebreak -->

## 2. Test information

|  |  |
|---|---|
| Supplier | Brenvik |
| Project | Linea 3 |

## 3. Tests

| Step | Test description | Acceptance criteria | Result |
|---|---|---|---|
${RIGHE_PROVA}

![diagram](https://example.com/diagram.png)

<script>alert(1)</script>
`,
  intestazione: "**Brenvik Engineering**\nFactory Acceptance Test Protocol",
  piePagina: "Brenvik — Confidential. Uncontrolled when printed.",
  firme: [
    { role: "Executed by (Supplier)", name: "Mario Rossi", date: "" },
    { role: "Approved by (Quality Assurance)", name: "", date: "" },
  ],
  posizioneFirme: "start",
  logo: LOGO,
};

function testoPdf(file: string): string {
  return execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
}
function pagine(file: string): number {
  return Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [file], { encoding: "utf8" }))![1]);
}

/** The first page as a PPM picture: width, height and RGB bytes. */
function primaPagina(file: string): { l: number; a: number; px: Buffer } {
  const base = join(cartella, `p-${Math.random().toString(36).slice(2)}`);
  execFileSync("pdftoppm", ["-r", "50", "-f", "1", "-l", "1", "-singlefile", file, base]);
  const b = readFileSync(`${base}.ppm`);
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(b.subarray(0, 40).toString("latin1"))!;
  return { l: Number(m[1]), a: Number(m[2]), px: b.subarray(m[0].length) };
}

function quotaRossa(p: { l: number; a: number; px: Buffer }, x0: number, y0: number, x1: number, y1: number): number {
  let rossi = 0;
  let tutti = 0;
  for (let y = Math.floor(y0 * p.a); y < y1 * p.a; y++) {
    for (let x = Math.floor(x0 * p.l); x < x1 * p.l; x++) {
      const i = (y * p.l + x) * 3;
      tutti++;
      if (p.px[i] > 180 && p.px[i + 1] < 90 && p.px[i + 2] < 90) rossi++;
    }
  }
  return rossi / tutti;
}

function controllaTesto(testo: string) {
  for (const atteso of [
    "Brenvik Engineering",
    "Doc. No.: FAT-001",
    "Rev.: A",
    "Status: Approved",
    "Approvals",
    "Executed by (Supplier)",
    "Mario Rossi",
    "Supplier",
    "Check item 60",
    "[diagram]",
    "Drawings checked",
    "Manuals delivered",
    "Brenvik — Confidential.",
  ]) {
    expect(testo).toContain(atteso);
  }
  // The raw HTML of the body is dropped, not printed or run.
  expect(testo).not.toContain("alert(1)");
  // The empty header row of the key/value table is not printed as a row of its own.
  expect(testo).toMatch(/Supplier\s+Brenvik/);
}

describe("PDF and DOCX opened by their readers", () => {
  test("PDF: texts, tables, page count and the header on every page", { timeout: 120_000 }, async () => {
    const file = join(cartella, "documento.pdf");
    writeFileSync(file, Buffer.from(await costruisciPdf(MODELLO), "base64"));
    const testo = testoPdf(file);
    controllaTesto(testo);
    const n = pagine(file);
    expect(n).toBeGreaterThanOrEqual(3); // page break, then a 60-row table spilling over
    // "Page n of total" twice on every page: header and footer.
    for (let i = 1; i <= n; i++) expect(testo.split(`Page ${i} of ${n}`).length - 1).toBe(2);
    // The table's header row repeats on the page it spills onto.
    expect(testo.split("Acceptance criteria").length - 1).toBeGreaterThanOrEqual(2);
    const p = primaPagina(file);
    expect(quotaRossa(p, 0.05, 0.02, 0.25, 0.12)).toBeGreaterThan(0.2); // the logo in the top-left cell
    expect(quotaRossa(p, 0.3, 0.2, 0.95, 0.9)).toBe(0); // and nowhere in the body
  });

  test("DOCX: LibreOffice opens it with the same texts and the page field in the header", { timeout: 180_000 }, async () => {
    const file = join(cartella, "documento.docx");
    writeFileSync(file, Buffer.from(await costruisciDocx(MODELLO), "base64"));
    const profilo = mkdtempSync(join(tmpdir(), "orvana-lo-"));
    const uscita = mkdtempSync(join(tmpdir(), "orvana-lo-out-"));
    try {
      execFileSync(
        "soffice",
        [`-env:UserInstallation=file://${profilo}`, "--headless", "--convert-to", "pdf", "--outdir", uscita, file],
        { stdio: "ignore", timeout: 150_000 },
      );
      const pdf = join(uscita, "documento.pdf");
      const testo = testoPdf(pdf);
      controllaTesto(testo);
      const n = pagine(pdf);
      expect(n).toBeGreaterThanOrEqual(3);
      expect(testo).toContain(`Page 1 of ${n}`);
      const p = primaPagina(pdf);
      expect(quotaRossa(p, 0.03, 0.0, 0.3, 0.12)).toBeGreaterThan(0.1);
    } finally {
      rmSync(profilo, { recursive: true, force: true });
      rmSync(uscita, { recursive: true, force: true });
    }
  });
});

/** The body's lines of each page: the page without its header (top 95 pt) and footer (bottom 55 pt). */
function righeCorpo(file: string): string[][] {
  return Array.from({ length: pagine(file) }, (_, i) =>
    execFileSync("pdftotext", ["-f", String(i + 1), "-l", String(i + 1), "-x", "0", "-y", "95", "-W", "595", "-H", "692", file, "-"], {
      encoding: "utf8",
    })
      .split("\n")
      .map((r) => r.trim())
      .filter((r) => r !== ""),
  );
}

describe("built-in templates printed with the default letterhead and no company name", () => {
  const c = { progetto: "Residenza Le Querce", autore: "Carla Rinaldi", azienda: "" };
  test.each(TEMPLATE_PREDEFINITI.map((t) => ({ nome: t.nome, t })))(
    "$nome: no page of a lone heading or of nothing, no dangling dash in the footer",
    { timeout: 60_000 },
    async ({ t }) => {
      const d = datiNuovoDocumento(t, CARTA_PREDEFINITA, c, t.titolo, `${t.prefissoCodice}-001`, "0", "2026-12-15");
      const m = modelloStampa(d, valoriSegnaposto(d, c, "2026-12-15"));
      const file = join(cartella, `${t.chiave.replace(":", "-")}.pdf`);
      writeFileSync(file, Buffer.from(await costruisciPdf(m), "base64"));
      const corpi = righeCorpo(file);
      const titoli = new Set([...m.corpo.matchAll(/^#{1,6} (.+)$/gm)].map((x) => x[1]!.trim()));
      titoli.add(m.posizioneFirme === "start" ? "Approvals" : "Signatures");
      corpi.forEach((righe, i) => {
        expect(righe.length, `page ${i + 1} of ${corpi.length} holds nothing`).toBeGreaterThan(0);
        // A page whose body is a single heading (the Blank template's title aside, alone in its one-page document).
        if (corpi.length > 1) expect(righe.length === 1 && titoli.has(righe[0]!), `page ${i + 1} holds only "${righe[0]}"`).toBe(false);
      });
      if (t.chiave === "builtin:blank") expect(corpi.length).toBe(1);
      const testo = testoPdf(file);
      expect(testo).toContain("Confidential. Uncontrolled when printed.");
      expect(testo).not.toMatch(/^\s*[—–-]\s*Confidential/m);
    },
  );
});

describe("layout rules", () => {
  test("task list items carry a drawn check box, crossed when checked", () => {
    const d = definizionePdf({ ...MODELLO, firme: [], corpo: "- [x] done\n- [ ] open\n- plain" });
    const voci = (d.content as { ul: { columns?: { canvas?: unknown[] }[] }[] }[])[0].ul;
    expect(voci[0].columns?.[0].canvas).toHaveLength(3);
    expect(voci[1].columns?.[0].canvas).toHaveLength(1);
    expect(voci[2].columns).toBeUndefined();
  });

  test("a 4000 × 1000 logo fits 100 × 25 points in the PDF header", () => {
    const d = definizionePdf({ ...MODELLO, logo: pngDiProva(4000, 1000, [0, 0, 0]) });
    const testata = (d.header as unknown as (p: number, t: number) => { table: { body: { width: number; height: number }[][] } })(1, 1);
    expect(testata.table.body[0][0]).toMatchObject({ width: 100, height: 25 });
  });
  test.each([
    { nome: "no level-1 heading: table first", corpo: "Intro\n\n## A", primo: "Approvals" },
    { nome: "level-1 heading first: heading, then table", corpo: "# T\n\nIntro", primo: "T" },
  ])("signatures at the start: $nome", ({ corpo, primo }) => {
    const d = definizionePdf({ ...MODELLO, corpo });
    const c = d.content as { text: unknown }[];
    const testo = (x: unknown): string => (typeof x === "string" ? x : Array.isArray(x) ? x.map((y) => testo((y as { text: unknown }).text)).join("") : "");
    expect(testo(c[0].text)).toBe(primo);
  });
  test.each([
    { nome: "the last block of the body", corpo: "# Title", marcati: [] },
    { nome: "right before a page break", corpo: "# A\n\n## B\n\n<!-- pagebreak -->\n\ntext", marcati: ["A"] },
    { nome: "followed by text", corpo: "## A\n\ntext\n\n## B\n\nmore", marcati: ["A", "B"] },
  ])("a heading moves to the next page only with what follows it: $nome", ({ corpo, marcati }) => {
    const d = definizionePdf({ ...MODELLO, firme: [], corpo });
    const c = d.content as { text?: unknown; headlineLevel?: number }[];
    expect(c.filter((x) => x.headlineLevel !== undefined).map((x) => (x.text as { text: string }[]).map((y) => y.text).join(""))).toEqual(marcati);
  });
  test.each([
    { nome: "capitals", html: "<!-- PAGEBREAK -->", salto: true },
    { nome: "spaces", html: "<!--   pagebreak   -->", salto: true },
    { nome: "two words", html: "<!-- page break -->", salto: false },
  ])("page break marker: $nome", ({ html, salto }) => {
    const d = definizionePdf({ ...MODELLO, firme: [], corpo: `a\n\n${html}\n\nb` });
    expect((d.content as { pageBreak?: string }[]).some((c) => c.pageBreak === "before")).toBe(salto);
  });
});
