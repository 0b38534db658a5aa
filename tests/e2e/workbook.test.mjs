// The Excel workbook in the real window: the export of a project with monitoring data (the engine's values cached
// in the file), the preview of a workbook with critical findings (import refused, log exported), and the import of
// a clean workbook into a new project that lands on its login page. Screenshots of the preview dialog.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { apriSessione, invocaDallaPagina, salvaScreenshot, By, until } from "./sessione.mjs";

const motore = await import("../../packages/engine/dist/index.js");
const FIXTURE = join(dirname(fileURLToPath(import.meta.url)), "../fixtures/workbook");
const cartella = mkdtempSync(join(tmpdir(), "orvana-workbook-"));
const PROGETTO = join(cartella, "Ampliamento scuola.evmproj");
const ESPORTATO = join(cartella, "serdana.xlsx");

describe("the Excel workbook", () => {
  let s;
  let d;

  const xp = (x) => By.xpath(x);
  const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
  const trova = (loc, ms = 10000) => d.wait(until.elementLocated(loc), ms);
  const notifiche = () =>
    d.executeScript("return [...document.querySelectorAll('[role=\"status\"]')].map((e) => e.textContent.trim())");
  const attendiNotifica = (parte) =>
    d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), 15000, `notice "${parte}"`);
  const risposte = (...r) => d.executeScript("window.__orvanaRisposteDialoghi = arguments[0]", r);
  async function chiudiNotifiche() {
    for (let i = 0; i < 20; i++) {
      const [b] = await d.findElements(By.css('button[aria-label="Dismiss notification"]'));
      if (!b) return;
      // A notice that left by itself meanwhile has nothing to dismiss.
      await b.click().catch(() => {});
    }
  }
  async function menu(voceMenu, voce) {
    await chiudiNotifiche();
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo(voceMenu)}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo(voce)}]]`))).click();
  }
  async function scrivi(etichetta, valore) {
    const e = await trova(xp(`//label[span[${testo(etichetta)}]]//input`));
    await e.clear();
    await e.sendKeys(valore);
  }
  async function accedi() {
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    await scrivi("Identifier", "admin");
    await scrivi("Password", "admin");
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  }
  const comando = async (nome, args) => {
    const r = await invocaDallaPagina(d, nome, args);
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const dialogo = () => trova(By.css('[data-testid="anteprima-workbook"]'));
  const bottone = async (etichetta) => trova(xp(`//*[@data-testid="anteprima-workbook"]//button[${testo(etichetta)}]`));

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css('nav[aria-label="Navigation sidebar"]'), 15000);
  });
  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the export writes the engine's values of a project with monitoring data", async () => {
    await risposte(PROGETTO);
    await menu("File", "New project…");
    await attendiNotifica("Project created");
    await accedi();
    // The project's workbook inputs (activities, checkpoints, risks) from a workbook filled in with LibreOffice.
    await comando("aggiorna_workbook", { origine: join(FIXTURE, "manuale.xlsx"), progetto: PROGETTO });

    await risposte(ESPORTATO);
    await menu("File", "Export Excel workbook…");
    await attendiNotifica("Workbook exported");
    assert.ok(existsSync(ESPORTATO));

    // The cached totals and checkpoint values are the engine's for the stored inputs.
    const input = await comando("input_workbook", { percorso: PROGETTO });
    const letto = await comando("anteprima_workbook", { percorso: ESPORTATO });
    const p = input.parametri;
    const params = motore.makeParams({
      overheadPct: p.overhead / 100,
      contingencyPct: p.contingency / 100,
      mgmtReservePct: p.riservaGestione / 100,
      evBaseMode: p.baseEv.includes("senza") ? "bac_senza_contingency" : "bac_con_contingency",
    });
    const stima = motore.estimateProject(
      input.attivita.map((a) => ({ id: a.id, o: a.o, m: a.m, p: a.p, hoursPerDay: a.oreGiorno, hourlyCost: a.costoOrario, materials: a.materiali ?? 0, externalServices: a.serviziEsterni ?? 0 })),
      params,
    );
    assert.ok(Math.abs(letto.cache.totali.bac - stima.bacTotal) < 1e-6);
    assert.ok(Math.abs(letto.cache.totali.effort - stima.effortDays) < 1e-6);
    assert.equal(letto.cache.checkpoint.length, 2);
    assert.ok(Math.abs(letto.cache.checkpoint[0].pv - 0.2 * stima.bacMeasure) < 1e-6, "measured without contingency");
    assert.equal(letto.meta.schemaVersion, 2);

    // A second export to the same file is refused, not replaced.
    await risposte(ESPORTATO);
    await menu("File", "Export Excel workbook…");
    await attendiNotifica("esiste già");
    assert.ok((await notifiche()).some((n) => n.startsWith("Export failed")));
  });

  test("a workbook with critical findings cannot be imported; its log is exported", async () => {
    await risposte(join(FIXTURE, "critico.xlsx"));
    await menu("File", "Import Excel workbook…");
    await dialogo();
    await trova(xp(`//*[@data-testid="conteggio-critico"][${testo("Critical: 2")}]`));
    await trova(xp(`//*[@role="alert"][${testo("There are critical warnings: fix the workbook before importing it.")}]`));
    assert.equal(await (await bottone("Import anyway")).isEnabled(), false);
    await trova(xp(`//td[${testo("XL_DATE_MISMATCH")}]`));
    await chiudiNotifiche();
    await salvaScreenshot(d, "workbook-anteprima-critico");

    const log = join(cartella, "log-importazione.csv");
    await risposte(log);
    await (await bottone("Export log (CSV)")).click();
    await d.wait(() => existsSync(log), 10000, "the log file");
    const csv = readFileSync(log, "utf8");
    assert.ok(csv.startsWith("\uFEFFSeverity,Sheet,Cell,Code,Message,Suggestion\n"));
    assert.match(csv, /"critico","Parametri","B15","XL_DATE_MISMATCH","Inizio progetto 2025-01-02/);
    assert.ok(csv.endsWith("\n"));

    // Only the critical ones, through the filter.
    await d.findElement(By.css('select[aria-label="Severity"]')).sendKeys("Critical");
    await d.wait(async () => (await d.findElements(By.css('[data-testid="tabella-avvisi"] tbody tr'))).length === 2, 5000);
    await salvaScreenshot(d, "workbook-anteprima-filtro");
    await (await bottone("Cancel")).click();
    await d.wait(async () => (await d.findElements(By.css('[data-testid="anteprima-workbook"]'))).length === 0, 5000);
  });

  test("a clean workbook becomes a new project, which asks for a login", async () => {
    await risposte(ESPORTATO);
    await menu("File", "Import Excel workbook…");
    await dialogo();
    await d.findElement(By.css('select[aria-label="Severity"]')).sendKeys("All");
    await trova(xp(`//*[@data-testid="conteggio-critico"][${testo("Critical: 0")}]`));
    await trova(xp(`//*[@data-testid="anteprima-workbook"]//*[${testo("schema 2")}]`));
    assert.equal(await (await bottone("Import anyway")).isEnabled(), true);
    await chiudiNotifiche();
    await salvaScreenshot(d, "workbook-anteprima");

    const nuovo = join(cartella, "serdana.evmproj");
    await risposte(nuovo);
    await (await bottone("Import anyway")).click();
    await attendiNotifica("Workbook imported");
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    await trova(xp(`//h1[${testo("serdana")}]`));
    assert.ok(existsSync(nuovo));
    const info = await comando("apri_progetto", { percorso: nuovo });
    assert.equal(info.origine, "excel");
    const dati = await comando("input_workbook", { percorso: nuovo });
    assert.equal(dati.attivita.length, 3);
    assert.equal(dati.rischi.length, 2);
  });
});
