// Versions on the real executable: a plan made and saved as a first version through the command layer, then, in the
// window, a task renamed in the grid, the status bar's count of unsaved changes, a version saved from the Version
// history screen, and the new commit opened into its field-by-field comparison with the first version.
//
//   ORVANA_EXE=<build>/orvana xvfb-run -a -s "-screen 0 1280x800x24" node --test tests/e2e/versioni.test.mjs
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";
import { eseguiLotto, generaProgetto, percorsoInvoke } from "./generatore.mjs";

const INVOKE = percorsoInvoke(ESEGUIBILE);
const cartella = mkdtempSync(join(tmpdir(), "orvana-versioni-"));

const xp = (x) => By.xpath(x);
const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;

describe("saving versions and reading the history", () => {
  const progetto = join(cartella, "Cantiere versioni.evmproj");
  const griglia = '[data-griglia="task-evm"]';
  const barra = "//footer";
  let s;
  let d;
  let scelto;

  const trova = (loc, ms = 15000) => d.wait(until.elementLocated(loc), ms);
  const notifiche = () =>
    d.executeScript("return [...document.querySelectorAll('[role=\"status\"]')].map((e) => e.textContent.trim())");
  const attendiNotifica = (parte) =>
    d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), 15000, `notice "${parte}"`);
  async function chiudiNotifiche() {
    for (let i = 0; i < 30; i++) {
      const [b] = await d.findElements(By.css('button[aria-label="Dismiss notification"]'));
      if (!b) return;
      await b.click().catch(() => {});
    }
  }
  async function clicca(loc) {
    await chiudiNotifiche();
    const e = await trova(loc);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", e);
    await e.click();
  }
  async function scrivi(loc, valore) {
    const e = await trova(loc);
    await d.executeScript(
      `Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(arguments[0], "");
       arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
      e,
    );
    if (valore !== "") await e.sendKeys(valore);
  }
  const campo = (etichetta) => xp(`//label[span[${testo(etichetta)}]]//input`);
  const apriDallaBarra = (etichetta) =>
    clicca(xp(`//nav[@aria-label='Navigation sidebar']//button[.//span[${testo(etichetta)}]]`));
  const statoSalvataggio = async () => (await trova(xp(`${barra}//button[@data-stato-salvataggio]`))).getText();

  before(async () => {
    const piano = await generaProgetto(progetto, 30, INVOKE);
    const lavoro = piano.compiti.find((c) => !c.riepilogo && !c.milestone);
    const [salvato, elenco] = await eseguiLotto(INVOKE, [
      { cmd: "salva_versione", args: { percorso: progetto } },
      { cmd: "task_evm_elenco", args: { percorso: progetto } },
    ]);
    assert.ok(salvato.ok.entitaVersionate > 30, JSON.stringify(salvato));
    scelto = elenco.ok.find((t) => t.uid === lavoro.uid);

    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css("#root > *"));
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", progetto);
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo("File")}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo("Open project…")}]]`))).click();
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    await scrivi(campo("Identifier"), "admin");
    await scrivi(campo("Password"), "admin");
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  });
  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("a fresh version leaves the status bar saved", async () => {
    await d.wait(async () => (await statoSalvataggio()) === "Saved", 10000, "Saved in the status bar");
  });

  test("renaming a task in the grid shows one unsaved change", async () => {
    await apriDallaBarra("Tasks and resources");
    await scrivi(By.css(`${griglia} input[aria-label="Filter Name"]`), scelto.nome);
    const cella = await d.wait(async () => {
      const [c] = await d.findElements(
        xp(`//*[@data-griglia='task-evm']//*[@role='row'][.//*[contains(@data-cella, ':nome')][${testo(scelto.nome)}]]//*[contains(@data-cella, ':nome')]`),
      );
      return c;
    }, 10000, "the name cell");
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center', inline: 'center' })", cella);
    await cella.click();
    await d.switchTo().activeElement().sendKeys(Key.ENTER);
    const box = await trova(By.css('input[aria-label="Cell value"]'), 5000);
    await box.sendKeys(`${scelto.nome} (rev. B)`, Key.ENTER);
    await d.wait(async () => (await statoSalvataggio()) === "1 unsaved change", 10000, "the unsaved count");
    await chiudiNotifiche();
    await salvaScreenshot(d, "versioni-modifica-in-attesa");
  });

  test("saving from the history records the rename against the first version", async () => {
    await clicca(xp(`${barra}//button[@data-stato-salvataggio]`));
    const bottone = await trova(xp(`//button[@data-azione='salva-versione']`));
    await d.wait(async () => (await bottone.getText()) === "Save version (1)", 10000, "the pending count on the button");
    await clicca(xp(`//button[@data-azione='salva-versione']`));
    await attendiNotifica("Version saved — 1 change");
    await d.wait(async () => (await bottone.getText()) === "Save version" && !(await bottone.isEnabled()), 10000);
    await d.wait(async () => (await statoSalvataggio()) === "Saved", 10000, "Saved again in the status bar");

    // The newest commit is the rename; the first version holds the task's creation.
    const storia = (await invocaDallaPagina(d, "cronologia_locale", { percorso: progetto, limite: 1 })).ok;
    assert.equal(storia[0].action, "modifica");
    assert.equal(storia[0].entity, "task");
    const prima = await trova(xp(`//tbody/tr[1][@data-commit]`));
    assert.match(await prima.getText(), /locale\s*task #\d+\s*modifica/);
    await clicca(xp(`//tbody/tr[1][@data-commit]/td[2]`));
    const dettaglio = `//tr[@data-dettaglio='${storia[0].localSeq}']`;
    const nome = (lato) => trova(xp(`${dettaglio}//span[@data-campo='name']/following-sibling::span[@data-lato='${lato}'][1]`));
    assert.equal(await (await nome("prima")).getText(), scelto.nome);
    assert.equal(await (await nome("dopo")).getText(), `${scelto.nome} (rev. B)`);
    assert.match(await (await nome("prima")).getAttribute("class"), /line-through/);
    // An unchanged field is muted on both sides.
    const uid = await trova(xp(`${dettaglio}//span[@data-campo='uid_source']/following-sibling::span[@data-lato='dopo'][1]`));
    assert.equal(await uid.getText(), scelto.uid);
    assert.doesNotMatch(await uid.getAttribute("class"), /font-medium/);

    await chiudiNotifiche();
    await salvaScreenshot(d, "cronologia-versioni");
  });
});
