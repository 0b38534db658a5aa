// A walk of every screen of the router, of the tabs inside screens and of the dialogs that are screens of their
// own, on a project with realistic data, at 1280×800 and 1920×1080, in the light and the dark theme, with the
// sidebar expanded (its width is taken from the screens), and once more at 1280×800 with the sidebar collapsed. Each view fails
// on a failure notice, a console error or uncaught exception, a page that scrolls sideways, a control or text cut
// off by its container, overlapping controls, or a placeholder text; each one is photographed into
// screenshots/giro/<screen>-<w>x<h>-<theme>.png.
//
// The window is sized through WebDriver; under Xvfb it grows past the screen of scripts/test-e2e.sh (1280×800)
// without a window manager to stop it. Where a window cannot reach the size asked for, the test says so.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key, Origin } from "selenium-webdriver";
import { apriSessione, salvaScreenshot, CARTELLA_SCREENSHOT, ESEGUIBILE, By, until } from "./sessione.mjs";
import { percorsoInvoke } from "./generatore.mjs";
import { costruisciProgetto, giorno } from "./giro-dati.mjs";
import {
  CONTROLLA_SCHERMATA,
  CONTROLLI_DI_RIGA,
  ESITO_CLIC,
  INSTALLA_GANCIO,
  NON_QUIETE,
  PORTA_CONTROLLO_DI_RIGA,
  QUIETE,
  RACCOGLI,
  STATO_PAGINA,
} from "./giro-controlli.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-giro-"));
const PROGETTO = join(cartella, "Residenza Le Querce.evmproj");

// Every screen id of the router, and how a user reaches it: the sidebar (by its label), the maker's mark (Home),
// or a menu of the menu bar.
const SCHERMATE = [
  { id: "home", titolo: "Home", marchio: true },
  { id: "avanzamento", titolo: "Progress" },
  { id: "approvazioni", titolo: "Approvals" },
  { id: "dashboard", titolo: "Dashboard" },
  { id: "wbs", titolo: "WBS" },
  { id: "task-risorse", titolo: "Tasks and resources" },
  { id: "gantt", titolo: "Gantt" },
  { id: "forecast", titolo: "Forecast" },
  { id: "kanban", titolo: "Kanban" },
  { id: "buffer-riserve", titolo: "Buffer and reserves" },
  { id: "monitoraggio", titolo: "EVM Monitoring" },
  { id: "baseline-cr", titolo: "Baseline and change requests" },
  { id: "governance-costi", titolo: "Cost governance" },
  { id: "qualita-dati", titolo: "Data quality" },
  { id: "punch-list", titolo: "Punch List" },
  { id: "open-point", titolo: "Open Points" },
  { id: "daily-report", titolo: "Daily Report" },
  { id: "report", titolo: "Status Report" },
  { id: "master-report", titolo: "Master Report" },
  { id: "documentazione", titolo: "Documents" },
  { id: "perimetri-utenti", titolo: "User scopes" },
  { id: "cronologia-versioni", titolo: "Version history" },
  { id: "sincronizzazione", titolo: "Synchronization" },
  { id: "calendari", titolo: "Working calendars", menu: ["Project", "Working calendars…"] },
  // The manual quotes the application's own texts, the project-less ones among them.
  { id: "guida", titolo: "Guide", menu: ["Help", "Guide"], citaTesti: true },
  { id: "about", titolo: "About", menu: ["Help", "About"] },
];

// The dialogs that are screens of their own: how each opens, from a menu, a button of the frame, or a button of a
// screen opened first.
const DIALOGHI = [
  { id: "diagnostica", menu: ["Help", "Diagnostics…"] },
  { id: "importa-piano", menu: ["File", "Import plan from MS Project export…"] },
  { id: "cambio-password", pulsante: '//button[@aria-label="Change password"]' },
  { id: "storico-avanzamento", schermata: "avanzamento", pulsante: '(//button[normalize-space()="History"])[1]' },
  { id: "nuovo-documento", schermata: "documentazione", pulsante: '//button[normalize-space()="New document"]' },
];

const DIMENSIONI = [
  [1280, 800],
  [1920, 1080],
];
const TEMI = [
  ["light", "light"],
  ["dark", "dark"],
];
// Size, theme and sidebar of each walk. At 1280×800, in both states of the sidebar, the walk also clicks the controls
// of every row with the pointer.
const GIRI = [
  ...DIMENSIONI.flatMap(([w, h]) =>
    TEMI.map(([tema, nome]) => ({ w, h, tema, nomeTema: nome, barra: "expanded", righe: w === 1280 && tema === "light" })),
  ),
  { w: 1280, h: 800, tema: "light", nomeTema: "light", barra: "collapsed", righe: true },
];

// The rows the walk must meet, by screen (and tab): a text each shows, from the project the walk opens. Each of these
// tables has controls on its rows, which the walk clicks.
const RIGHE_ATTESE = {
  "baseline-cr": ["Baseline di avvio"],
  "baseline-cr.change-request": ["Vespaio aerato", "Pavimenti in legno"],
  "buffer-riserve": ["Falda acquifera", "Consulenza geotecnica integrativa"],
  kanban: ["Armatura pilastri fila C"],
  "punch-list": ["Ripresa del copriferro"],
  "open-point": ["Conferma della quota di imposta"],
  // The list writes its day as the report stores it.
  "daily-report": [giorno(-1)],
  documentazione: ["Verbale di sopralluogo n. 3"],
  "cronologia-versioni": ["task #", "documento #"],
};

// Notices a walk may meet that are not failures: none today. A notice is a failure when its text says so.
const AVVISO_DI_ERRORE = /failed|error|errore|non trovato|not found|could not|unable/i;

// Where the walk's time goes, printed as a diagnostic of each combination.
const tempi = { quiete: 0, controlli: 0, screenshot: 0 };
// The screens that never settled, with what kept them busy.
const nonQuiete = [];
const SCHEDA_ATTIVA = `return [...document.querySelectorAll('[role="tab"][aria-selected="true"]')].map((t) => t.innerText.trim()).join(" / ")`;
const cronometra = async (voce, fn) => {
  const t0 = Date.now();
  try {
    return await fn();
  } finally {
    tempi[voce] += Date.now() - t0;
  }
};

describe("every screen at 1280×800 and 1920×1080, light and dark", () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const trova = (loc, ms = 10000) => d.wait(until.elementLocated(loc), ms);
  const lettere = (t) => t.toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-|-$/g, "");

  /**
   * Waits until the screen has nothing left to do (see QUIETE), however long a loaded machine takes to get there. A
   * screen that never settles is checked as it stands, and named in the walk's report with what kept it busy.
   */
  const quiete = (ms = 250) =>
    cronometra("quiete", async () => {
      try {
        await d.wait(() => d.executeScript(QUIETE, ms), 45000);
      } catch {
        nonQuiete.push(JSON.stringify({ scheda: await d.executeScript(SCHEDA_ATTIVA), ...(await d.executeScript(NON_QUIETE)) }));
      }
    });

  const clicca = (el) => d.executeScript("arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' }); arguments[0].click()", el);

  const apriMenu = async ([menu, voce]) => {
    await (await trova(xp(`//nav[@aria-label="Menu bar"]//button[normalize-space()="${menu}"]`))).click();
    await (await trova(xp(`//*[@role="menuitem"][.//span[normalize-space()="${voce}"] or normalize-space()="${voce}"]`))).click();
  };

  /** Opens a dialog, checks and photographs it, closes it with Escape; answers its faults. */
  const visitaDialogo = async (dlg, w, h, tema) => {
    const sch = dlg.schermata && SCHERMATE.find((x) => x.id === dlg.schermata);
    if (sch) await apriSchermata(sch);
    if (dlg.menu) await apriMenu(dlg.menu);
    else await clicca(await trova(xp(dlg.pulsante)));
    await trova(By.css('[role="dialog"], [role="alertdialog"]'));
    await quiete(); // the dialog's opening animation included
    const difetti = await esamina(`dialogo-${dlg.id}`, w, h, tema);
    await d.actions().sendKeys(Key.ESCAPE).perform();
    await d.wait(async () => (await d.findElements(By.css('[role="dialog"], [role="alertdialog"]'))).length === 0, 5000);
    if (sch) await chiudiSchedaAttiva();
    return difetti;
  };

  const apriSchermata = async (sch) => {
    if (sch.marchio) {
      await clicca(await trova(xp(`//nav[@aria-label="Navigation sidebar"]/descendant::button[1]`)));
    } else if (sch.menu) {
      await apriMenu(sch.menu);
    } else {
      await clicca(await trova(xp(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${sch.titolo}" or @aria-label="${sch.titolo}"]`)));
    }
    await trova(xp(`//*[@role="tab"][@aria-selected="true"][normalize-space()="${sch.titolo}"]`));
    await quiete();
  };

  /**
   * Clicks, with the pointer, every control on every row of the visible screen: a row's actions without scrolling
   * anything sideways, any other control brought into view as the page does it. Each press and click must reach the
   * control, and the control must do something (open a dialog, send a command, change the screen). What it did is
   * then undone: a dialog is cancelled, and after a command the project file is put back as it was and the screen
   * opened again, so that the next control meets the same rows. Answers the faults and the rows' texts.
   */
  const cliccaRighe = async (sch, linguetta, nome) => {
    const difetti = [];
    const { righe, controlli } = await d.executeScript(CONTROLLI_DI_RIGA);
    const copia = `${PROGETTO}.prima-dei-clic`;
    copyFileSync(PROGETTO, copia);
    const riapri = async () => {
      await d.executeScript(`document.querySelectorAll('[role="tab"] button[aria-label^="Close "]').forEach((b) => b.click())`);
      await apriSchermata(sch);
      if (linguetta) {
        const el = await trova(xp(`(//*[@role="tabpanel"])[1]//*[@role="tab"][normalize-space()="${linguetta}"]`));
        await el.click();
        await d.wait(async () => (await el.getAttribute("aria-selected")) === "true", 5000);
        await quiete();
      }
    };
    for (const c of controlli) {
      // A notice left by the previous control's click is dismissed, as a user would, before it hides the next one.
      await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
      const punto = await d.executeScript(PORTA_CONTROLLO_DI_RIGA, c.i, c.k, c.nome);
      // A control that changed its own label (a card made compact) is met again in the next walk.
      if (punto.via) continue;
      if (punto.fuori) {
        difetti.push(`${nome}: "${c.nome}": ${punto.fuori}`);
        continue;
      }
      // The pointer rests on the control first: what hovering shows (a tooltip) is not the click's effect. A grid may
      // redraw its rows meanwhile, so the control is found and placed again before the press.
      await d.actions({ async: true }).move({ x: punto.x, y: punto.y, origin: Origin.VIEWPORT }).perform();
      await quiete(); // a tooltip's delay and its opening included
      const qui = await d.executeScript(PORTA_CONTROLLO_DI_RIGA, c.i, c.k, c.nome);
      if (qui.via || qui.fuori) {
        if (qui.fuori) difetti.push(`${nome}: "${c.nome}": ${qui.fuori}`);
        continue;
      }
      const prima = await d.executeScript(STATO_PAGINA);
      // A file dialog the control asks for is answered as cancelled.
      await d.executeScript(
        "Object.assign(window.__giro, { premuto: null, cliccato: null, rispondiNo: true }); window.__orvanaRisposteDialoghi = [null]",
      );
      await d.actions({ async: true }).move({ x: qui.x, y: qui.y, origin: Origin.VIEWPORT }).press().release().perform();
      let esito = { raggiunto: false, effetto: null };
      try {
        await d.wait(async () => {
          esito = await d.executeScript(ESITO_CLIC, { ...prima, coda: 1 });
          return esito.effetto !== null;
        }, 10000);
      } catch {
        /* judged below */
      }
      if (!esito.raggiunto) difetti.push(`${nome}: "${c.nome}": the pointer's click did not reach the control`);
      else if (esito.effetto === null) difetti.push(`${nome}: "${c.nome}": clicked, and nothing happened`);
      await d.executeScript("window.__giro.rispondiNo = false; window.__orvanaRisposteDialoghi = []");
      if ((await d.findElements(By.css('[role="dialog"], [role="alertdialog"]'))).length > 0) {
        await d.actions().sendKeys(Key.ESCAPE).perform();
        await d.wait(async () => (await d.findElements(By.css('[role="dialog"], [role="alertdialog"]'))).length === 0, 5000, `${nome}: "${c.nome}": its dialog closes on Escape`);
      }
      await quiete();
      const dopo = await d.executeScript(STATO_PAGINA);
      if (dopo.inviati > prima.inviati || dopo.scheda !== prima.scheda) {
        copyFileSync(copia, PROGETTO);
        await riapri();
      }
      // A notice of the command's own outcome belongs to the click, not to the screen.
      await d.executeScript(RACCOGLI);
    }
    rmSync(copia, { force: true });
    return { difetti, righe };
  };

  const chiudiSchedaAttiva = () =>
    d.executeScript(`document.querySelector('[role="tab"][aria-selected="true"] button[aria-label^="Close "]')?.click()`);

  /** The tabs inside the visible screen (not the window's own tab bar), by their text. */
  const linguette = () =>
    d.executeScript(
      `const pannello = document.querySelector('[role="tabpanel"]');
       return pannello ? [...pannello.querySelectorAll('[role="tab"]')].map((t) => t.innerText.replace(/\\s+/g, " ").trim()) : [];`,
    );

  /** Checks the screen as it stands and photographs it; answers its faults. */
  const esamina = async (nome, w, h, tema, citaTesti = false) => {
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await new Promise((r) => setTimeout(r, 60));
    const controllo = await cronometra("controlli", () => d.executeScript(CONTROLLA_SCHERMATA));
    const difetti = controllo.filter((x) => !(citaTesti && x.startsWith("placeholder text:")));
    await cronometra("screenshot", () => salvaScreenshot(d, `giro/${nome}-${w}x${h}-${tema}`));
    const { errori, avvisi } = await d.executeScript(RACCOGLI);
    const guasti = avvisi.filter((a) => a.ruolo === "alert" || AVVISO_DI_ERRORE.test(a.testo)).map((a) => `notice: ${a.testo}`);
    return [...difetti, ...errori, ...guasti].map((x) => `${nome}: ${x}`);
  };

  const dimensiona = async (w, h) => {
    await d.manage().window().setRect({ x: 0, y: 0, width: w, height: h });
    // Whatever the window adds around the page is given back, so that the page itself has the size asked for.
    const [iw, ih] = await d.executeScript("return [window.innerWidth, window.innerHeight]");
    if (iw !== w || ih !== h) await d.manage().window().setRect({ x: 0, y: 0, width: 2 * w - iw, height: 2 * h - ih });
    await new Promise((r) => setTimeout(r, 200));
    return d.executeScript("return [window.innerWidth, window.innerHeight]");
  };

  /** Expands or collapses the sidebar through its own button, and waits for its width to follow. */
  const impostaBarra = async (stato) => {
    const voluta = stato === "expanded" ? "Expand sidebar" : "Collapse sidebar";
    const [pulsante] = await d.findElements(By.css(`button[aria-label="${voluta}"]`));
    if (pulsante) await clicca(pulsante);
    await d.wait(
      async () => {
        const larga = await d.executeScript(`return document.querySelector('nav[aria-label="Navigation sidebar"]').getBoundingClientRect().width > 150`);
        return larga === (stato === "expanded");
      },
      5000,
      `the sidebar ${stato}`,
    );
  };

  const impostaTema = async (tema) => {
    const attuale = await d.executeScript(`return document.documentElement.getAttribute("data-theme")`);
    if (attuale !== tema) await clicca(await trova(By.css('button[aria-label="Toggle light/dark theme"]')));
    await d.wait(async () => (await d.executeScript(`return document.documentElement.getAttribute("data-theme")`)) === tema, 3000);
  };

  test("the walk knows every screen of the router", () => {
    // Read from the router's own table, so that a screen added there and forgotten here fails the walk.
    const tabella = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "../../ui/src/cornice/schermate.ts"), "utf8");
    const elenco = tabella.slice(tabella.indexOf("ID_SCHERMATE = ["), tabella.indexOf("] as const"));
    const delRouter = [...elenco.matchAll(/"([a-z-]+)"/g)].map((m) => m[1]);
    assert.deepEqual([...SCHERMATE.map((x) => x.id)].sort(), [...delRouter].sort());
  });

  before(async () => {
    mkdirSync(join(CARTELLA_SCREENSHOT, "giro"), { recursive: true });
    await costruisciProgetto(PROGETTO, percorsoInvoke(ESEGUIBILE), cartella);
    s = await apriSessione();
    d = s.driver;
    await d.executeScript(INSTALLA_GANCIO);
    await dimensiona(1280, 800);
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", PROGETTO);
    await (await trova(xp(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`))).click();
    await (await trova(xp(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`))).click();
    await (await trova(By.css('input[autocomplete="username"]'))).sendKeys("carla");
    await d.findElement(By.css('input[type="password"]')).sendKeys("carla-2026", Key.ENTER);
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
    await quiete();
    // The data-quality register fills when someone runs the checks, as a controller would have by now.
    await apriSchermata(SCHERMATE.find((x) => x.id === "qualita-dati"));
    await clicca(await trova(xp(`//button[normalize-space()="Recalculate"]`)));
    await quiete();
    await chiudiSchedaAttiva();
    const { errori, avvisi } = await d.executeScript(RACCOGLI);
    assert.deepEqual([...errori, ...avvisi.filter((a) => AVVISO_DI_ERRORE.test(a.testo)).map((a) => a.testo)], [], "opening the project and signing in");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  for (const { w, h, tema, nomeTema, barra, righe: conRighe } of GIRI) {
    test(`${w}×${h}, ${nomeTema} theme, sidebar ${barra}`, async (t) => {
      const [iw, ih] = await dimensiona(w, h);
      if (iw !== w || ih !== h) t.diagnostic(`the window is ${iw}×${ih}: the screen does not allow ${w}×${h}`);
      await impostaTema(tema);
      await impostaBarra(barra);
      const nomeGiro = barra === "expanded" ? tema : `${tema}-sidebar-collapsed`;
      const difetti = [];
      const inizio = Date.now();
      for (const k of Object.keys(tempi)) tempi[k] = 0;
      nonQuiete.length = 0;
      const incontrate = {};
      const provaRighe = async (sch, linguetta, nome) => {
        if (!conRighe) return;
        const esito = await cliccaRighe(sch, linguetta, nome);
        difetti.push(...esito.difetti);
        incontrate[nome] = esito.righe;
      };
      for (const sch of SCHERMATE) {
        await apriSchermata(sch);
        difetti.push(...(await esamina(sch.id, w, h, nomeGiro, sch.citaTesti)));
        await provaRighe(sch, null, sch.id);
        const schede = await linguette();
        for (const [i, etichetta] of schede.entries()) {
          if (i === 0) continue; // the first tab is the screen as it opens, checked above
          const el = await trova(xp(`(//*[@role="tabpanel"])[1]//*[@role="tab"][normalize-space()="${etichetta}"]`));
          // Radix tabs switch on the pointer going down, which only a real click gives.
          await d.executeScript("arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })", el);
          await el.click();
          await quiete();
          difetti.push(...(await esamina(`${sch.id}.${lettere(etichetta)}`, w, h, nomeGiro)));
          await provaRighe(sch, etichetta, `${sch.id}.${lettere(etichetta)}`);
        }
        await chiudiSchedaAttiva();
      }
      if (conRighe) {
        for (const [nome, testi] of Object.entries(RIGHE_ATTESE)) {
          for (const t of testi) if (!(incontrate[nome] ?? []).some((r) => r.includes(t))) difetti.push(`${nome}: no row shows "${t}"`);
        }
      }
      for (const dlg of DIALOGHI) difetti.push(...(await visitaDialogo(dlg, w, h, nomeGiro)));
      t.diagnostic(`${Date.now() - inizio} ms: waiting for screens ${tempi.quiete}, checks ${tempi.controlli}, screenshots ${tempi.screenshot}`);
      for (const n of nonQuiete) t.diagnostic(`never settled: ${n}`);
      assert.deepEqual(difetti, []);
    });
  }
});
