// The data grid with 10,000 rows in the real window: scrolling to the end, sorting, filtering, editing with the
// keyboard and pasting a block, with the first render and a sort timed in the page.
//
// The grid's test page exists only in the web application's test build, which `make build` packs into a second
// executable, build/orvana-prova (ORVANA_EXE_PROVA names another). Against an executable without the page the app
// scheme answers the application page instead, and these tests are skipped.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { apriSessione, salvaScreenshot, By, until, ESEGUIBILE_PROVA } from "./sessione.mjs";

const RIGHE = 10000;
const LAVORI = ["Scavo", "Fondazioni", "Muratura", "Impianti", "Collaudo", "Tetto", "Serramenti", "Finiture"];
// The same plan the page builds (ui/src/griglia/prova/righe.ts), for the expectations.
const nome = (i) => `${LAVORI[i % LAVORI.length]} ${i + 1}`;
const bac = (k) => ((k * 7919) % 100000) + 500;

const GRIGLIA = '[data-griglia="prova-griglia"]';

describe("the data grid with 10,000 rows", () => {
  let s;
  let presente = false;

  const righeMostrate = () =>
    s.driver.executeScript(
      `return [...document.querySelectorAll('${GRIGLIA} [role=row]')].slice(1)
         .map((r) => [...r.querySelectorAll('[role=gridcell]')].map((c) => c.textContent))
         .sort((a, b) => Number(a[0]) - Number(b[0]));`,
    );
  const numeroRighe = async () => Number(await s.driver.findElement(By.css(GRIGLIA)).getAttribute("aria-rowcount"));
  const modifiche = () => s.driver.executeScript("return window.provaGriglia.modifiche");

  before(async () => {
    s = await apriSessione({ pagina: `prova-griglia.html?righe=${RIGHE}`, eseguibile: ESEGUIBILE_PROVA });
    presente = (await s.driver.findElements(By.css(GRIGLIA))).length === 1;
  });
  after(async () => {
    await s?.chiudi();
  });

  test("renders the first rows and reports how long it took", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    const ms = await s.driver.wait(() => s.driver.executeScript("return window.provaGriglia.primoRenderMs"), 15000);
    t.diagnostic(`first render of ${RIGHE} rows: ${ms.toFixed(0)} ms`);
    assert.equal(await numeroRighe(), RIGHE);
    const righe = await righeMostrate();
    assert.ok(righe.length > 10 && righe.length < 80, `only the rows in view are drawn, not ${righe.length}`);
    assert.equal(righe[0][2], nome(0));
  });

  test("scrolls to the end and draws the last row", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    await s.driver.executeScript(`const g = document.querySelector('${GRIGLIA}'); g.scrollTop = g.scrollHeight;`);
    await s.driver.wait(async () => (await righeMostrate()).some((r) => r[0] === String(RIGHE)), 5000);
    const righe = await righeMostrate();
    assert.equal(righe.at(-1)[2], nome(RIGHE - 1));
    assert.ok(righe.length < 80);
  });

  test("sorts by BAC, largest first, and reports how long the sort took", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    // From the click to the moment the sorted rows are in the page, and to the frame that shows them.
    const tempi = await s.driver.executeAsyncScript(`
      const fine = arguments[0];
      const g = document.querySelector('${GRIGLIA}');
      g.scrollTop = 0;
      requestAnimationFrame(() => {
        let t0;
        const osservatore = new MutationObserver(() => {
          osservatore.disconnect();
          const commit = performance.now() - t0;
          requestAnimationFrame(() => fine({ commit, frame: performance.now() - t0 }));
        });
        osservatore.observe(g, { subtree: true, childList: true, characterData: true });
        t0 = performance.now();
        document.querySelector('[aria-label="Sort by BAC"]').click();
      });`);
    t.diagnostic(`sort of ${RIGHE} rows: ${tempi.commit.toFixed(0)} ms until the rows are in the page, ${tempi.frame.toFixed(0)} ms until painted`);
    const massimo = Math.max(...Array.from({ length: RIGHE }, (_, i) => bac(i + 1)));
    const prima = await s.driver.executeScript(
      `return document.querySelector('${GRIGLIA} [role=row][style*="translateY(0px)"]')?.textContent`,
    );
    assert.ok(prima.includes(new Intl.NumberFormat("it-IT").format(massimo)), `first row ${prima}`);
    const ordinate = await s.driver.executeScript(
      `return [...document.querySelectorAll('${GRIGLIA} [role=columnheader][aria-sort]')].map((h) => [h.textContent, h.getAttribute('aria-sort')])`,
    );
    assert.deepEqual(ordinate, [["BAC", "descending"]]);
  });

  test("filters the Name column by containment, whatever the case", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    const filtro = await s.driver.findElement(By.css('input[aria-label="Filter Name"]'));
    await filtro.sendKeys("finiture 99");
    const attese = Array.from({ length: RIGHE }, (_, i) => nome(i)).filter((n) => n.toLowerCase().includes("finiture 99")).length;
    await s.driver.wait(async () => (await numeroRighe()) === attese, 5000);
    for (const r of await righeMostrate()) assert.match(r[2], /^Finiture 99/);
    await filtro.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    await s.driver.wait(async () => (await numeroRighe()) === RIGHE, 5000);
  });

  test("edits a cell with the keyboard: Enter, type, Enter commits and moves down", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    await s.driver.executeScript(`document.querySelector('${GRIGLIA}').scrollTop = 0;`);
    const prima = await s.driver.wait(
      until.elementLocated(By.xpath(`//div[@data-griglia="prova-griglia"]//div[@role="row"][2]//div[@role="gridcell"][3]/div`)),
      5000,
    );
    const idRiga = await s.driver.executeScript("return arguments[0].closest('[role=row]').querySelector('[role=gridcell]').textContent", prima);
    await prima.click();
    await s.driver.switchTo().activeElement().sendKeys(Key.ENTER);
    const casella = await s.driver.wait(until.elementLocated(By.css('input[aria-label="Cell value"]')), 5000);
    await casella.sendKeys("Scavo di prova", Key.ENTER);
    await s.driver.wait(async () => (await modifiche()).length === 1, 5000);
    assert.deepEqual((await modifiche())[0], [idRiga, "nome", "Scavo di prova"]);
    await s.driver.wait(async () => (await righeMostrate()).some((r) => r[2] === "Scavo di prova"), 5000);
    const attiva = await s.driver.switchTo().activeElement();
    assert.equal(await attiva.getAttribute("data-attiva"), "");
    assert.notEqual(await attiva.getText(), "Scavo di prova");
  });

  test("pastes a block of two lines and two values from the active cell", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    const fatte = (await modifiche()).length;
    // The clipboard of the window manager is out of reach here, so the paste event carries its own data.
    await s.driver.executeScript(`
      const e = new Event("paste", { bubbles: true, cancelable: true });
      Object.defineProperty(e, "clipboardData", { value: { getData: (t) => (t === "text/plain" ? "Posa A\\t7FS+2g\\r\\nPosa B\\t3\\r\\n" : "") } });
      document.activeElement.dispatchEvent(e);`);
    await s.driver.wait(async () => (await modifiche()).length === fatte + 4, 5000);
    const nuove = (await modifiche()).slice(fatte);
    assert.deepEqual(
      nuove.map(([, c, v]) => [c, v]),
      [
        ["nome", "Posa A"],
        ["predecessori", "7FS+2g"],
        ["nome", "Posa B"],
        ["predecessori", "3"],
      ],
    );
    assert.equal(nuove[0][0], nuove[1][0]);
    assert.notEqual(nuove[0][0], nuove[2][0]);
    await s.driver.wait(async () => (await righeMostrate()).some((r) => r[2] === "Posa B" && r[3] === "3"), 5000);
    await salvaScreenshot(s.driver, "griglia");
  });

  test("the arrow keys keep working after the active cell was scrolled out of the drawn rows", async (t) => {
    if (!presente) return t.skip("the grid's test page is only in the test build");
    const prima = await s.driver.executeScript("return document.querySelector('[data-attiva]').closest('[role=row]').firstChild.textContent");
    await s.driver.executeScript(`const g = document.querySelector('${GRIGLIA}'); g.scrollTop = g.scrollHeight;`);
    await s.driver.wait(async () => (await s.driver.findElements(By.css("[data-attiva]"))).length === 0, 5000);
    const focus = await s.driver.switchTo().activeElement();
    assert.equal(await focus.getAttribute("data-griglia"), "prova-griglia");
    await focus.sendKeys(Key.ARROW_DOWN);
    const dopo = await s.driver.wait(
      () => s.driver.executeScript("return document.querySelector('[data-attiva]')?.closest('[role=row]').firstChild.textContent"),
      5000,
    );
    assert.notEqual(dopo, prima);
    const scroll = await s.driver.executeScript(`return document.querySelector('${GRIGLIA}').scrollTop`);
    assert.ok(scroll < 2000, `the view came back to the active row (scrollTop ${scroll})`);
  });
});
