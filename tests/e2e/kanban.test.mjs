// The Kanban screen in the real window: boards and columns made on screen, cards dragged between columns and within
// one, a column dragged to a new place, the WIP warning, a WIP limit typed as letters refused without losing the
// stored one, notes, collapsed columns and compact cards that survive closing the screen, the flow panel with the
// engine's warning, and the timings of a board of 2,000 cards (first render and a drag).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key, Origin } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, salvaScreenshot, trascina as trascinaCon, By, until } from "./sessione.mjs";
import { RISPOSTE_ASSENTI } from "./analisi-dati.mjs";
import { INSTALLA_GANCIO, QUIETE } from "./giro-controlli.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-kanban-"));
const PROGETTO = join(cartella, "palazzina-uffici.evmproj");

function sql(testo) {
  return execFileSync("sqlite3", ["-cmd", ".timeout 30000", PROGETTO, testo], { encoding: "utf8" }).trim();
}

describe("Kanban screen", () => {
  let s;
  let d;
  const uid = {};
  let lavagna;

  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const x = (xpath) => d.wait(until.elementLocated(By.xpath(xpath)), 10000);
  const bottone = (etichetta) => x(`//button[@aria-label="${etichetta}" or normalize-space()="${etichetta}"]`);
  const clicca = async (etichetta) => {
    const b = await bottone(etichetta);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center', inline: 'center' })", b);
    await b.click();
  };
  /** Types into a React field: the value set natively, then the input event. */
  const scrivi = (el, testo) =>
    d.executeScript(
      `const el = arguments[0];
       const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[1]);
       el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));`,
      el,
      testo,
    );
  const notifiche = () =>
    d.executeScript(`return [...document.querySelectorAll('[data-notifica], li[role="status"], [role="status"]')].map((n) => n.textContent)`);
  const attendiNotifica = async (testo) => {
    await d.wait(async () => (await notifiche()).some((t) => t.includes(testo)), 8000, `no notice "${testo}"`);
  };
  const chiudiNotifiche = () =>
    d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
  const fotografa = async (nome) => {
    await chiudiNotifiche();
    await new Promise((r) => setTimeout(r, 500));
    await salvaScreenshot(d, nome);
  };
  /** The cards of each column as the core lists them, by column name: names in board order. */
  const tabellone = async () => {
    const colonne = await comando("kanban_colonne", { boardId: lavagna });
    const carte = await comando("kanban_sottotask_elenco", { boardId: lavagna });
    const out = {};
    for (const c of colonne) {
      out[c.nome] = carte
        .filter((k) => k.colonnaId === c.id)
        .sort((a, b) => a.posizione - b.posizione || a.id - b.id)
        .map((k) => k.nome);
    }
    return out;
  };
  const carteSulloSchermo = (colonna) =>
    d.executeScript(
      `const col = [...document.querySelectorAll("[data-colonna]")].find((c) => c.querySelector('[aria-label="Collapse column ' + arguments[0] + '"]'));
       return col ? [...col.querySelectorAll("[data-carta] button[aria-label^='Compact sub-task'], [data-carta] button[aria-label^='Expand sub-task']")].map((b) => b.getAttribute("aria-label").replace(/^(Compact|Expand) sub-task /, "")) : null;`,
      colonna,
    );
  const trascina = async (maniglia, bersaglio, opzioni) =>
    trascinaCon(d, await bottone(maniglia), typeof bersaglio === "function" ? await bersaglio() : bersaglio, opzioni);
  const cartaEl = (nome) => x(`//li[@data-carta][.//button[@aria-label="Compact sub-task ${nome}" or @aria-label="Expand sub-task ${nome}"]]`);
  const colonnaEl = (nome) => x(`//div[@data-colonna][.//button[@aria-label="Collapse column ${nome}"]]`);

  /** Opens the project in the window, signs in and shows the Kanban screen. */
  const apriProgettoEKanban = async () => {
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", PROGETTO);
    await d.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
    await (await x(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`)).click();
    const identificativo = await d.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
    await identificativo.sendKeys("admin");
    await d.findElement(By.css('input[type="password"]')).sendKeys("admin", Key.ENTER);
    await d.wait(until.elementLocated(By.css('nav[aria-label="Navigation sidebar"]')), 10000);
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="Kanban" or @aria-label="Kanban"]`))
      .click();
    await d.wait(until.elementLocated(By.css('[data-schermata="kanban"]')), 10000);
  };

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    try {
      await d.manage().window().setRect({ width: 1440, height: 960 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: PROGETTO, nome: "Palazzina uffici" });
    for (const [chiave, nome] of [
      ["scavi", "Scavi e fondazioni"],
      ["strutture", "Strutture in elevazione"],
      ["impianti", "Impianti elettrici"],
      ["finiture", "Finiture interne"],
    ]) {
      uid[chiave] = (await comando("crea_task", { input: { nome } })).uid;
    }

    await apriProgettoEKanban();
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("boards, tasks and columns are made on screen", async () => {
    await x(`//*[normalize-space()="No board yet: create one above."]`);
    await scrivi(await x(`//input[@placeholder="New board name"]`), "  Cantiere  ");
    await clicca("New board");
    await attendiNotifica("Board created");
    await x(`//*[normalize-space()="No column yet: create one below."]`);
    lavagna = (await comando("kanban_lavagne"))[0].id;
    assert.equal((await comando("kanban_lavagne"))[0].nome, "Cantiere");

    for (const chiave of ["scavi", "strutture", "impianti"]) {
      const scelta = await x(`//label[.//span[normalize-space()="Assign a task to this board"]]//select`);
      await scrivi(scelta, uid[chiave]);
      await clicca("Assign");
      await attendiNotifica("Task assigned to this board");
      await x(`//button[@aria-label="Remove ${uid[chiave]} from this board"]`);
    }

    for (const [nome, fatta] of [["To do", false], ["In progress", false], ["Review", false], ["Done", true]]) {
      const campo = await x(`//section[.//h2[normalize-space()="New column"]]//input[not(@type="checkbox")]`);
      await scrivi(campo, nome);
      if (fatta) await (await x(`//section[.//h2[normalize-space()="New column"]]//input[@type="checkbox"]`)).click();
      await clicca("New column");
      await x(`//button[@aria-label="Collapse column ${nome}"]`);
    }
    const colonne = await comando("kanban_colonne", { boardId: lavagna });
    assert.deepEqual(colonne.map((c) => [c.nome, c.posizione, c.isDone]), [
      ["To do", 0, false],
      ["In progress", 1, false],
      ["Review", 2, false],
      ["Done", 3, true],
    ]);

    // One card through the form, the others through the command, as a team's board would hold them.
    await clicca(`Add card`);
    const forma = await x(`//form[.//input[@placeholder="Sub-task name"]]`);
    await scrivi(await forma.findElement(By.css('select[aria-label="Task"]')), uid.scavi);
    await scrivi(await forma.findElement(By.css('input[placeholder="Sub-task name"]')), "Picchettamento");
    await scrivi(await forma.findElement(By.css('input[aria-label="Hours"]')), "6");
    await (await forma.findElement(By.xpath(`.//button[normalize-space()="Add"]`))).click();
    await attendiNotifica("Sub-task created");
    const id = Object.fromEntries(colonne.map((c) => [c.nome, c.id]));
    const carte = [
      [uid.scavi, "To do", "Scavo di sbancamento", 16],
      [uid.scavi, "To do", "Magrone di fondazione", 8],
      [uid.strutture, "To do", "Casseri pilastri P1", 12],
      [uid.strutture, "In progress", "Armatura travi T3", 10],
      [uid.impianti, "In progress", "Tracce impianto piano terra", 6.5],
      [uid.impianti, "Review", "Verifica quadro QG", 3],
      [uid.scavi, "Done", "Rilievo topografico", 4],
    ];
    for (const [taskUid, colonna, nome, ore] of carte) {
      await comando("kanban_crea_sottotask", { taskUid, colonnaId: id[colonna], nome, puntiEffort: ore });
    }
    await comando("kanban_imposta_colore_colonna", { id: id["In progress"], colore: "blu" });
    await comando("kanban_imposta_colore_colonna", { id: id.Done, colore: "verde" });
    await d.executeScript(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "F5", bubbles: true }))`);
    await cartaEl("Rilievo topografico");
    assert.deepEqual(await tabellone(), {
      "To do": ["Picchettamento", "Scavo di sbancamento", "Magrone di fondazione", "Casseri pilastri P1"],
      "In progress": ["Armatura travi T3", "Tracce impianto piano terra"],
      Review: ["Verifica quadro QG"],
      Done: ["Rilievo topografico"],
    });
  });

  test("cards are dragged between columns and reordered within one", async () => {
    // Onto a card of another column: it takes that card's place.
    await trascina("Drag sub-task Casseri pilastri P1", () => cartaEl("Tracce impianto piano terra"));
    await d.wait(async () => (await tabellone())["In progress"].includes("Casseri pilastri P1"), 30000, "the card did not move");
    assert.deepEqual((await tabellone())["In progress"], ["Armatura travi T3", "Casseri pilastri P1", "Tracce impianto piano terra"]);
    assert.deepEqual((await tabellone())["To do"], ["Picchettamento", "Scavo di sbancamento", "Magrone di fondazione"]);
    // The screen shows the move before the next drag is aimed at it.
    await d.wait(async () => JSON.stringify(await carteSulloSchermo("To do")) === JSON.stringify(["Picchettamento", "Scavo di sbancamento", "Magrone di fondazione"]), 30000);

    // Within a column: the first onto the third goes last.
    await trascina("Drag sub-task Picchettamento", () => cartaEl("Magrone di fondazione"));
    await d.wait(async () => (await tabellone())["To do"][2] === "Picchettamento", 30000, "the card was not reordered");
    assert.deepEqual((await tabellone())["To do"], ["Scavo di sbancamento", "Magrone di fondazione", "Picchettamento"]);
    await d.wait(async () => JSON.stringify(await carteSulloSchermo("To do")) === JSON.stringify(["Scavo di sbancamento", "Magrone di fondazione", "Picchettamento"]), 8000);

    // Onto the empty area of another column: its end.
    await trascina("Drag sub-task Verifica quadro QG", () => colonnaEl("Done"), { inBasso: true });
    await d.wait(async () => (await tabellone()).Done.includes("Verifica quadro QG"), 30000, "the card did not reach Done");
    assert.deepEqual((await tabellone()).Done, ["Rilievo topografico", "Verifica quadro QG"]);
  });

  test("a column is dragged to a new place", async () => {
    // A drag the pointer sensor did not pick up on a busy page (right after the cards' drops) moves nothing, and the
    // press only selects text: the column is dragged again, as a user would.
    for (let prova = 1; ; prova++) {
      await trascina("Drag column Review", () => colonnaEl("To do"));
      try {
        const attendi = prova === 2 ? d.wait : d.attesaPrimaDiRiprovare;
        await attendi(async () => (await comando("kanban_colonne", { boardId: lavagna }))[0].nome === "Review", 8000, "the column did not move");
        break;
      } catch (e) {
        if (prova === 2) throw e;
        await d.executeScript("window.getSelection()?.removeAllRanges()");
      }
    }
    assert.deepEqual((await comando("kanban_colonne", { boardId: lavagna })).map((c) => c.nome), ["Review", "To do", "In progress", "Done"]);
    // And back with the arrow buttons, once the screen shows the new order and the columns have slid into their
    // places (a click on a column still sliding lands on its neighbour's button).
    const ordineSulloSchermo = () =>
      d.executeScript(
        `const colonne = [...document.querySelectorAll('[aria-label="Board columns"] [data-colonna]')];
         if (colonne.some((c) => c.style.transform !== "" && c.style.transform !== "none")) return null;
         return colonne.map((c) => c.querySelector('button[aria-label^="Drag column "]')?.getAttribute("aria-label").slice(12));`,
      );
    await d.wait(async () => JSON.stringify(await ordineSulloSchermo()) === JSON.stringify(["Review", "To do", "In progress", "Done"]), 8000, "the screen shows the new order");
    // and the board has finished reloading after the drop.
    await d.executeScript(INSTALLA_GANCIO);
    await d.wait(() => d.executeScript(QUIETE, 300), 30000, "the board settles after the drop");
    await clicca("Move Review right");
    await d.wait(async () => (await comando("kanban_colonne", { boardId: lavagna }))[0].nome === "To do", 8000);
  });

  test("a column over its WIP limit warns; letters in the limit field are refused and keep the limit", async () => {
    await clicca("Edit column In progress");
    const dialogo = await x(`//*[@role="dialog"][.//*[normalize-space()="Edit column"]]`);
    const wip = await dialogo.findElement(By.css('input[inputmode="decimal"]'));
    await wip.clear();
    await wip.sendKeys("3");
    await (await dialogo.findElement(By.xpath(`.//button[normalize-space()="Save"]`))).click();
    await attendiNotifica("Column updated");
    const conteggio = await x(`//div[@data-colonna][.//button[@aria-label="Collapse column In progress"]]//span[normalize-space()="3/3"]`);
    assert.equal(await conteggio.getAttribute("data-wip"), null);

    const inCorso = (await comando("kanban_colonne", { boardId: lavagna })).find((c) => c.nome === "In progress").id;
    const picchetti = (await comando("kanban_sottotask_elenco", { boardId: lavagna })).find((k) => k.nome === "Picchettamento").id;
    await comando("kanban_sposta_sottotask", { id: picchetti, colonnaId: inCorso });
    await d.executeScript(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "F5", bubbles: true }))`);
    const oltre = await x(`//span[@data-wip="superato"][normalize-space()="4/3"]`);
    assert.equal(await oltre.getAttribute("title"), "WIP limit exceeded (4/3)");

    // Letters typed into the number field: the reason under the field and in a notice, and the stored limit stays 3.
    await clicca("Edit column In progress");
    const secondo = await x(`//*[@role="dialog"][.//*[normalize-space()="Edit column"]]`);
    const campo = await secondo.findElement(By.css('input[inputmode="decimal"]'));
    await campo.clear();
    await campo.sendKeys("tre");
    await (await secondo.findElement(By.xpath(`.//button[normalize-space()="Save"]`))).click();
    await attendiNotifica('WIP limit (max sub-tasks, empty = none): "tre" is not a number.');
    const motivo = await secondo.findElement(By.id(await campo.getAttribute("aria-describedby")));
    assert.equal(await motivo.getText(), '"tre" is not a number. Write it as 1250,50 or 1.250,50.');
    assert.equal(await campo.getAttribute("aria-invalid"), "true");
    const colonna = (await comando("kanban_colonne", { boardId: lavagna })).find((c) => c.nome === "In progress");
    assert.equal(colonna.wipLimit, 3);
    await fotografa("kanban-wip-non-numero");
    await (await secondo.findElement(By.xpath(`.//button[normalize-space()="Cancel"]`))).click();
  });

  test("notes are added to a card and counted on it", async () => {
    await clicca("Notes on Armatura travi T3 (0)");
    const dialogo = await x(`//*[@role="dialog"][.//*[normalize-space()="Notes — Armatura travi T3"]]`);
    await x(`//*[normalize-space()="No note yet: add one below."]`);
    await scrivi(await dialogo.findElement(By.css('textarea[placeholder="New note…"]')), "Ferri Ø16 consegnati.\nManca il distanziatore.");
    await (await dialogo.findElement(By.xpath(`.//button[normalize-space()="Add note"]`))).click();
    await attendiNotifica("Note added");
    await x(`//*[@role="dialog"]//p[contains(., "Manca il distanziatore.")]`);
    await fotografa("kanban-note");
    await (await dialogo.findElement(By.css('button[aria-label="Close"]'))).click();
    await bottone("Notes on Armatura travi T3 (1)");
    const note = await comando("kanban_note_sottotask", { subtaskId: (await comando("kanban_sottotask_elenco", { boardId: lavagna })).find((k) => k.nome === "Armatura travi T3").id });
    assert.equal(note[0].creatoDaNome !== null, true);

    // Colours from the pickers, and a click on a grip handle that does not move: no drag, nothing sent.
    await clicca("Color of sub-task Armatura travi T3: Orange");
    await d.wait(async () => (await comando("kanban_sottotask_elenco", { boardId: lavagna })).find((k) => k.nome === "Armatura travi T3").colore === "arancione", 8000);
    await clicca("Color of column Review: Purple");
    await d.wait(async () => (await comando("kanban_colonne", { boardId: lavagna })).find((c) => c.nome === "Review").colore === "viola", 8000);
    const prima = JSON.stringify(await tabellone());
    await clicca("Drag sub-task Scavo di sbancamento");
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(JSON.stringify(await tabellone()), prima);

    // The board is renamed through its dialog.
    await clicca("Edit board Cantiere");
    const dialogo2 = await x(`//*[@role="dialog"][.//*[normalize-space()="Edit board"]]`);
    await scrivi(await dialogo2.findElement(By.css("input")), "Cantiere palazzina A");
    await (await dialogo2.findElement(By.xpath(`.//button[normalize-space()="Save"]`))).click();
    await attendiNotifica("Board updated");
    await x(`//section//h2[normalize-space()='Tasks assigned to "Cantiere palazzina A"']`);
    await fotografa("kanban-lavagna");
  });

  test("collapsed columns and compact cards survive closing the screen", async () => {
    await clicca("Collapse column Done");
    await clicca("Compact sub-task Scavo di sbancamento");
    await bottone("Expand column Done");
    const salvate = await d.executeScript(`return [localStorage.getItem("orvana.kanban-colonne-collassate"), localStorage.getItem("orvana.kanban-card-collassate")]`);
    const done = (await comando("kanban_colonne", { boardId: lavagna })).find((c) => c.nome === "Done").id;
    assert.deepEqual(JSON.parse(salvate[0]), [done]);
    assert.equal(JSON.parse(salvate[1]).length, 1);

    await (await d.findElement(By.css('button[aria-label="Close Kanban"]'))).click();
    await d.wait(async () => (await d.findElements(By.css('[data-schermata="kanban"]'))).length === 0, 5000);
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="Kanban" or @aria-label="Kanban"]`))
      .click();
    await bottone("Expand column Done");
    await bottone("Expand sub-task Scavo di sbancamento");
    await fotografa("kanban-collassate");

    // A reload of the whole page (as a restart of the window): the project is opened again, the choices are back.
    await d.executeScript("location.reload()");
    await d.wait(until.elementLocated(By.css("#root > *")), 15000);
    if ((await d.findElements(By.css('[data-schermata="kanban"]'))).length === 0) await apriProgettoEKanban();
    await bottone("Expand column Done");
    await bottone("Expand sub-task Scavo di sbancamento");
    await clicca("Expand column Done");
    await clicca("Expand sub-task Scavo di sbancamento");
  });

  test("the flow panel records periods and shows the engine's warning and Little's law", async () => {
    await clicca("Flow");
    await x(`//*[normalize-space()="No flow period yet: no import provides Kanban data, record periods below."]`);
    const periodi = [
      ["2025-03-03", "2025-03-09", "10", "4", "38"],
      ["2025-03-10", "2025-03-16", "10", "4", "41"],
      ["2025-03-17", "2025-03-23", "10", "5", "47"],
      ["2025-03-24", "2025-03-30", "10", "5", "52"],
    ];
    for (const [inizio, fine, t, c, w] of periodi) {
      const forma = await x(`//section[.//h2[normalize-space()="Record a flow period"]]//form`);
      const date = await forma.findElements(By.css('input[inputmode="numeric"]'));
      await date[0].sendKeys(inizio);
      await date[1].sendKeys(fine);
      const numeri = await forma.findElements(By.css('input[inputmode="decimal"]'));
      await scrivi(numeri[0], t);
      await scrivi(numeri[1], c);
      await scrivi(numeri[2], w);
      await (await forma.findElement(By.xpath(`.//button[normalize-space()="Add period"]`))).click();
      await attendiNotifica("Flow period saved");
      await x(`//td[normalize-space()="${inizio}"]`);
    }
    await x(`//*[@role="status"][normalize-space()="Cycle Time in crescita con throughput stabile ⇒ WIP eccessivo"]`);
    await x(`//td[normalize-space()="40,00"]`);
    await x(`//td[normalize-space()="50,00"]`);
    assert.equal((await comando("flusso_elenco")).length, 4);
    await fotografa("kanban-flusso");
    await clicca("Board");
  });

  test("the data-quality screen reads the same flow periods and stores the engine's flow finding", async () => {
    // The reserve and workbook commands belong to later parts: until they exist the bridge answers them with fixed
    // data, and only when the core reports them unknown. `flusso_elenco` reaches the core.
    await d.executeScript(
      `const risposte = arguments[0];
       const core = window.webkit.messageHandlers.core;
       window.__orvanaCoreConRisposte = core;
       const originale = core.postMessage.bind(core);
       core.postMessage = (m) => originale(m).catch((e) => {
         const testo = e && e.message !== undefined ? e.message : String(e);
         if (Object.hasOwn(risposte, m.cmd) && m.cmd !== "flusso_elenco" && /non trovato/.test(testo)) return JSON.stringify(risposte[m.cmd]);
         throw e;
       });`,
      RISPOSTE_ASSENTI,
    );
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="Data quality" or @aria-label="Data quality"]`))
      .click();
    await d.wait(until.elementLocated(By.css('[data-schermata="qualita-dati"]')), 10000);
    await (await x(`//button[normalize-space()="Recalculate"]`)).click();
    await x(`//tr[@data-problema="FLOW_WIP_EXCESS"]`);
    const flusso = (await comando("elenco_problemi")).find((p) => p.code === "FLOW_WIP_EXCESS");
    assert.equal(flusso.message, "Cycle Time in crescita con throughput stabile ⇒ WIP eccessivo");
    assert.equal(flusso.category, "flusso");
    await fotografa("kanban-qualita-dati-flusso");
    await (await d.findElement(By.css('button[aria-label="Close Data quality"]'))).click();
    await x(`//button[normalize-space()="Board"]`);
  });

  test("a board of 2,000 cards renders and drags smoothly", async () => {
    const grande = await comando("kanban_crea_lavagna", { nome: "Manutenzioni (2.000 card)" });
    await comando("kanban_assegna_lavagna", { uid: uid.finiture, boardId: grande });
    const colonne = [];
    for (const nome of ["Backlog", "Ready", "Doing", "Check", "Done"]) {
      colonne.push(await comando("kanban_crea_colonna", { boardId: grande, nome, isDone: nome === "Done" }));
    }
    const task = sql(`SELECT id FROM task WHERE uid_source = '${uid.finiture}'`);
    sql(
      `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
       INSERT INTO kanban_subtask (project_id, task_id, column_id, name, effort_points, position, created_at, global_uid)
       SELECT (SELECT MIN(id) FROM project), ${task}, CASE i % 5 ${colonne.map((c, j) => `WHEN ${j} THEN ${c}`).join(" ")} END,
              'Intervento ' || (i + 1), (i % 8) * 0.5, i / 5, '2025-03-01T08:00:00Z', lower(hex(randomblob(16))) FROM n`,
    );
    await d.executeScript(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "F5", bubbles: true }))`);
    const pulsante = await x(`//div[@role="toolbar"]//button[normalize-space()="Manutenzioni (2.000 card)"]`);
    // Time to first render: from the click that chooses the board to the frame after every column shows its cards
    // (each column draws the cards in view; the rest are drawn as it scrolls).
    const primoRender = await d.executeAsyncScript(
      `const [b, fine] = [arguments[0], arguments[arguments.length - 1]];
       const t0 = performance.now();
       b.click();
       const guarda = () => {
         const colonne = [...document.querySelectorAll("[data-colonna]")];
         const pronte = colonne.length === 5 && colonne.every((c) => c.querySelector("[data-carta]") !== null) &&
           [...document.querySelectorAll("[data-colonna] span")].some((x) => x.textContent === "400");
         if (pronte) requestAnimationFrame(() => fine(performance.now() - t0));
         else setTimeout(guarda, 5);
       };
       guarda();`,
      pulsante,
    );
    // A drag: for each pointer move, the time from the event to the next frame drawn (what the user feels as lag),
    // against the same measure with the board idle; then the time from the drop to the card shown in its new column.
    const registra = () =>
      d.executeScript(
        `window.__ritardi = [];
         window.__misura = () => { const t = performance.now(); requestAnimationFrame(() => window.__ritardi.push(performance.now() - t)); };
         document.addEventListener("pointermove", window.__misura, true);`,
      );
    const leggi = () =>
      d.executeScript(`document.removeEventListener("pointermove", window.__misura, true); return window.__ritardi;`);
    const riassunto = (v) => {
      const o = [...v].sort((a, b) => a - b);
      return { n: o.length, mediana: o[Math.floor(o.length / 2)] ?? 0, massimo: o.at(-1) ?? 0 };
    };
    const primaDi = await cartaEl("Intervento 3");
    await registra();
    const quieto = await bottone("Compact cards");
    await d.actions({ async: true }).move({ origin: quieto }).move({ x: 40, y: 0, origin: Origin.POINTER, duration: 300 }).perform();
    const aRiposo = riassunto(await leggi());
    await registra();
    await trascina("Drag sub-task Intervento 1", primaDi);
    const t0 = Date.now();
    const trascinando = riassunto(await leggi());
    await d.wait(
      async () =>
        d.executeScript(
          `const li = document.querySelector('[data-carta] button[aria-label="Compact sub-task Intervento 1"]')?.closest("[data-colonna]");
           return li?.getAttribute("data-colonna") === String(arguments[0]);`,
          colonne[2],
        ),
      15000,
      "the card did not move on the big board",
    ).catch(async (e) => {
      await salvaScreenshot(d, "kanban-2000-card-errore");
      throw e;
    });
    const dopoIlRilascio = Date.now() - t0;
    console.log(
      `2,000 cards: first render ${Math.round(primoRender)} ms; pointer move to next frame, idle board: median ${aRiposo.mediana.toFixed(1)} ms, ` +
        `longest ${aRiposo.massimo.toFixed(1)} ms (${aRiposo.n} moves); while dragging a card: median ${trascinando.mediana.toFixed(1)} ms, ` +
        `longest ${trascinando.massimo.toFixed(1)} ms (${trascinando.n} moves); drop to card in place ${dopoIlRilascio} ms`,
    );
    await fotografa("kanban-2000-card");
    // The times are reported above; held to a budget only in the strict mode (ORVANA_BUDGET_STRETTO=1, run by
    // `make bench`): on a loaded machine they swing with the load (before the lists drew only the cards in view, a
    // first render took 18 s and a frame of the drag 0.6 s on the same machine).
    if (process.env.ORVANA_BUDGET_STRETTO === "1") {
      assert.ok(primoRender < 8000, `first render took ${primoRender} ms`);
      assert.ok(trascinando.mediana < 500, `median lag of the drag ${trascinando.mediana} ms`);
    }
  });
});
