// The planning screens on the real executable: a 200-task plan made through the command layer, then the task
// grid, the reorder dialog, the Gantt, the WBS, the calendars, resources and assignments driven from the window;
// and a 10,000-task plan whose grid and Gantt are timed from the click to the first rows and to the last row.
//
//   ORVANA_EXE=<build>/orvana xvfb-run -a -s "-screen 0 1280x800x24" node --test tests/e2e/pianificazione.test.mjs
// The invoke tool beside the executable builds the plans; ORVANA_PIANO_GRANDE=0 skips the 10,000-task part.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { execFileSync } from "node:child_process";
import { Key } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";
import { generaProgetto, percorsoInvoke } from "./generatore.mjs";

const INVOKE = percorsoInvoke(ESEGUIBILE);
const cartella = mkdtempSync(join(tmpdir(), "orvana-piano-"));
// Both suites below work in it: it goes when the file ends.
after(() => rmSync(cartella, { recursive: true, force: true }));
const GRANDE = 10000;

const xp = (x) => By.xpath(x);
const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;

/** The helpers every part uses on one session. */
function strumenti(d) {
  const trova = (loc, ms = 15000) => d.wait(until.elementLocated(loc), ms);
  const testi = (css) => d.executeScript("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())", css);
  const notifiche = () => testi('[role="status"]');
  const attendiNotifica = (parte, ms = 15000) =>
    d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), ms, `notice "${parte}"`);
  async function chiudiNotifiche() {
    for (let i = 0; i < 30; i++) {
      const [b] = await d.findElements(By.css('button[aria-label="Dismiss notification"]'));
      if (!b) return;
      await b.click().catch(() => {});
    }
  }
  // Notices sit in the bottom-right corner over whatever is there: they are dismissed before each click.
  async function clicca(loc) {
    await chiudiNotifiche();
    const e = await trova(loc);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", e);
    await e.click();
  }
  // The value is emptied through the element's own setter and an input event, which React hears (a driver's
  // clear does not reach a controlled field), then typed.
  async function scrivi(loc, valore) {
    const e = await trova(loc);
    await d.executeScript(
      `arguments[0].scrollIntoView({ block: 'center' });
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(arguments[0], "");
       arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
      e,
    );
    if (valore !== "") await e.sendKeys(valore);
  }
  const campo = (etichetta, dentro = "") => xp(`${dentro}//label[span[${testo(etichetta)}]]//input`);
  async function apriDallaBarra(etichetta) {
    await clicca(xp(`//nav[@aria-label='Navigation sidebar']//button[.//span[${testo(etichetta)}]]`));
  }
  async function apriProgetto(percorso) {
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", percorso);
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo("File")}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo("Open project…")}]]`))).click();
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    await scrivi(campo("Identifier"), "admin");
    await scrivi(campo("Password"), "admin");
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  }
  /** A screenshot of the screen as it opens: no notices, scrolled to the top. */
  async function fotografa(nome) {
    await chiudiNotifiche();
    // The grid brings its active cell into view a frame after a reload: the page is scrolled back after that.
    await d.executeAsyncScript(`const fine = arguments[0];
      requestAnimationFrame(() => requestAnimationFrame(() => {
        for (const p of document.querySelectorAll("[role=tabpanel]")) p.scrollTop = 0;
        fine();
      }));`);
    await salvaScreenshot(d, nome);
  }
  return { trova, testi, notifiche, attendiNotifica, chiudiNotifiche, clicca, scrivi, campo, apriDallaBarra, apriProgetto, fotografa };
}

/** Types a new value into a grid cell as a user does: click, Enter to edit, the text, Enter to commit. */
async function scriviInCella(cella, valore) {
  const d = cella.getDriver();
  await d.executeScript("arguments[0].scrollIntoView({ block: 'center', inline: 'center' })", cella);
  await cella.click();
  await d.switchTo().activeElement().sendKeys(Key.ENTER);
  const campo = await d.wait(until.elementLocated(By.css('input[aria-label="Cell value"]')), 5000, "the edit box");
  // The box opens with its text selected, so typing replaces it.
  await campo.sendKeys(valore, Key.ENTER);
}

describe("the planning screens on a 200-task plan", () => {
  const progetto = join(cartella, "Cantiere 200.evmproj");
  let s;
  let d;
  let u;

  const griglia = '[data-griglia="task-evm"]';
  const invoca = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: progetto, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const taskPerNome = async (nome) => (await invoca("task_evm_elenco")).find((t) => t.nome === nome);
  /** The text of a grid cell, by the task's name and the column id. */
  const cellaTask = (nome, colonna) =>
    d.executeScript(
      `const righe = [...document.querySelectorAll('${griglia} [role=row]')];
       const r = righe.find((r) => [...r.querySelectorAll('[data-cella$=":nome"]')].some((c) => c.textContent.trim() === arguments[0]));
       return r ? r.querySelector('[data-cella$=":' + arguments[1] + '"]')?.textContent.trim() ?? null : null;`,
      nome,
      colonna,
    );
  async function filtraNome(valore) {
    await u.scrivi(By.css(`${griglia} input[aria-label="Filter Name"]`), valore);
  }
  /** Edits a grid cell with the keyboard: a click makes it active, Enter opens it, Enter commits the new text. */
  async function modificaCella(nome, colonna, valore) {
    const cella = await d.wait(async () => {
      const [c] = await d.findElements(
        xp(`//*[@data-griglia='task-evm']//*[@role='row'][.//*[contains(@data-cella, ':nome')][${testo(nome)}]]//*[contains(@data-cella, ':${colonna}')]`),
      );
      return c;
    }, 10000, `cell ${colonna} of ${nome}`);
    await scriviInCella(cella, valore);
  }

  before(async () => {
    await generaProgetto(progetto, 200, INVOKE);
    s = await apriSessione();
    d = s.driver;
    u = strumenti(d);
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await u.trova(By.css("#root > *"));
    await u.apriProgetto(progetto);
  });
  after(async () => {
    await s?.chiudi();
  });

  test("the task grid lists the plan with its figures; new tasks are created from the form", async () => {
    await u.apriDallaBarra("Tasks and resources");
    await u.trova(By.css(`${griglia} [role=row] [data-cella$=":nome"]`));
    assert.equal(Number(await d.findElement(By.css(griglia)).getAttribute("aria-rowcount")), 200);
    await u.trova(xp(`//*[${testo("Reorder tasks…")}]`));
    await u.fotografa("pianificazione-task");

    const sezione = "//section[.//h2[normalize-space(.)='New task']]";
    for (const [nome, durata] of [
      ["Predecessore e2e", "2"],
      ["Successore e2e", "1"],
    ]) {
      await u.scrivi(u.campo("Name", sezione), nome);
      await u.scrivi(u.campo("WBS", sezione), "1.1");
      await u.scrivi(u.campo("Start", sezione), "03/03/2025");
      await u.scrivi(u.campo("Duration (days)", sezione), durata);
      await u.clicca(xp(`${sezione}//button[${testo("New task")}]`));
      await u.attendiNotifica("Task created");
      await u.chiudiNotifiche();
      await d.wait(async () => (await taskPerNome(nome)) !== undefined, 5000);
    }
    const creato = await taskPerNome("Predecessore e2e");
    assert.deepEqual(
      [creato.wbs, creato.inizioPianificato, creato.finePianificata, creato.durataGiorni],
      ["1.1", "2025-03-03", "2025-03-04", 2],
    );
    await d.wait(async () => Number(await d.findElement(By.css(griglia)).getAttribute("aria-rowcount")) === 202, 5000);
  });

  test("predecessors set by text and a longer duration move the successor", async () => {
    await filtraNome("e2e");
    await d.wait(async () => Number(await d.findElement(By.css(griglia)).getAttribute("aria-rowcount")) === 2, 5000);
    const pred = await taskPerNome("Predecessore e2e");
    await modificaCella("Successore e2e", "predecessori", `${pred.uid}FS`);
    await d.wait(async () => (await cellaTask("Successore e2e", "predecessori")) === pred.uid, 10000, "the predecessor text");
    // Finish of the predecessor on Tuesday 4 March: the successor starts on Wednesday.
    await d.wait(async () => (await cellaTask("Successore e2e", "inizioPianificato")) === "2025-03-05", 10000);

    await modificaCella("Predecessore e2e", "durataGiorni", "4,5");
    await d.wait(async () => (await cellaTask("Predecessore e2e", "finePianificata")) === "2025-03-07", 10000);
    // Five working days from Monday 3 March end on Friday 7: the successor moves to Monday 10.
    await d.wait(async () => (await cellaTask("Successore e2e", "inizioPianificato")) === "2025-03-10", 10000);
    assert.equal((await taskPerNome("Predecessore e2e")).durataGiorni, 4.5);
  });

  test("a duration that is not a number is refused on screen and sends nothing", async () => {
    await modificaCella("Predecessore e2e", "durataGiorni", "abc");
    await u.attendiNotifica("Duration must be a number of working days (0 or more).");
    assert.ok((await u.notifiche()).some((n) => n.startsWith("Change not saved")));
    assert.equal((await taskPerNome("Predecessore e2e")).durataGiorni, 4.5);
    await u.chiudiNotifiche();
    await u.fotografa("pianificazione-task-modifiche");
    await filtraNome("");
  });

  test("the reorder dialog moves a task and renumbers the UIDs", async () => {
    const prima = await invoca("task_evm_elenco");
    await u.clicca(xp(`//button[${testo("Reorder tasks…")}]`));
    const dialogo = await u.trova(By.css('[role="dialog"]'));
    await u.trova(xp(`//*[@role='dialog']//*[${testo("Reorder tasks and renumber UIDs")}]`));
    // The two new tasks are lot 1's children by WBS only, so they come last at the top level: no change yet.
    await d.wait(async () => (await dialogo.findElement(By.css('[role="status"]')).getText()) === "No UID changes", 5000);
    const [secondo, terzo] = [prima[2], prima[3]];
    await u.clicca(By.css(`[role="dialog"] button[aria-label="Move ${secondo.nome} down"]`));
    assert.equal(await dialogo.findElement(By.css('[role="status"]')).getText(), "2 of 202 UIDs will change");
    await salvaScreenshot(d, "pianificazione-riordino");
    await u.clicca(xp(`//*[@role='dialog']//button[${testo("Apply")}]`));
    await u.attendiNotifica("2 tasks renumbered");
    await d.wait(async () => (await d.findElements(By.css('[role="dialog"]'))).length === 0, 5000);
    const dopo = await invoca("task_evm_elenco");
    assert.equal(dopo.find((t) => t.id === secondo.id).uid, terzo.uid);
    assert.equal(dopo.find((t) => t.id === terzo.id).uid, secondo.uid);
    await u.chiudiNotifiche();
  });

  test("resources: a new resource, a rate that is not a number refused, a rate saved", async () => {
    await u.clicca(xp(`//*[@role='tab'][${testo("Resources")}]`));
    await u.trova(By.css('[data-griglia="risorse"] [role=row] [data-cella$=":nome"]'));
    await u.trova(xp(`//*[@aria-label='Rate findings']//li[${testo("Resource Escavatore has no rate")}]`));
    const sezione = "//section[.//h2[normalize-space(.)='New resource']]";
    await u.scrivi(u.campo("Name", sezione), "Carpentiere");
    await u.scrivi(u.campo("Rate (€/h)", sezione), "34.5");
    await u.clicca(xp(`${sezione}//button[${testo("New resource")}]`));
    await u.attendiNotifica("Resource created");
    await u.chiudiNotifiche();
    const cella = await u.trova(xp(`//*[@data-griglia='risorse']//*[@role='row'][.//*[${testo("Carpentiere")}]]//*[contains(@data-cella, ':tariffa')]`));
    const id = (await cella.getAttribute("data-cella")).split(":")[0];

    await scriviInCella(cella, "tanto");
    await u.attendiNotifica("Enter an amount in euros per hour");
    assert.ok((await u.notifiche()).some((n) => n.startsWith("Rate not saved")));
    let risorsa = (await invoca("risorse_elenco")).find((r) => r.id === Number(id));
    assert.equal(risorsa.tariffa, 34.5, "the stored rate is kept");
    await u.chiudiNotifiche();

    const dopo = await u.trova(xp(`//*[@data-griglia='risorse']//*[@data-cella='${id}:tariffa']`));
    await scriviInCella(dopo, "41,5");
    await d.wait(async () => (await invoca("risorse_elenco")).find((r) => r.id === Number(id)).tariffa === 41.5, 5000);
    risorsa = (await invoca("risorse_elenco")).find((r) => r.id === Number(id));
    assert.equal(risorsa.fonte, "importata");
    await u.fotografa("pianificazione-risorse");
  });

  test("assignments: a resource is assigned to a task", async () => {
    await u.clicca(xp(`//*[@role='tab'][${testo("Assignments")}]`));
    await u.trova(By.css('[data-griglia="assegnazioni"] [role=row] [data-cella$=":taskNome"]'));
    const task = await taskPerNome("Successore e2e");
    const sezione = "//section[.//h2[normalize-space(.)='New assignment']]";
    const scegli = async (etichetta, valore) => {
      const sel = await u.trova(xp(`${sezione}//label[span[${testo(etichetta)}]]//select`));
      await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", sel);
      await sel.findElement(By.css(`option[value="${valore}"]`)).click();
    };
    const risorse = await invoca("risorse_elenco");
    await scegli("Task", task.uid);
    await scegli("Resource", String(risorse.find((r) => r.nome === "Carpentiere").id));
    await u.scrivi(xp(`${sezione}//label[span[${testo("Hours on task (%)")}]]//input`), "50");
    await u.clicca(xp(`${sezione}//button[${testo("Assign")}]`));
    await u.attendiNotifica("Resource assigned");
    const assegnazione = (await invoca("assegnazioni_elenco")).find((a) => a.taskUid === task.uid && a.risorsaNome === "Carpentiere");
    assert.equal(assegnazione.unita, 0.5);
    await u.scrivi(By.css('[data-griglia="assegnazioni"] input[aria-label="Filter Resource"]'), "Carpentiere");
    await u.trova(xp(`//*[@data-griglia='assegnazioni']//*[@role='row'][.//*[${testo("Carpentiere")}]][.//*[${testo("50")}]]`));
    await u.chiudiNotifiche();
    await u.fotografa("pianificazione-assegnazioni");
    await u.clicca(xp(`//*[@role='tab'][${testo("Task")}]`));
  });

  test("the Gantt draws the plan; a start and predecessors edited in place move the chart", async () => {
    await u.apriDallaBarra("Gantt");
    await u.trova(By.css('[aria-label="Gantt tasks"] [role=row][data-uid]'));
    await u.trova(By.css("[data-barra]"));
    await u.trova(xp(`//p[contains(., 'dated activities')]`));
    await u.fotografa("pianificazione-gantt");

    const task = await taskPerNome("Successore e2e");
    const pred = await taskPerNome("Predecessore e2e");
    const tabella = await d.findElement(By.css('[aria-label="Gantt tasks"]'));
    // Scrolled to its right edge: WBS and name stay at the left, so a cell the driver would centre under them is
    // brought into view first.
    await d.executeScript(`arguments[0].scrollTop = arguments[0].scrollHeight; arguments[0].scrollLeft = arguments[0].scrollWidth`, tabella);
    const riga = `[aria-label="Gantt tasks"] [role=row][data-uid="${task.uid}"]`;
    // The cells may lie beyond the pane's right edge, where the driver reads no visible text.
    const testoCella = (n) => d.executeScript(`return document.querySelector(arguments[0])?.textContent.trim()`, `${riga} [role=gridcell]:nth-child(${n})`);
    await u.trova(By.css(riga));
    // The predecessors first: without them the successor's start can be moved freely.
    await u.clicca(By.css(`${riga} [role=gridcell]:nth-child(5) button`));
    const campoPred = await u.trova(By.css(`input[aria-label="Predecessors of Successore e2e"]`));
    // The field opens with its text selected.
    await campoPred.sendKeys(Key.BACK_SPACE, Key.ENTER);
    await d.wait(async () => (await taskPerNome("Successore e2e")).predecessori === "", 10000, "predecessors cleared");

    await d.executeScript(`arguments[0].scrollLeft = 0`, tabella);
    await u.clicca(By.css(`${riga} [role=gridcell]:nth-child(3) button`));
    const campoInizio = await u.trova(By.css(`input[aria-label="Start of Successore e2e"]`));
    await campoInizio.sendKeys("7.3.2025", Key.ENTER);
    await d.wait(async () => (await taskPerNome("Successore e2e")).inizioPianificato === "2025-03-07", 10000, "start saved");
    await d.wait(async () => (await testoCella(3)) === "2025-03-07", 10000, "the start shown");

    await u.clicca(By.css(`${riga} [role=gridcell]:nth-child(5) button`));
    const campo2 = await u.trova(By.css(`input[aria-label="Predecessors of Successore e2e"]`));
    await campo2.sendKeys(`${pred.uid}SS+1g`, Key.ENTER);
    // SS with one day of lag from Monday 3 March: Tuesday 4 March.
    await d.wait(async () => (await taskPerNome("Successore e2e")).inizioPianificato === "2025-03-04", 10000, "rescheduled by the link");
    await d.wait(async () => (await testoCella(5)) === `${pred.uid}SS+1g`, 10000, "the predecessors shown");

    await u.clicca(By.css(`${riga} [role=gridcell]:nth-child(5) button`));
    const campo3 = await u.trova(By.css(`input[aria-label="Predecessors of Successore e2e"]`));
    await campo3.sendKeys("abc", Key.ENTER);
    await u.attendiNotifica("non riconosciuto");
    assert.ok((await u.notifiche()).some((n) => n.startsWith("Predecessors not saved")));
    await u.chiudiNotifiche();
  });

  test("the Gantt's zoom and column widths", async () => {
    for (const livello of ["Week", "Month", "Quarter", "Day"]) {
      await u.clicca(xp(`//*[@aria-label='Zoom']//button[${testo(livello)}]`));
      await u.trova(xp(`//*[@aria-label='Zoom']//button[${testo(livello)}][@aria-pressed='true']`));
      if (livello === "Month") await u.fotografa("pianificazione-gantt-mese");
    }
    const maniglia = await u.trova(By.css('[aria-label="Resize Name"]'));
    await d.actions().move({ origin: maniglia }).press().move({ origin: maniglia, x: -150 }).release().perform();
    const salvate = JSON.parse(await d.executeScript('return localStorage.getItem("orvana.gantt-colonne")'));
    assert.equal(salvate.nome, 120, "a column dragged below its minimum stays at the minimum");
  });

  test("WBS: a node is created, recoded and shown with its tasks", async () => {
    await u.apriDallaBarra("WBS");
    await u.trova(xp(`//h2[${testo("Work breakdown structure (WBS)")}]`));
    await u.trova(By.css('tr[data-codice="1.1"]'));
    await u.fotografa("pianificazione-wbs");
    const sezione = "//section[.//h2[normalize-space(.)='New node']]";
    await u.scrivi(u.campo("Code (e.g. 1.2 under 1)", sezione), "1.9");
    await u.scrivi(u.campo("Name", sezione), "Varianti");
    await u.clicca(xp(`${sezione}//button[${testo("Add")}]`));
    await u.trova(By.css('tr[data-codice="1.9"]'));

    await u.clicca(By.css('button[aria-label="Edit 1.9"]'));
    await u.scrivi(By.css('input[aria-label="Code for node 1.9"]'), "2.9");
    await u.scrivi(By.css('input[aria-label="Name for node 1.9"]'), "Varianti strutturali");
    await u.clicca(By.css('button[aria-label="Save node"]'));
    await u.attendiNotifica("WBS node 1.9 saved");
    await u.trova(By.css('tr[data-codice="2.9"]'));
    const nodo = (await invoca("wbs_elenco")).find((n) => n.codice === "2.9");
    assert.deepEqual([nodo.nome, nodo.genitore], ["Varianti strutturali", "2"]);
    assert.equal((await d.findElements(By.css('tr[data-codice="1.9"]'))).length, 0);

    await u.clicca(By.css('button[aria-label="Collapse 1"]'));
    assert.equal((await d.findElements(By.css('tr[data-codice="1.1"]'))).length, 0, "a collapsed node hides its children");
    await u.clicca(By.css('button[aria-label="Expand 1"]'));
    await u.trova(By.css('tr[data-codice="1.1"]'));
    await u.chiudiNotifiche();
  });

  test("calendars: a schema is created with holidays and made the project default", async () => {
    await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    const cerca = await u.trova(By.css("[cmdk-input]"));
    await cerca.sendKeys("Working calendars");
    await cerca.sendKeys(Key.ENTER);
    await u.trova(xp(`//h2[${testo("Calendar schemas")}]`));
    await u.trova(xp(`//td[${testo("project default")}]`));

    await u.scrivi(u.campo("Schema name"), "Sei giorni");
    await u.clicca(xp(`//label[${testo("Sat")}]/input`));
    await u.scrivi(By.css('input[aria-label="Holiday date"]'), "25/12/2025");
    await u.clicca(xp(`//button[${testo("Add holiday")}]`));
    await u.scrivi(By.css('input[aria-label="Holiday date"]'), "2025-01-06");
    await u.clicca(xp(`//button[${testo("Add holiday")}]`));
    await u.trova(By.css('button[aria-label="Remove 2025-12-25"]'));
    await u.clicca(xp(`//button[${testo("Create schema")}]`));
    await u.attendiNotifica("Calendar schema created");
    const riga = xp(`//tr[td[${testo("Sei giorni")}]]`);
    await u.trova(riga);
    assert.equal(await d.findElement(xp(`//tr[td[${testo("Sei giorni")}]]/td[2]`)).getText(), "Mon, Tue, Wed, Thu, Fri, Sat");
    assert.equal(await d.findElement(xp(`//tr[td[${testo("Sei giorni")}]]/td[3]`)).getText(), "2025-01-06, 2025-12-25");

    await u.clicca(xp(`//tr[td[${testo("Sei giorni")}]]//button[${testo("Use for this project")}]`));
    await u.attendiNotifica("Schema assigned to the project");
    await u.trova(xp(`//tr[td[${testo("Sei giorni")}]]/td[${testo("project default")}]`));
    const calendari = await invoca("calendari_elenco");
    assert.deepEqual(calendari.map((c) => [c.nome, c.predefinito]), [["Standard", false], ["Sei giorni", true]]);

    await u.clicca(xp(`//button[${testo("Recalculate task durations")}]`));
    await u.attendiNotifica("Durations recalculated for");
    await u.fotografa("pianificazione-calendari");
    await u.chiudiNotifiche();
  });
});

describe("the task grid and the Gantt on a 10,000-task plan", { skip: process.env.ORVANA_PIANO_GRANDE === "0" }, () => {
  // The plan is made by the bulk generator (the same rows the commands write, in seconds): 9,803 work tasks and
  // their 197 summaries are 10,000 rows, the last one UID 10000. Made afresh in the test's own folder each run.
  const progetto = join(cartella, `piano-${GRANDE}.evmproj`);
  let s;
  let d;
  let u;

  before(async () => {
    const uscita = execFileSync(join(dirname(INVOKE), "genera_progetto"), [progetto, "9803", "1", "20"], { encoding: "utf8" });
    console.log(`# ${uscita.trim()}`);
    s = await apriSessione();
    d = s.driver;
    u = strumenti(d);
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await u.trova(By.css("#root > *"));
    await u.apriProgetto(progetto);
  });
  after(async () => {
    await s?.chiudi();
  });

  /** From a click to the first frame where the condition holds, measured in the page. */
  const tempoFino = (clic, condizione) =>
    d.executeAsyncScript(
      `const [clic, condizione, fine] = arguments;
       const t0 = performance.now();
       eval(clic);
       const prova = () => {
         if (eval(condizione)) requestAnimationFrame(() => fine(performance.now() - t0));
         else if (performance.now() - t0 > 60000) fine(-1);
         else requestAnimationFrame(prova);
       };
       requestAnimationFrame(prova);`,
      clic,
      condizione,
    );
  const bottoneBarra = (etichetta) =>
    `[...document.querySelectorAll("nav[aria-label='Navigation sidebar'] button")].find((b) => b.textContent.trim() === ${JSON.stringify(etichetta)}).click()`;
  const tuttaLaLista = (selettore) =>
    d.wait(
      async () => Number(await d.executeScript(`return document.querySelector(arguments[0])?.getAttribute("aria-rowcount")`, selettore)) === GRANDE,
      60000,
      `every task in ${selettore}`,
    );

  test("the task grid: first render and scroll to the last task", async (t) => {
    const primo = await tempoFino(
      bottoneBarra("Tasks and resources"),
      `document.querySelector('[data-griglia="task-evm"] [data-cella$=":nome"]') !== null`,
    );
    assert.ok(primo > 0, "the grid rendered within a minute");
    // The first rows are a page of the list; the whole list follows.
    await tuttaLaLista('[data-griglia="task-evm"]');
    const righe = await d.findElements(By.css('[data-griglia="task-evm"] [role=row]'));
    assert.ok(righe.length < 80, `only the rows in view are drawn, not ${righe.length}`);
    const fondo = await tempoFino(
      `const g = document.querySelector('[data-griglia="task-evm"]'); g.scrollTop = g.scrollHeight;`,
      `[...document.querySelectorAll('[data-griglia="task-evm"] [data-cella$=":uid"]')].some((c) => c.textContent.trim() === "${GRANDE}")`,
    );
    assert.ok(fondo > 0);
    t.diagnostic(`task grid, ${GRANDE} tasks: first render ${primo.toFixed(0)} ms, scroll to the end ${fondo.toFixed(0)} ms`);
    await u.fotografa("pianificazione-task-10000");
  });

  test("the Gantt: first render and scroll to the last task", async (t) => {
    const primo = await tempoFino(bottoneBarra("Gantt"), `document.querySelector('[aria-label="Gantt tasks"] [data-uid]') !== null && document.querySelector("[data-barra]") !== null`);
    assert.ok(primo > 0, "the Gantt rendered within a minute");
    await tuttaLaLista('[aria-label="Gantt tasks"]');
    const fondo = await tempoFino(
      `const g = document.querySelector('[aria-label="Gantt tasks"]'); g.scrollTop = g.scrollHeight;`,
      `document.querySelector('[aria-label="Gantt tasks"] [data-uid="${GRANDE}"]') !== null && document.querySelector('[aria-label="Gantt time line"] [data-uid="${GRANDE}"]') !== null`,
    );
    assert.ok(fondo > 0);
    const righe = await d.findElements(By.css('[aria-label="Gantt tasks"] [role=row][data-uid]'));
    assert.ok(righe.length < 80, `only the rows in view are drawn, not ${righe.length}`);
    t.diagnostic(`Gantt, ${GRANDE} tasks: first render ${primo.toFixed(0)} ms, scroll to the end ${fondo.toFixed(0)} ms`);
    // The last tasks lie in the plan's last months: the time line is brought to their bars for the picture.
    await d.executeScript(`const l = document.querySelector('[aria-label="Gantt time line"]');
      const barre = [...l.querySelectorAll("[data-barra]")]; const b = barre[barre.length - 1];
      if (b) l.scrollLeft = b.offsetLeft - l.clientWidth * 0.7;`);
    await u.fotografa("pianificazione-gantt-10000");
  });
});
