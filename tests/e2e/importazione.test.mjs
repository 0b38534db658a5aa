// Plan import in the real window: a public MSPDI file through the five-step wizard into a new project, the login
// page of that project, then a re-sync from a modified export with its added, removed and moved counts.
// Run with the e2e harness: scripts/test-e2e.sh <executable> (or make test-e2e).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { apriSessione, salvaScreenshot as salva, By, until } from "./sessione.mjs";

// A moment for the last change to reach the screen before it is captured.
async function salvaScreenshot(driver, nome) {
  await driver.sleep(300);
  await salva(driver, nome);
}

const qui = dirname(fileURLToPath(import.meta.url));
// shared/ sits beside the clone; a worktree under wt/ has it one level further up.
const CORPUS = [join(qui, "../../../shared/corpus/mspdi"), join(qui, "../../../../shared/corpus/mspdi")].find((p) =>
  existsSync(p),
);
const cartella = mkdtempSync(join(tmpdir(), "orvana-importazione-"));
const progetto = join(cartella, "Sample plan.evmproj");

// The same plan exported again: task 2 renumbered (one removed, one added), task 3 moved to another WBS code.
function esportazioneModificata(origine) {
  const xml = readFileSync(origine, "utf8");
  const inizio = xml.indexOf("<Tasks>");
  let tasks = xml.slice(inizio, xml.indexOf("</Tasks>"));
  tasks = tasks.replace(/<UID>2<\/UID>/, "<UID>902</UID>");
  const t3 = tasks.search(/<UID>3<\/UID>/);
  tasks = tasks.slice(0, t3) + tasks.slice(t3).replace(/<WBS>[^<]*<\/WBS>/, "<WBS>9.9</WBS>");
  const p = join(cartella, "sample-v2.xml");
  writeFileSync(p, xml.slice(0, inizio) + tasks + xml.slice(xml.indexOf("</Tasks>")));
  return p;
}

describe("plan import", { skip: CORPUS ? false : "shared/corpus not found" }, () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
  const trova = (loc, ms = 15000) => d.wait(until.elementLocated(loc), ms);
  const bottone = (t) => xp(`//button[${testo(t)}]`);
  const wizard = () => trova(By.css('[data-testid="procedura-importazione"]'));
  const testoDi = (css) => d.executeScript("return document.querySelector(arguments[0])?.textContent ?? ''", css);
  const notifiche = () =>
    d.executeScript("return [...document.querySelectorAll('[role=\"status\"]')].map((e) => e.textContent.trim())");
  const attendiNotifica = (parte) =>
    d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), 15000, `notice "${parte}"`);
  const rispondiDialogo = (percorso) => d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", percorso);
  const valoreDi = async (etichetta) =>
    (await trova(xp(`//dt[${testo(etichetta)}]/following-sibling::dd[1]`))).getText();

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  });
  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the wizard imports a corpus file into a new project", async () => {
    const origine = join(CORPUS, "legacy_sample1.xml");
    await (await trova(xp(`//button[.//*[${testo("New from MS Project export")}]]`))).click();
    await wizard();
    await trova(xp(`//*[${testo("Choose an MS Project export file (XML MSPDI, Excel or CSV). Nothing is written until the last step.")}]`));
    await rispondiDialogo(origine);
    await (await trova(bottone("Choose file…"))).click();

    // The wizard moves on by itself and shows the preview.
    await trova(xp(`//li[@aria-current='step'][${testo("Preview")}]`));
    await d.wait(async () => (await d.findElements(xp(`//dt[${testo("Tasks")}]`))).length > 0, 20000);
    assert.equal(await valoreDi("Tasks"), "22");
    assert.equal(await valoreDi("Resources"), "2");
    assert.equal(await valoreDi("Assignments"), "4");
    assert.match(await valoreDi("BAC estimate"), /4\.171,25/);
    await trova(xp(`//p[${testo("Warnings")}]`));
    await salvaScreenshot(d, "importazione-2-anteprima");

    await (await trova(bottone("Back"))).click();
    assert.equal(await valoreDi("Format"), "xml_mspdi");
    assert.equal(await valoreDi("Estimated tasks"), "22");
    assert.equal((await d.findElements(xp(`//dt[${testo("Detected columns")}]`))).length, 0);
    await salvaScreenshot(d, "importazione-1-file");
    await (await trova(bottone("Next"))).click();
    await (await trova(bottone("Next"))).click();

    // Baseline & BAC: 10 % overhead and 5 % contingency on the direct cost.
    await trova(xp(`//li[@aria-current='step'][${testo("Baseline & BAC")}]`));
    await (await trova(By.css("select"))).sendKeys("Estimate");
    await (await trova(By.css('input[aria-label="Apply overhead"]'))).click();
    const overhead = await trova(By.css('input[aria-label="Overhead percentage"]'));
    // A percentage that is no number is refused on the spot, and the wizard goes no further.
    await overhead.clear();
    await overhead.sendKeys("dieci");
    await d.wait(async () => (await d.findElements(By.css('[role="alert"]'))).length > 0, 5000);
    assert.equal(
      await testoDi('[role="alert"]'),
      'Overhead percentage: "dieci" is not a number. Write it as 1250,50 or 1.250,50.',
    );
    assert.equal(await (await trova(bottone("Next"))).isEnabled(), false);
    await salvaScreenshot(d, "importazione-3-percentuale-illeggibile");
    await d.executeScript("arguments[0].select()", overhead);
    await overhead.sendKeys("10");
    await (await trova(By.css('input[aria-label="Apply contingency"]'))).click();
    const cont = await trova(By.css('input[aria-label="Contingency percentage"]'));
    await cont.clear();
    await cont.sendKeys("5");
    await d.wait(async () => (await testoDi('[data-testid="bac-risultante"]')).includes("4.817,79"), 5000);
    await salvaScreenshot(d, "importazione-3-baseline");
    await (await trova(bottone("Next"))).click();

    const data = await trova(By.css("#data-stato-importazione"));
    await data.sendKeys("31/03/2003");
    await salvaScreenshot(d, "importazione-4-data");
    await (await trova(bottone("Next"))).click();
    assert.equal(await valoreDi("Baseline type"), "stima");
    assert.equal(await valoreDi("Status date"), "2003-03-31");
    await salvaScreenshot(d, "importazione-5-conferma");

    await rispondiDialogo(progetto);
    await (await trova(bottone("Import"))).click();
    await attendiNotifica("Plan imported");
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    assert.equal((await d.findElements(By.css('[data-testid="procedura-importazione"]'))).length, 0);
    assert.ok(existsSync(progetto));
    await salvaScreenshot(d, "importazione-6-accesso");
  });

  test("the re-sync dialog compares a modified export", async () => {
    const v2 = esportazioneModificata(join(CORPUS, "legacy_sample1.xml"));
    const campo = (etichetta) => xp(`//label[span[${testo(etichetta)}]]//input`);
    await (await trova(campo("Identifier"))).sendKeys("admin");
    await (await trova(campo("Password"))).sendKeys("admin");
    await (await trova(bottone("Sign in"))).click();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo("Project")}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo("Re-sync plan")}]]`))).click();
    await trova(By.css('[data-testid="dialogo-risincronizzazione"]'));
    await salvaScreenshot(d, "risincronizzazione-1-scelta");
    await rispondiDialogo(v2);
    await (await trova(bottone("Choose updated file…"))).click();
    await trova(xp(`//dt[${testo("Added tasks")}]`), 20000);
    assert.equal(await valoreDi("Added tasks"), "1");
    assert.equal(await valoreDi("Removed tasks"), "1");
    assert.equal(await valoreDi("Moved tasks"), "1");
    await attendiNotifica("1 added, 1 removed, 1 moved");
    await salvaScreenshot(d, "risincronizzazione-2-esito");
    await (await trova(bottone("Close"))).click();
  });
});
