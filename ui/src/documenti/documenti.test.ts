import { describe, expect, test } from "vitest";
import { htmlAnteprima } from "./anteprima";
import {
  CARTA_PREDEFINITA,
  datiNuovoDocumento,
  modelloStampa,
  nomeFileExport,
  prossimoCodice,
  segnapostoCreazione,
  sostituisciSegnaposto,
  type ValoriSegnaposto,
} from "./segnaposto";
import { leggiFileTemplate, storeDocumentazione, testoFileTemplate } from "./store";
import { TEMPLATE_PREDEFINITI, TEMPLATE_VUOTO } from "./template";
import type { DatiDocumento } from "./tipi";

const VALORI: ValoriSegnaposto = {
  project: "Linea 3",
  title: "FAT <Skid>",
  doc_code: "FAT-001",
  revision: "B",
  state: "Approved",
  date: "2026-12-14",
  author: "Mario Rossi",
  company: "Brenvik & Co",
};
const CONTESTO = { progetto: "Linea 3", autore: "Mario Rossi", azienda: "Brenvik" };

const documento = (campi: Partial<DatiDocumento> = {}): DatiDocumento => ({
  title: "Protocol",
  docCode: "FAT-001",
  revision: "0",
  category: "fat",
  state: "approved",
  bodyMd: "# {{title}}\n\nBody",
  headerText: "**{{company}}**\n{{title}}",
  footerText: "{{company}} — Confidential.",
  signatures: [],
  signaturesPosition: "end",
  logoDataUrl: null,
  showLogo: true,
  templateKey: "builtin:fat",
  ...campi,
});

describe("sostituisciSegnaposto", () => {
  test.each([
    { nome: "project", testo: "{{project}}", atteso: "Linea 3" },
    { nome: "title", testo: "{{title}}", atteso: "FAT <Skid>" },
    { nome: "doc_code", testo: "{{doc_code}}", atteso: "FAT-001" },
    { nome: "revision", testo: "{{revision}}", atteso: "B" },
    { nome: "state", testo: "{{state}}", atteso: "Approved" },
    { nome: "date", testo: "{{date}}", atteso: "2026-12-14" },
    { nome: "author", testo: "{{author}}", atteso: "Mario Rossi" },
    { nome: "company", testo: "{{company}}", atteso: "Brenvik & Co" },
    { nome: "spaces inside braces", testo: "{{  title }}", atteso: "FAT <Skid>" },
    { nome: "capital letter kept", testo: "{{Title}}", atteso: "{{Title}}" },
    { nome: "unknown name kept", testo: "{{client}}", atteso: "{{client}}" },
    { nome: "twice side by side", testo: "{{project}}{{project}}", atteso: "Linea 3Linea 3" },
    { nome: "single braces untouched", testo: "{project}", atteso: "{project}" },
  ])("$nome", ({ testo, atteso }) => {
    expect(sostituisciSegnaposto(testo, VALORI)).toBe(atteso);
  });

  test("a value holding a placeholder is not expanded again", () => {
    expect(sostituisciSegnaposto("{{title}}", { ...VALORI, title: "{{project}}" })).toBe("{{project}}");
  });

  test("creation writes in project, author, company, date and keeps the document's own fields", () => {
    expect(segnapostoCreazione("{{project}}|{{ title }}|{{doc_code}}|{{author}}|{{company}}|{{date}}|{{state}}", CONTESTO, "2026-01-02")).toBe(
      "Linea 3|{{title}}|{{doc_code}}|Mario Rossi|Brenvik|2026-01-02|{{state}}",
    );
  });
});

describe("escaping in the preview", () => {
  test.each([
    { nome: "title with tags", campi: { title: '<script>alert("x")</script>' }, manca: "<script>alert" },
    { nome: "signature role", campi: { signatures: [{ role: "<img src=x onerror=alert(1)>", name: "", date: "" }] }, manca: "<img src=x" },
    { nome: "number with quote", campi: { docCode: '"><svg onload=alert(1)>' }, manca: "<svg" },
    { nome: "header raw html", campi: { headerText: "<iframe src=javascript:alert(1)>" }, manca: "<iframe" },
    { nome: "logo that is not an image", campi: { logoDataUrl: 'data:image/png;base64,AA" onerror="alert(1)' }, manca: "onerror" },
    { nome: "svg logo", campi: { logoDataUrl: "data:image/svg+xml;base64,PHN2Zz4=" }, manca: "<img" },
  ])("$nome", ({ campi, manca }) => {
    const html = htmlAnteprima(modelloStampa(documento(campi as Partial<DatiDocumento>), VALORI));
    expect(html).not.toContain(manca);
  });

  test("a company with an ampersand is escaped in header and footer", () => {
    const html = htmlAnteprima(modelloStampa(documento(), VALORI));
    expect(html).toContain("Brenvik &amp; Co");
    expect(html).not.toContain("Brenvik & Co");
  });
});

describe("print model", () => {
  test("empty company leaves no asterisks and no dangling dash before the footer's text", () => {
    const m = modelloStampa(documento(), { ...VALORI, company: "" });
    expect(m.intestazione).toBe("\nFAT <Skid>");
    expect(m.piePagina).toBe("Confidential.");
  });
  test.each([
    { nome: "made with an empty company", footer: "{{company}} — Confidential. Uncontrolled", atteso: "Confidential. Uncontrolled" },
    { nome: "stored before, the dash left after a blank", footer: " — Confidential. Uncontrolled", atteso: "Confidential. Uncontrolled" },
    { nome: "an empty value at the end of a line", footer: "Confidential — {{company}}\nPage footer", atteso: "Confidential\nPage footer" },
    { nome: "a company keeps its dash", footer: "{{company}} — Confidential.", atteso: "Brenvik & Co — Confidential.", azienda: "Brenvik & Co" },
    { nome: "a dash written by the user stays", footer: "Site — Confidential", atteso: "Site — Confidential" },
  ])("footer: $nome", ({ footer, atteso, azienda }) => {
    const m = modelloStampa(documento({ footerText: footer }), { ...VALORI, company: azienda ?? "" });
    expect(m.piePagina).toBe(atteso);
  });
  test("a new document's footer written with an empty company has no dangling dash either", () => {
    const d = datiNuovoDocumento(TEMPLATE_VUOTO, CARTA_PREDEFINITA, { progetto: "P", autore: "A", azienda: "" }, "T", "", "", "2026-01-01");
    expect(d.footerText).toBe("Confidential. Uncontrolled when printed.");
    expect(d.headerText).toBe("****\n{{title}}");
  });
  test.each([
    { nome: "showLogo false", campi: { logoDataUrl: "data:image/png;base64,iVBORw0KGgo=", showLogo: false }, logo: null },
    { nome: "gif", campi: { logoDataUrl: "data:image/gif;base64,R0lGODlh" }, logo: null },
    { nome: "png", campi: { logoDataUrl: "data:image/png;base64,iVBORw0KGgo=" }, logo: "data:image/png;base64,iVBORw0KGgo=" },
    { nome: "invalid base64", campi: { logoDataUrl: "data:image/png;base64,@@@" }, logo: null },
  ])("logo: $nome", ({ campi, logo }) => {
    expect(modelloStampa(documento(campi), VALORI).logo).toBe(logo);
  });
  test("state label, substituted signatures", () => {
    const m = modelloStampa(documento({ signatures: [{ role: "By {{author}}", name: "{{company}}", date: "{{date}}" }] }), VALORI);
    expect(m.stato).toBe("Approved");
    expect(m.firme).toEqual([{ role: "By Mario Rossi", name: "Brenvik & Co", date: "2026-12-14" }]);
  });
  test("signature table start: after a level-1 first line, else first", () => {
    const firme = [{ role: "QA", name: "", date: "" }];
    const dopo = htmlAnteprima(modelloStampa(documento({ signatures: firme, signaturesPosition: "start" }), VALORI));
    expect(dopo.indexOf("<h1>")).toBeLessThan(dopo.indexOf("Approvals"));
    const prima = htmlAnteprima(modelloStampa(documento({ signatures: firme, signaturesPosition: "start", bodyMd: "Intro\n\n# T" }), VALORI));
    expect(prima.indexOf("Approvals")).toBeLessThan(prima.indexOf("Intro"));
  });
  test("page break marker exact only", () => {
    const html = htmlAnteprima(modelloStampa(documento({ bodyMd: "a\n\n<!-- pagebreak -->\n\nb\n\n<!-- PAGEBREAK -->" }), VALORI));
    expect(html.match(/class="salto-pagina"/g)?.length).toBe(1);
    expect(html).toContain("&lt;!-- PAGEBREAK --&gt;");
  });
});

describe("new document", () => {
  test("from a template and the letterhead", () => {
    const fat = TEMPLATE_PREDEFINITI.find((t) => t.chiave === "builtin:fat")!;
    const d = datiNuovoDocumento(fat, { ...CARTA_PREDEFINITA, logoDataUrl: "data:image/png;base64,AAAA" }, CONTESTO, "FAT skid", "", "", "2026-01-02");
    expect(d.docCode).toBeNull();
    expect(d.revision).toBe("0");
    expect(d.headerText).toBe("**Brenvik**\n{{title}}");
    expect(d.signatures).toHaveLength(3);
    expect(d.bodyMd).toContain("| {{revision}} | 2026-01-02 | First issue | Mario Rossi |");
    expect(d.logoDataUrl).toBe("data:image/png;base64,AAAA");
    expect(d.templateKey).toBe("builtin:fat");
  });
  test("17 built-in templates with unique keys; blank is last", () => {
    expect(TEMPLATE_PREDEFINITI).toHaveLength(17);
    expect(new Set(TEMPLATE_PREDEFINITI.map((t) => t.chiave)).size).toBe(17);
    expect(TEMPLATE_VUOTO.chiave).toBe("builtin:blank");
  });
});

describe("prossimoCodice", () => {
  const doc = (...codici: (string | null)[]) => codici.map((docCode) => ({ docCode }));
  test.each([
    { nome: "none", prefisso: "DS", codici: doc(), atteso: "DS-001" },
    { nome: "largest plus one", prefisso: "DS", codici: doc("DS-002", "DS-010", "DSX-050"), atteso: "DS-011" },
    { nome: "case insensitive", prefisso: "FAT", codici: doc("FAT-001", "fat-007"), atteso: "FAT-008" },
    { nome: "past 999", prefisso: "FAT", codici: doc("FAT-999"), atteso: "FAT-1000" },
    { nome: "suffixes ignored", prefisso: "FAT", codici: doc("FAT-001a", "FAT_2", null), atteso: "FAT-001" },
    { nome: "prefix taken literally", prefisso: "A.B", codici: doc("AxB-005", "A.B-002"), atteso: "A.B-003" },
    { nome: "empty prefix", prefisso: "", codici: doc("X-1"), atteso: "" },
  ])("$nome", ({ prefisso, codici, atteso }) => {
    expect(prossimoCodice(prefisso, codici)).toBe(atteso);
  });
});

describe("nomeFileExport", () => {
  test.each([
    { nome: "all parts", d: { docCode: "FAT-001", title: "Skid A", revision: "1" }, atteso: "FAT-001_Skid A_Rev1" },
    { nome: "colon", d: { docCode: null, title: "A: B", revision: "" }, atteso: "A_ B" },
    { nome: "no number rev 0", d: { docCode: null, title: "Plan", revision: "0" }, atteso: "Plan_Rev0" },
    { nome: "only forbidden characters", d: { docCode: null, title: "/:*", revision: "" }, atteso: "document" },
    { nome: "white space runs", d: { docCode: null, title: " a \t  b ", revision: "" }, atteso: "a b" },
  ])("$nome", ({ d, atteso }) => {
    expect(nomeFileExport(d)).toBe(atteso);
  });
});

describe("templates file", () => {
  test("import: invalid elements skipped, user keys kept, others rekeyed, same keys replaced", () => {
    const base = { nome: "A", corpo: "x", categoria: "other", firme: [], posizioneFirme: "end" };
    storeDocumentazione.setState({ templatePersonali: [] });
    const testoFile = JSON.stringify({
      formato: "orvana.document-templates",
      versione: 1,
      template: [
        { ...base, chiave: "user:1", nome: "Zeta" },
        { ...base, chiave: "builtin:fat", nome: "Alpha" },
        { chiave: "user:3", nome: "No body", categoria: "other", firme: [], posizioneFirme: "end" },
      ],
    });
    expect(storeDocumentazione.getState().importaTemplate(leggiFileTemplate(testoFile))).toBe(2);
    const dopo = storeDocumentazione.getState().templatePersonali;
    expect(dopo.map((t) => t.nome)).toEqual(["Alpha", "Zeta"]);
    expect(dopo[0].chiave.startsWith("user:")).toBe(true);
    expect(dopo[1].chiave).toBe("user:1");
    expect(storeDocumentazione.getState().importaTemplate(leggiFileTemplate(testoFile))).toBe(2);
    expect(storeDocumentazione.getState().templatePersonali.filter((t) => t.chiave === "user:1")).toHaveLength(1);
    // Round trip through the export text.
    expect(leggiFileTemplate(testoFileTemplate(dopo))).toHaveLength(2);
  });
  test.each([
    { nome: "wrong format", testo: '{"formato":"x","template":[]}', errore: "not an Orvana template file" },
    { nome: "template not array", testo: '{"formato":"orvana.document-templates","template":{}}', errore: "not an Orvana template file" },
  ])("refused: $nome", ({ testo, errore }) => {
    expect(() => leggiFileTemplate(testo)).toThrow(errore);
  });
});
