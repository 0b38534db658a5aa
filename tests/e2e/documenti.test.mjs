// Documents and reports in the real window, on a 200-task project with progress, daily reports, punch items and
// open points: the letterhead with a logo, a document written from a template with signatures and left to the
// automatic save, exported to PDF and DOCX (both opened again: pdftotext, pdftoppm, LibreOffice); the status
// report, the master report of the week and the planning export written as HTML. Screenshots of the screens and of
// the first page of each output land in tests/e2e/screenshots.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { Key } from "selenium-webdriver";
import { CARTELLA_SCREENSHOT, ESEGUIBILE, apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot, scriviCampo, By, until } from "./sessione.mjs";
import { generaProgetto, percorsoInvoke } from "./generatore.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-documenti-"));
const PROGETTO = join(cartella, "linea-3.evmproj");
const PASSWORD = "Documenti-2026";
// Both days from one reading of the clock.
const ADESSO = Date.now();
const OGGI = new Date(ADESSO).toISOString().slice(0, 10);
const IERI = new Date(ADESSO - 86_400_000).toISOString().slice(0, 10);

function crc32(b) {
  let c = ~0;
  for (const x of b) {
    c ^= x;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

/** A 360 × 120 logo: a teal band with a red square, so the picture test can find it on the page. */
function logoPng() {
  const [l, a] = [360, 120];
  const pezzo = (tipo, dati) => {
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
  const righe = [];
  for (let y = 0; y < a; y++) {
    const r = Buffer.alloc(1 + l * 3);
    for (let x = 0; x < l; x++) r.set(x < 120 ? [220, 38, 38] : [13, 148, 136], 1 + x * 3);
    righe.push(r);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pezzo("IHDR", ihdr),
    pezzo("IDAT", deflateSync(Buffer.concat(righe))),
    pezzo("IEND", Buffer.alloc(0)),
  ]);
}

/** The first page of a PDF as a PNG among the screenshots, and its picture as RGB for the checks. */
function primaPagina(pdf, nome) {
  mkdirSync(CARTELLA_SCREENSHOT, { recursive: true });
  execFileSync("pdftoppm", ["-r", "80", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, join(CARTELLA_SCREENSHOT, nome)]);
  const base = join(cartella, nome);
  execFileSync("pdftoppm", ["-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, base]);
  const b = readFileSync(`${base}.ppm`);
  const m = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(b.subarray(0, 40).toString("latin1"));
  return { l: Number(m[1]), a: Number(m[2]), px: b.subarray(m[0].length) };
}

function rossoInAlto(p) {
  let rossi = 0;
  for (let y = 0; y < p.a * 0.15; y++)
    for (let x = 0; x < p.l * 0.3; x++) {
      const i = (y * p.l + x) * 3;
      if (p.px[i] > 180 && p.px[i + 1] < 90 && p.px[i + 2] < 90) rossi++;
    }
  return rossi;
}

describe("documents and reports", () => {
  let s;
  let d;

  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const trova = (xpath, ms = 15000) => d.wait(until.elementLocated(By.xpath(xpath)), ms);
  const scrivi = (xpath, testo) => scriviCampo(d, xpath, testo);
  const clicca = (xpath) => cliccaXpath(d, xpath);
  const notifica = async (titolo) => {
    await trova(`//*[@role="status"][.//div[normalize-space()="${titolo}"]]`, 60000);
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
  };
  // Radix tabs switch on pointer down, which a scripted click does not send: the driver's own click does.
  const scheda = async (nome) => (await trova(`//button[@role="tab"][normalize-space()="${nome}"]`)).click();
  const apri = (etichetta) =>
    d.findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`)).click();
  const risposta = (file) => d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", file);
  const fotografa = async (nome) => {
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await new Promise((x) => setTimeout(x, 800));
    await salvaScreenshot(d, nome);
  };
  const attendiFile = async (file, ms = 60000) => {
    const fine = Date.now() + ms;
    while (!existsSync(file)) {
      if (Date.now() > fine) throw new Error(`${file} was not written`);
      await new Promise((x) => setTimeout(x, 200));
    }
  };

  before(async () => {
    await generaProgetto(PROGETTO, 200, percorsoInvoke(ESEGUIBILE));
    s = await apriSessione();
    d = s.driver;
    try {
      await d.manage().window().setRect({ width: 1440, height: 900 });
    } catch {
      /* the window keeps its size */
    }
    await comando("crea_utente", { attoreId: 1, uid: "mario", nome: "Mario Rossi", password: PASSWORD, ruoli: ["coordinatore_piano"] });
    await comando("daily_report_crea_campo", { nome: "Weather", tipo: "text" });
    await comando("daily_report_crea_campo", { nome: "Crane on site", tipo: "boolean" });
    const g1 = await comando("daily_report_crea_giorno", { attoreId: 1, data: IERI, nota: "Pour of the **first floor slab**, 38 m³.\n\n- Formwork checked\n- Cubes taken" });
    await comando("daily_report_crea_giorno", { attoreId: 1, data: OGGI, nota: "Partial striking; scaffolding delivered on the north side. <script>alert(1)</script>" });
    const campi = await comando("daily_report_elenco_campi");
    await comando("daily_report_imposta_valore_campo", { giornoId: g1, campoId: campi[0].id, valore: "Sunny, 18 °C" }).catch(() => {});
    await comando("punch_list_crea", { attoreId: 1, descrizione: "Touch up plaster at stair B", taskUid: "2", categoria: "Finishes", gravita: "minor", scadenza: OGGI });
    await comando("punch_list_crea", { attoreId: 1, descrizione: "Missing fire seal in riser 3", gravita: "critical" });
    await comando("open_point_crea", { attoreId: 1, descrizione: "Electrical conformity certificate", taskUid: "3", priorita: "high", scadenza: OGGI });

    await risposta(PROGETTO);
    await d.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
    await (await trova(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`, 5000)).click();
    const id = await d.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
    await id.sendKeys("mario");
    await d.findElement(By.css('input[type="password"]')).sendKeys(PASSWORD, Key.ENTER);
    await d.wait(until.elementLocated(By.css('nav[aria-label="Navigation sidebar"]')), 10000);
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("letterhead with a logo", async () => {
    await apri("Documents");
    await scheda("Letterhead");
    await scrivi(`//label[span[normalize-space()="Company"]]//input`, "Brenvik Engineering");
    const logo = join(cartella, "logo.png");
    writeFileSync(logo, logoPng());
    await d.findElement(By.css('[data-testid="file-logo"]')).sendKeys(logo);
    await trova(`//button[@aria-label="Choose logo"]//img`);
    await fotografa("documenti-carta-intestata");
  });

  test("a document from a template, autosaved, exported to PDF and DOCX", async () => {
    await scheda("Documents");
    await clicca(`//button[normalize-space()="New document"]`);
    await scrivi(`//select[@aria-label="Template"]`, "builtin:fat");
    await trova(`//label[span[normalize-space()="Document number"]]//input[@value="FAT-001"]`);
    await scrivi(`//label[span[normalize-space()="Title"]]//input`, "FAT — Concrete batching skid");
    await clicca(`//button[normalize-space()="Create"]`);
    await notifica("Document created");
    const corpo = `//textarea[@aria-label="Document text"]`;
    await trova(corpo);
    const testo = await d.findElement(By.xpath(corpo)).getAttribute("value");
    await scrivi(corpo, testo.replace("## 1. Objective\n", "## 1. Objective\n\nThe skid was inspected at **Brenvik** on {{date}} for project {{project}}. <img src=x onerror=\"parent.__xss=1\">\n"));
    await trova(`//*[@data-testid="stato-salvataggio"][normalize-space()="Unsaved changes"]`, 3000);
    await clicca(`//label[span[normalize-space()="Logo, header, signatures, footer"]]//input`);
    await scrivi(`(//input[@aria-label="Name"])[1]`, "Luca Bianchi");
    // The automatic save, 1200 ms after the last change.
    await trova(`//*[@data-testid="stato-salvataggio"][normalize-space()="Saved"]`, 10000);
    const elenco = await comando("documento_elenco");
    const dett = await comando("documento_dettaglio", { id: elenco[0].id });
    assert.match(dett.bodyMd, /inspected at \*\*Brenvik\*\*/);
    assert.equal(dett.signatures[0].name, "Luca Bianchi");
    assert.match(dett.logoDataUrl, /^data:image\/png;base64,/);
    await clicca(`//label[span[normalize-space()="Logo, header, signatures, footer"]]//input`);
    await trova(`//iframe[@title="Document preview"]`);
    // The preview shows the raw HTML as text; nothing in it ran.
    const anteprima = await d.executeScript(
      `const f = document.querySelector('iframe[title="Document preview"]');
       return { testo: f.contentDocument.body.innerText, img: f.contentDocument.querySelectorAll('img[onerror]').length, xss: window.__xss ?? null };`,
    );
    assert.ok(anteprima.testo.includes("Factory Acceptance Test Protocol"));
    assert.ok(anteprima.testo.includes('<img src=x onerror="parent.__xss=1">'));
    assert.equal(anteprima.img, 0);
    assert.equal(anteprima.xss, null);
    await fotografa("documenti-editor");

    const pdf = join(cartella, "fat.pdf");
    await risposta(pdf);
    // The page dates the export by its own clock: the years read before and after bound it across a New Year.
    const annoPrima = new Date().toISOString().slice(0, 4);
    await clicca(`//button[normalize-space()="PDF"]`);
    await notifica("PDF exported");
    const annoDopo = new Date().toISOString().slice(0, 4);
    const docx = join(cartella, "fat.docx");
    await risposta(docx);
    await clicca(`//button[normalize-space()="DOCX"]`);
    await notifica("DOCX exported");

    const testoPdf = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    for (const t of ["Brenvik Engineering", "Doc. No.: FAT-001", "Status: Draft", "Approvals", "Luca Bianchi", "Deviations and punch items"]) {
      assert.ok(testoPdf.includes(t), `PDF lacks ${t}`);
    }
    assert.ok(testoPdf.includes(`on ${annoPrima}`) || testoPdf.includes(`on ${annoDopo}`), `PDF lacks on ${annoDopo}`);
    assert.ok(rossoInAlto(primaPagina(pdf, "uscita-documento-pdf")) > 50, "no logo in the PDF header");

    const profilo = mkdtempSync(join(tmpdir(), "orvana-lo-"));
    const uscita = mkdtempSync(join(tmpdir(), "orvana-lo-out-"));
    try {
      execFileSync("soffice", [`-env:UserInstallation=file://${profilo}`, "--headless", "--convert-to", "pdf", "--outdir", uscita, docx], { stdio: "ignore", timeout: 180000 });
      const convertito = join(uscita, "fat.pdf");
      const t = execFileSync("pdftotext", ["-layout", convertito, "-"], { encoding: "utf8" });
      for (const x of ["Brenvik Engineering", "Doc. No.: FAT-001", "Approvals", "Luca Bianchi"]) assert.ok(t.includes(x), `DOCX lacks ${x}`);
      assert.ok(rossoInAlto(primaPagina(convertito, "uscita-documento-docx")) > 20, "no logo in the DOCX header");
    } finally {
      rmSync(profilo, { recursive: true, force: true });
      rmSync(uscita, { recursive: true, force: true });
    }
  });

  test("a Blank document with no company name prints on one page, its footer with no dangling dash", async () => {
    await apri("Documents");
    await scheda("Letterhead");
    await scrivi(`//label[span[normalize-space()="Company"]]//input`, "");
    await scheda("Documents");
    await clicca(`//button[normalize-space()="New document"]`);
    await scrivi(`//select[@aria-label="Template"]`, "builtin:blank");
    await scrivi(`//label[span[normalize-space()="Title"]]//input`, "Site note");
    await clicca(`//button[normalize-space()="Create"]`);
    await notifica("Document created");
    await trova(`//textarea[@aria-label="Document text"]`);
    const pdf = join(cartella, "vuoto.pdf");
    await risposta(pdf);
    await clicca(`//button[normalize-space()="PDF"]`);
    await notifica("PDF exported");
    const pagine = Number(/Pages:\s+(\d+)/.exec(execFileSync("pdfinfo", [pdf], { encoding: "utf8" }))[1]);
    assert.equal(pagine, 1, "the title alone fits the first page: no empty page before it");
    const testo = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    assert.ok(testo.includes("Site note"));
    assert.ok(testo.includes("Confidential. Uncontrolled when printed."));
    assert.doesNotMatch(testo, /^\s*[—–-]\s*Confidential/m);
  });

  test("status report exported as HTML", async () => {
    await apri("Status Report");
    await trova(`//iframe[@title="Report preview"]`, 60000);
    const file = join(cartella, "report.html");
    await risposta(file);
    await clicca(`//button[normalize-space()="Export HTML"]`);
    await attendiFile(file);
    const html = readFileSync(file, "utf8");
    assert.match(html, /Report hash [0-9a-f]{16}/);
    assert.ok(html.includes("Executive summary") && html.includes("<svg"));
    await fotografa("report-stato");
  });

  test("master report of the week with daily reports, punch items and open points", async () => {
    await apri("Master Report");
    await trova(`//iframe[@title="Master report preview"]`, 60000);
    const file = join(cartella, "master-report.html");
    await risposta(file);
    await clicca(`//button[normalize-space()="Export HTML"]`);
    await attendiFile(file);
    const html = readFileSync(file, "utf8");
    assert.ok(html.includes("2 daily reports"));
    assert.ok(html.includes("Missing fire seal in riser 3"));
    assert.ok(html.includes("Electrical conformity certificate"));
    assert.ok(html.includes("&lt;script&gt;alert(1)&lt;/script&gt;"));
    assert.ok(!html.includes("<script>"));
    await fotografa("report-master");
  });

  test("planning export of the 200-task project", async () => {
    await apri("Gantt");
    await trova(`//button[normalize-space()="Export PDF"]`, 30000);
    await clicca(`//button[normalize-space()="Export PDF"]`);
    await trova(`//iframe[@title="Planning preview"]`, 60000);
    const file = join(cartella, "planning.html");
    await risposta(file);
    await clicca(`//div[@role="dialog"]//button[normalize-space()="Export HTML"]`);
    await attendiFile(file);
    const html = readFileSync(file, "utf8");
    assert.ok(html.includes("Task list") && html.includes("Assignments"));
    assert.ok((html.match(/class="riga"/g) ?? []).length >= 200);
    await fotografa("report-planning");
    copyFileSync(file, join(CARTELLA_SCREENSHOT, "planning.html"));
  });
});
