// The application's frame on the real executable: new project, login, screens from the sidebar and the palette,
// tabs, a detached window, the theme, password and users, scopes, and a failing command's notice.
// Run with the e2e harness: scripts/test-e2e.sh <executable> (or make test-e2e).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, CARTELLA_SCREENSHOT as SCREENSHOT_E2E, By, until } from "./sessione.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-cornice-"));
const progetto = join(cartella, "Ponte nord.evmproj");
const CARTELLA_SCREENSHOT = process.env.ORVANA_SCREENSHOT ?? SCREENSHOT_E2E;

async function salvaScreenshot(driver, nome) {
  mkdirSync(CARTELLA_SCREENSHOT, { recursive: true });
  writeFileSync(join(CARTELLA_SCREENSHOT, `${nome}.png`), Buffer.from(await driver.takeScreenshot(), "base64"));
}

describe("the application's frame", () => {
  let s;
  let d;

  const xp = (x) => By.xpath(x);
  const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
  const trova = (loc, ms = 10000) => d.wait(until.elementLocated(loc), ms);
  // The driver's visible-text rule reads truncated tab titles as empty, so texts come from the DOM.
  const testi = (css) => d.executeScript("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())", css);
  const schede = () => testi('[role="tab"]');
  const notifiche = () => testi('[role="status"]');
  const attendiNotifica = (parte) =>
    d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), 10000, `notice "${parte}"`);
  const vociSidebar = (etichetta) =>
    xp(`//nav[@aria-label='Navigation sidebar']//button[.//span[${testo(etichetta)}]]`);
  const campo = (etichetta) => xp(`//label[span[${testo(etichetta)}]]//input`);
  // Notices are dismissed by hand and the target centred, so that nothing in the bottom-right corner covers it.
  async function chiudiNotifiche() {
    for (let i = 0; i < 20; i++) {
      const [b] = await d.findElements(By.css('button[aria-label="Dismiss notification"]'));
      if (!b) return;
      const prima = (await notifiche()).length;
      // A notice can also leave by itself between the search and the click (its time is up on a loaded machine):
      // then there is nothing to dismiss, and another may have left with it.
      const cliccata = await b.click().then(
        () => true,
        (e) => {
          if (e.name !== "StaleElementReferenceError") throw e;
          return false;
        },
      );
      if (cliccata) assert.ok((await notifiche()).length <= prima - 1, "a dismissed notice leaves at once");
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
    await e.clear();
    await e.sendKeys(valore);
  }
  async function menu(voceMenu, voce) {
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo(voceMenu)}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo(voce)}]]`))).click();
  }
  async function accedi(uid, password) {
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    await scrivi(campo("Identifier"), uid);
    await scrivi(campo("Password"), password);
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  }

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

  test("the frame starts on Home with no project open", async () => {
    await d.wait(async () => (await schede()).length > 0, 5000);
    assert.deepEqual(await schede(), ["Home"]);
    await trova(xp(`//h1[${testo("Recent projects")}]`));
    await trova(xp(`//header//*[${testo("No project open")}]`));
    assert.equal(await d.executeScript("return document.documentElement.dataset.theme"), "light");
    await salvaScreenshot(d, "cornice-chiaro");
  });

  test("screens open from the sidebar and from the palette, each once", async () => {
    await (await trova(vociSidebar("Dashboard"))).click();
    await (await trova(vociSidebar("WBS"))).click();
    await (await trova(vociSidebar("Dashboard"))).click();
    assert.deepEqual(await schede(), ["Home", "Dashboard", "WBS"]);
    assert.deepEqual(await testi('[role="tab"][aria-selected="true"]'), ["Dashboard"]);
    await trova(By.css('[role="tabpanel"]'));

    await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    const cerca = await trova(By.css("[cmdk-input]"));
    await cerca.sendKeys("Gantt");
    await cerca.sendKeys(Key.ENTER);
    await d.wait(async () => (await schede()).includes("Gantt"), 5000);
    assert.equal((await d.findElements(By.css("[cmdk-input]"))).length, 0, "the palette closes after a choice");
    assert.deepEqual(await testi('[role="tab"][aria-selected="true"]'), ["Gantt"]);
  });

  test("tabs reorder by dragging, close by button and by middle click", async () => {
    const gantt = await d.findElement(xp(`//*[@role='tab'][${testo("Gantt")}]`));
    const home = await d.findElement(xp(`//*[@role='tab'][${testo("Home")}]`));
    await d.actions().move({ origin: gantt }).press().move({ origin: gantt, x: -20 }).move({ origin: home, x: -30 }).pause(200).release().perform();
    await d.wait(async () => (await schede())[0] === "Gantt", 5000, "Gantt first after the drag");
    assert.deepEqual(await schede(), ["Gantt", "Home", "Dashboard", "WBS"]);

    // An inactive tab shows its close button while the pointer is over it.
    const dashboard = await d.findElement(xp(`//*[@role='tab'][${testo("Dashboard")}]`));
    await d.actions().move({ origin: dashboard }).perform();
    await (await d.findElement(By.css('button[aria-label="Close Dashboard"]'))).click();
    assert.deepEqual(await schede(), ["Gantt", "Home", "WBS"]);
    // WebKitWebDriver reports the release of the middle button as a left click, so the middle click is sent as
    // the events a real one makes.
    await d.executeScript(`
      const tab = [...document.querySelectorAll('[role="tab"]')].find((e) => e.textContent.trim() === "WBS");
      for (const tipo of ["mousedown", "mouseup", "auxclick"])
        tab.dispatchEvent(new MouseEvent(tipo, { bubbles: true, cancelable: true, button: 1, buttons: tipo === "mousedown" ? 4 : 0 }));`);
    await d.wait(async () => !(await schede()).includes("WBS"), 5000, "WBS closed by the middle button");
  });

  test("a tab detaches into a window with its query keys and leaves the strip", async () => {
    const principale = await d.getWindowHandle();
    const gantt = await d.findElement(xp(`//*[@role='tab'][${testo("Gantt")}]`));
    await d.actions().move({ origin: gantt }).perform();
    await (await d.findElement(By.css('button[aria-label="Detach Gantt into a window"]'))).click();
    await d.wait(async () => (await d.getAllWindowHandles()).length === 2, 10000);
    await d.wait(async () => !(await schede()).includes("Gantt"), 5000);
    const altra = (await d.getAllWindowHandles()).find((h) => h !== principale);
    await d.switchTo().window(altra);
    await trova(By.css("#root > *"));
    const query = await d.executeScript("return Object.fromEntries(new URLSearchParams(location.search))");
    assert.deepEqual(query, { screen: "gantt", titolo: "Gantt" });
    // The title strip names the screen, and the screen itself fills the window's main area.
    await trova(xp(`//span[${testo("Gantt")}]`));
    await trova(By.css("main > *"));
    assert.equal((await d.findElements(By.css('nav[aria-label="Navigation sidebar"]'))).length, 0);
    await d.close();
    await d.switchTo().window(principale);
  });

  test("the theme switches to dark and back", async () => {
    await (await d.findElement(By.css('button[aria-label="Toggle light/dark theme"]'))).click();
    assert.equal(await d.executeScript("return document.documentElement.dataset.theme"), "dark");
    await salvaScreenshot(d, "cornice-scuro");
    await (await d.findElement(By.css('button[aria-label="Toggle light/dark theme"]'))).click();
    assert.equal(await d.executeScript("return document.documentElement.dataset.theme"), "light");
  });

  test("a new project file leads to the login page; the default administrator signs in", async () => {
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", progetto);
    await menu("File", "New project…");
    await attendiNotifica("Project created");
    await trova(xp(`//h1[${testo("Ponte nord")}]`));
    await salvaScreenshot(d, "accesso");
    await scrivi(campo("Identifier"), "admin");
    await scrivi(campo("Password"), "sbagliata");
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    await trova(xp(`//*[@role='alert'][${testo("identificativo o password non validi")}]`));
    await accedi("  admin  ", "admin");
    await trova(xp(`//header//*[${testo("Ponte nord")}]`));
    await trova(xp(`//header//*[${testo("Administrator")}]`));
  });

  test("creating the same file again ends in the core's message and keeps the project open", async () => {
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", progetto);
    await menu("File", "New project…");
    await attendiNotifica("esiste già");
    assert.ok((await notifiche()).some((n) => n.startsWith("Project creation failed")));
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  });

  test("the password changes and the user signs in again with it", async () => {
    await (await d.findElement(By.css('button[aria-label="Change password"]'))).click();
    await scrivi(campo("Current password"), "admin");
    await scrivi(campo("New password"), "nuova1");
    await scrivi(campo("Confirm new password"), "nuova2");
    await (await trova(xp(`//button[${testo("Change")}]`))).click();
    await trova(xp(`//*[@role='alert'][${testo("The new password and its confirmation don't match.")}]`));
    await scrivi(campo("Confirm new password"), "nuova1");
    await (await trova(xp(`//button[${testo("Change")}]`))).click();
    await attendiNotifica("Password changed");
    await (await d.findElement(By.css('button[aria-label="Log out"]'))).click();
    await accedi("admin", "nuova1");
  });

  test("a user and a scope are created; a failing command shows its notice", async () => {
    await (await trova(vociSidebar("User scopes"))).click();
    await trova(xp(`//h2[${testo("Users")}]`));
    const form = xp(`//section[.//h2[${testo("Users")}]]`);
    await trova(form);
    await scrivi(xp(`//section[.//h2[${testo("Users")}]]//label[span[${testo("Identifier")}]]//input`), "mrossi");
    await scrivi(xp(`//section[.//h2[${testo("Users")}]]//label[span[${testo("Name")}]]//input`), "Mario Rossi");
    await scrivi(xp(`//section[.//h2[${testo("Users")}]]//label[span[${testo("Password")}]]//input`), "pw1234");
    await clicca(xp(`//label[${testo("Supervisor")}]/input`));
    await clicca(xp(`//button[${testo("Add user")}]`));
    await attendiNotifica("User created");
    await trova(xp(`//td[${testo("Mario Rossi")}]`));

    await scrivi(xp(`//section[.//h2[${testo("Scopes")}]]//label[span[${testo("Name")}]]//input`), "Area A");
    await scrivi(xp(`//section[.//h2[${testo("Scopes")}]]//label[span[${testo("WBS code (subtree)")}]]//input`), "1");
    await clicca(xp(`//button[${testo("Create scope")}]`));
    await attendiNotifica("il codice WBS 1 non esiste nel progetto");
    assert.ok((await notifiche()).some((n) => n.startsWith("Scope not created")));

    assert.deepEqual(await invocaDallaPagina(d, "crea_wbs", { percorso: progetto, codice: "1", nome: "Opere" }), { ok: null });
    await clicca(xp(`//button[${testo("Create scope")}]`));
    await attendiNotifica("Scope created");
    await trova(xp(`//td[${testo("Area A")}]`));
    await salvaScreenshot(d, "perimetri-utenti");
  });
});
