// A 50,000-task project with 100 weekly status snapshots in the real window: the task grid, the Gantt and the
// Dashboard timed from the click on the sidebar to their first content, the task grid's EVM columns and tiles timed
// from its first rows (computed from the chosen status date's data alone, never from the whole series), and the grid
// scrolled to its last row a step per frame, with the longest frame reported.
//
//   ORVANA_EXE=<build>/orvana xvfb-run -a -s "-screen 0 1280x800x24" node --test tests/e2e/progetto-grande.test.mjs
// The bulk generator beside the executable builds the project once, in the test's own temporary folder (about 15 s).
// ORVANA_TASK_GRANDI sets another size (10000 for a quicker run); the default account's identifier and password come
// from ORVANA_ADMIN_UID / ORVANA_ADMIN_PASSWORD, as for the application itself.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { apriSessione, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";

const TASK = Number(process.env.ORVANA_TASK_GRANDI ?? 50000);
const SNAPSHOT = 100;
const GENERATORE = join(dirname(ESEGUIBILE), "genera_progetto");
const UID = process.env.ORVANA_ADMIN_UID ?? "admin";
const PASSWORD = process.env.ORVANA_ADMIN_PASSWORD ?? "admin";
/**
 * The times are always reported. They are held to their targets only in the strict mode (ORVANA_BUDGET_STRETTO=1,
 * which `make bench` runs): every screen's first content within a second of the click, the task grid's EVM columns
 * within two seconds of its first rows, a scroll to the end whose median frame stays under 50 ms with no frame over
 * 200 ms, the EVM series' charts and screens within BUDGET_SERIE_MS of the click, and a keystroke on Progress
 * echoed within BUDGET_TASTO_MS. `make test` checks what the screens do and waits for it, whatever the machine's load.
 */
const STRETTO = process.env.ORVANA_BUDGET_STRETTO === "1";
const BUDGET_MS = 1000;
const BUDGET_EVM_MS = 2000;
// The EVM series of every snapshot, drawn as the Dashboard's charts (EVM Monitoring and Forecast draw from the same
// series): 1.5 s from the click at 10,000 tasks, 6 s at 50,000.
const BUDGET_SERIE_MS = TASK <= 10000 ? 1500 : 6000;
// A keystroke in a Progress field is on screen by the next frame; one frame is held to the scroll's median frame.
const BUDGET_TASTO_MS = 50;
const [LIMITE_MEDIANA_MS, LIMITE_FOTOGRAMMA_MS] = [50, 200];

const xp = (x) => By.xpath(x);
const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;

describe(`a ${TASK}-task project with ${SNAPSHOT} status snapshots`, { skip: !existsSync(GENERATORE) && "the bulk generator is not built" }, () => {
  const cartella = mkdtempSync(join(tmpdir(), "orvana-grande-"));
  const progetto = join(cartella, `grande-${TASK}.evmproj`);
  let s;
  let d;

  const trova = (loc, ms = 60000) => d.wait(until.elementLocated(loc), ms);

  /** Types into a React field: the value set through the element's own setter and an input event, then typed. */
  async function scrivi(etichetta, valore) {
    const e = await trova(xp(`//label[span[${testo(etichetta)}]]//input`));
    await d.executeScript(
      `Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(arguments[0], "");
       arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
      e,
    );
    await e.sendKeys(valore);
  }

  /**
   * From a click to the first frame where the condition holds; then, when `completo` is given, to the frame where
   * that holds too; each of `altre` (name → condition) is timed the same way and waited for. Measured in the page: a
   * frame is only reached once the page's thread is free, so a parse or a computation that holds it counts in full.
   */
  const tempoFino = (clic, condizione, completo = "true", altre = {}) =>
    d.executeAsyncScript(
      `const [clic, condizione, completo, altre, fine] = arguments;
       const t0 = performance.now();
       let primo = null;
       const tempi = {};
       if (window.__orvanaTempi) console.log("[tempi] click @ " + t0.toFixed(1) + " ms");
       eval(clic);
       const prova = () => {
         const ora = performance.now() - t0;
         if (primo === null && eval(condizione)) primo = ora;
         for (const [nome, c] of Object.entries(altre)) if (!(nome in tempi) && eval(c)) tempi[nome] = ora;
         const tutte = Object.keys(altre).every((nome) => nome in tempi);
         if (primo !== null && tutte && eval(completo)) return fine({ ...tempi, primo, completo: ora });
         if (ora > 90000) return fine({ primo: primo ?? -1, completo: -1 });
         requestAnimationFrame(prova);
       };
       requestAnimationFrame(prova);`,
      clic,
      condizione,
      completo,
      altre,
    );
  const bottoneBarra = (etichetta) =>
    `[...document.querySelectorAll("nav[aria-label='Navigation sidebar'] button")].find((b) => b.textContent.trim() === ${JSON.stringify(etichetta)} || b.getAttribute("aria-label") === ${JSON.stringify(etichetta)}).click()`;

  /** Waits until the page has had no long task for a while: every screen opened so far has finished its work. */
  const quiete = () =>
    d.executeAsyncScript(
      `const fine = arguments[0];
       let ultimo = performance.now();
       let calmo = 0;
       const passo = () => {
         const ora = performance.now();
         calmo = ora - ultimo < 100 ? calmo + (ora - ultimo) : 0;
         ultimo = ora;
         if (calmo > 1500) fine();
         else setTimeout(passo, 50);
       };
       setTimeout(passo, 50);`,
    );

  before(async () => {
    const t0 = Date.now();
    execFileSync(GENERATORE, [progetto, String(TASK), "1", String(SNAPSHOT)], {
      env: { ...process.env, ORVANA_ADMIN_UID: UID, ORVANA_ADMIN_PASSWORD: PASSWORD },
      stdio: ["ignore", "ignore", "inherit"],
    });
    console.log(`# generated ${TASK} tasks and ${SNAPSHOT} snapshots in ${Date.now() - t0} ms`);
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    // The series of a 50,000-task project takes seconds after the first content: the timed scripts wait for it.
    await d.manage().setTimeouts({ script: 120000 });
    // A layout kept from another run would open other screens at sign-in.
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css("#root > *"));
    // The page's own timings of its costly steps go to the console (standard output with ORVANA_CONSOLE=1).
    await d.executeScript("window.__orvanaTempi = true");
    // Every command the page sends, with its arguments: which monitoring data a screen asks for is part of the test.
    await d.executeScript(
      `const ponte = window.webkit.messageHandlers.core; const invia = ponte.postMessage.bind(ponte);
       window.__comandi = [];
       ponte.postMessage = (m) => { window.__comandi.push(m); return invia(m); };`,
    );
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", progetto);
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo("File")}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo("Open project…")}]]`))).click();
    await trova(xp(`//*[${testo("Sign in to continue.")}]`));
    await scrivi("Identifier", UID);
    await scrivi("Password", PASSWORD);
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
    await quiete();
  });
  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  const GRIGLIA = '[data-griglia="task-evm"]';

  test("the task grid shows its first rows, then its EVM columns and tiles from the status date's figures alone, and scrolls to the last task", async (t) => {
    await d.executeScript("window.__comandi = []");
    const tempi = await tempoFino(
      bottoneBarra("Tasks and resources"),
      `document.querySelector('${GRIGLIA} [data-cella$=":nome"]') !== null`,
      "true",
      {
        // The EVM tiles above the grid: they come with the grid's EVM columns, from the same figures.
        evm: `document.querySelector('[role=tabpanel] div.uppercase.tracking-wider') !== null`,
        // The first rows are a page of the list; then the whole list is there.
        tutte: `Number(document.querySelector('${GRIGLIA}')?.getAttribute("aria-rowcount")) >= ${TASK}`,
      },
    );
    const evmDopoPrime = (tempi.evm ?? -1) - tempi.primo;
    // A long list draws only the columns in view: the grid is scrolled to its BAC column, whose work tasks (they carry
    // budgets) show amounts.
    await d.executeScript(`document.querySelector('${GRIGLIA}').scrollLeft = 1200`);
    await d.wait(
      () => d.executeScript(`return [...document.querySelectorAll('${GRIGLIA} [data-cella$=":bac"]')].some((c) => /\\d\\s€$/.test(c.textContent.trim()))`),
      60000,
      "the BAC column shows the tasks' amounts",
    );
    await d.executeScript(`document.querySelector('${GRIGLIA}').scrollLeft = 0`);
    t.diagnostic(
      `task grid, ${TASK} tasks: first rows ${tempi.primo.toFixed(0)} ms, every row ${tempi.tutte?.toFixed(0)} ms, ` +
        `EVM columns and tiles ${tempi.evm?.toFixed(0)} ms (${evmDopoPrime.toFixed(0)} ms after the first rows)`,
    );
    assert.ok(tempi.primo > 0 && tempi.evm > 0 && tempi.tutte > 0, "the grid, its EVM columns and its tiles appeared");
    // The figures of one status date are read alone (or were read already for the status bar, and are shared): the
    // grid never asks for every snapshot's data.
    const monitoraggio = await d.executeScript(`return window.__comandi.filter((m) => m.cmd === "dati_monitoraggio").map((m) => m.args)`);
    assert.deepEqual(monitoraggio.filter((a) => a.soloData !== true), [], "no request for the whole series");
    // The generator adds the summary tasks of the WBS to the work tasks, and numbers the UIDs in order.
    const righe = Number(await d.findElement(By.css(GRIGLIA)).getAttribute("aria-rowcount"));
    assert.ok(righe >= TASK, `${righe} rows`);
    await quiete();

    // Down to the end in 60 steps, one per frame, as a dragged scroll bar does; each frame's length is kept.
    const scorrimento = await d.executeAsyncScript(
      `const fine = arguments[0];
       const g = document.querySelector('${GRIGLIA}');
       const passi = 60;
       const fotogrammi = [];
       let i = 0;
       let prima = performance.now();
       const inizio = performance.now();
       const passo = () => {
         const ora = performance.now();
         if (i > 0) fotogrammi.push(ora - prima);
         prima = ora;
         // Past 20 s the frames so far are the answer (the script's own limit is 30 s).
         if (i === passi || ora - inizio > 20000) return fine(fotogrammi);
         i++;
         g.scrollTop = ((g.scrollHeight - g.clientHeight) * i) / passi;
         requestAnimationFrame(passo);
       };
       requestAnimationFrame(passo);`,
    );
    console.log(`# scroll frames (ms): ${scorrimento.map((x) => x.toFixed(0)).join(" ")}`);
    // On a loaded machine the steps may stop at the 20 s mark short of the end: the end is then reached in one go.
    await d.executeScript(`const g = document.querySelector('${GRIGLIA}'); g.scrollTop = g.scrollHeight;`);
    await d.wait(
      () =>
        d.executeScript(
          `return [...document.querySelectorAll('${GRIGLIA} [data-cella$=":uid"]')].some((c) => c.textContent.trim() === "${righe}")`,
        ),
      60000,
      "the last task is drawn",
    );
    const ordinati = [...scorrimento].sort((a, b) => a - b);
    const mediana = ordinati[Math.floor(ordinati.length / 2)];
    const peggiore = ordinati.at(-1);
    t.diagnostic(
      `task grid scroll to the end: ${scorrimento.length} of 60 steps, median frame ${mediana.toFixed(1)} ms, longest ${peggiore.toFixed(1)} ms`,
    );
    await salvaScreenshot(d, `grande-task-${TASK}`);
    if (STRETTO) {
      // Each step shows other rows in every drawn row element (some twenty, of the columns in view).
      assert.ok(
        mediana < LIMITE_MEDIANA_MS && peggiore < LIMITE_FOTOGRAMMA_MS,
        `frames of ${mediana.toFixed(1)} / ${peggiore.toFixed(1)} ms`,
      );
      assert.ok(tempi.primo < BUDGET_MS, `first rows after ${tempi.primo.toFixed(0)} ms`);
      assert.ok(evmDopoPrime < BUDGET_EVM_MS, `EVM columns ${evmDopoPrime.toFixed(0)} ms after the first rows`);
    }
  });

  test("the Gantt shows its first bars, then every row", async (t) => {
    await quiete();
    const tempi = await tempoFino(
      bottoneBarra("Gantt"),
      `document.querySelector('[aria-label="Gantt tasks"] [data-uid]') !== null && document.querySelector("[data-barra]") !== null`,
      `Number(document.querySelector('[aria-label="Gantt tasks"]')?.getAttribute("aria-rowcount")) >= ${TASK}`,
    );
    t.diagnostic(`Gantt, ${TASK} tasks: first bars ${tempi.primo.toFixed(0)} ms, every row ${tempi.completo.toFixed(0)} ms`);
    assert.ok(tempi.primo > 0, "the Gantt drew its bars");
    if (STRETTO) assert.ok(tempi.primo < BUDGET_MS, `first bars after ${tempi.primo.toFixed(0)} ms`);
    await quiete();
    await salvaScreenshot(d, `grande-gantt-${TASK}`);
  });

  test("the Dashboard shows its frame and figures, then the EVM series", async (t) => {
    await quiete();
    const tempi = await tempoFino(
      bottoneBarra("Dashboard"),
      `document.querySelector('[data-schermata="dashboard"]') !== null`,
      `document.querySelector('[data-schermata="dashboard"] canvas') !== null`,
    );
    t.diagnostic(`Dashboard, ${TASK} tasks: first content ${tempi.primo.toFixed(0)} ms, EVM charts ${tempi.completo.toFixed(0)} ms`);
    assert.ok(tempi.primo > 0 && tempi.completo > 0, "the dashboard and its charts appeared");
    if (STRETTO) {
      assert.ok(tempi.primo < BUDGET_MS, `first content after ${tempi.primo.toFixed(0)} ms`);
      assert.ok(tempi.completo < BUDGET_SERIE_MS, `EVM charts after ${tempi.completo.toFixed(0)} ms`);
    }
    await quiete();
    await salvaScreenshot(d, `grande-dashboard-${TASK}`);
  });

  // The two screens draw from the series the Dashboard computed: each shows its figures of the whole series.
  for (const [etichetta, id, contenuto] of [
    ["EVM Monitoring", "monitoraggio", `document.querySelector('[data-schermata="monitoraggio"] table td') !== null`],
    ["Forecast", "forecast", `document.querySelector('[data-schermata="forecast"] canvas') !== null`],
  ]) {
    test(`${etichetta} shows the EVM series`, async (t) => {
      await quiete();
      const tempi = await tempoFino(bottoneBarra(etichetta), contenuto);
      t.diagnostic(`${etichetta}, ${TASK} tasks: EVM series on screen ${tempi.primo.toFixed(0)} ms`);
      assert.ok(tempi.primo > 0, `${etichetta} showed its figures`);
      if (STRETTO) assert.ok(tempi.primo < BUDGET_SERIE_MS, `${etichetta} after ${tempi.primo.toFixed(0)} ms`);
      await quiete();
      if (id === "monitoraggio") {
        // One row per WBS node that holds tasks (a node per group of fifty), drawn only while in view; the table is
        // brought into view for the picture.
        const { disegnate, totale } = await d.executeScript(
          `const corpo = [...document.querySelectorAll('[data-schermata="monitoraggio"] section')]
             .find((s) => s.querySelector("h2")?.textContent.startsWith("By WBS node as of")).querySelector("tbody");
           corpo.closest("section").scrollIntoView();
           return { disegnate: corpo.querySelectorAll("tr:not([aria-hidden])").length, totale: Number(corpo.dataset.righe) };`,
        );
        assert.ok(totale >= TASK / 50, `${totale} WBS nodes`);
        assert.ok(disegnate > 0 && disegnate < 100, `${disegnate} WBS rows drawn of ${totale}`);
        t.diagnostic(`${etichetta}: ${disegnate} of ${totale} WBS rows drawn`);
      }
      await salvaScreenshot(d, `grande-${id}-${TASK}`);
    });
  }

  test("Progress shows its first rows, draws only those in view, and echoes a keystroke in the next frame", async (t) => {
    await quiete();
    const PROGRESSO = '[data-schermata="avanzamento"]';
    // The first rows are a page of the list; then the whole list is there.
    const tempi = await tempoFino(bottoneBarra("Progress"), `document.querySelector('${PROGRESSO} tbody tr[data-uid]') !== null`, "true", {
      tutte: `Number(document.querySelector('${PROGRESSO} tbody')?.dataset.righe) >= ${TASK}`,
    });
    const { disegnate, totale } = await d.executeScript(
      `return { disegnate: document.querySelectorAll('${PROGRESSO} tbody tr[data-uid]').length,
                totale: Number(document.querySelector('${PROGRESSO} tbody').dataset.righe) }`,
    );
    assert.ok(totale >= TASK, `${totale} rows in the list`);
    assert.ok(disegnate > 0 && disegnate < 200, `${disegnate} rows drawn of ${totale}`);
    await quiete();
    // A figure typed into the first row's "New %" field the way React hears a keystroke (the element's own setter,
    // then an input event), timed to the first frame that shows the row as changed.
    const eco = await d.executeAsyncScript(
      `const fine = arguments[0];
       const campo = document.querySelector('${PROGRESSO} tbody tr[data-uid] input[aria-label^="New % for"]');
       const riga = campo.closest("tr");
       campo.focus();
       const t0 = performance.now();
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(campo, "42,5");
       campo.dispatchEvent(new Event("input", { bubbles: true }));
       const prova = () => {
         const ora = performance.now() - t0;
         if (campo.value === "42,5" && riga.className.includes("semaforo-giallo")) return fine(ora);
         if (ora > 30000) return fine(-1);
         requestAnimationFrame(prova);
       };
       requestAnimationFrame(prova);`,
    );
    t.diagnostic(
      `Progress, ${TASK} tasks: first rows ${tempi.primo.toFixed(0)} ms, every row ${tempi.tutte?.toFixed(0)} ms (${disegnate} of ${totale} rows drawn), keystroke echoed in ${eco.toFixed(1)} ms`,
    );
    assert.ok(eco >= 0, "the keystroke was echoed");
    await salvaScreenshot(d, `grande-progress-${TASK}`);
    // The last task is reached by scrolling, and its row is drawn then.
    await d.executeScript(`const a = document.querySelector('${PROGRESSO} tbody').closest(".overflow-auto"); a.scrollTop = a.scrollHeight;`);
    await d.wait(
      () => d.executeScript(`return document.querySelector('${PROGRESSO} tbody tr[data-uid]:last-of-type')?.nextElementSibling === null`),
      60000,
      "the last rows drawn",
    );
    if (STRETTO) {
      assert.ok(tempi.primo < BUDGET_MS, `first rows after ${tempi.primo.toFixed(0)} ms`);
      assert.ok(eco < BUDGET_TASTO_MS, `keystroke echoed after ${eco.toFixed(1)} ms`);
    }
  });
});
