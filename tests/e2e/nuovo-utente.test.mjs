// A new user's first hours on a plan exported from MS Project, in the real window and with the driver's pointer:
// budgets typed on the phase nodes (where the plan's summary tasks sit), the dashboard read, an issue of the data
// quality register accepted without a reason, the imported baseline archived and the Gantt's months read. The walk
// runs at 1280×800 with the sidebar expanded and collapsed, and at 1920×1080. Before every click the control must be
// what lies under the pointer's point, and the press and the click must reach it. Screenshots: nuovo-utente-*.png.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key, Origin } from "selenium-webdriver";
import { apriProgettoEAccedi, apriSessione, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";
import { eseguiLotto, percorsoInvoke } from "./generatore.mjs";
import { INSTALLA_GANCIO, QUIETE } from "./giro-controlli.mjs";

const qui = dirname(fileURLToPath(import.meta.url));
// shared/ sits beside the clone; a worktree under wt/ has it one level further up.
const CORPUS = [join(qui, "../../../shared/corpus/mspdi"), join(qui, "../../../../shared/corpus/mspdi")].find((p) => existsSync(p));

const cartella = mkdtempSync(join(tmpdir(), "orvana-nuovo-utente-"));
const PROGETTO = join(cartella, "Sample plan.evmproj");

// The phase nodes of the sample plan: each holds a summary task and no task of its own.
const FASI = [
  ["1", "50000"],
  ["3", "20000"],
];
// The nodes that hold the plan's tasks, in WBS order: none of them has a budget.
const NODI_CON_TASK = [
  ...["1.1", "1.2", "1.3.1", "1.3.2"],
  ...["3.1", "3.2", "3.3", "3.4", "3.5", "3.6", "3.7", "3.8", "3.9", "3.10", "3.11", "3.12", "3.13.1", "3.13.2"],
];

const GIRI = [
  { w: 1280, h: 800, barra: "expanded" },
  { w: 1280, h: 800, barra: "collapsed" },
  { w: 1920, h: 1080, barra: "expanded" },
];

/**
 * Brings the element into view as the page does it for the keyboard's focus, and answers the point at its middle with
 * what lies there when it is not the element itself. The element is kept, so that the next press and click can be
 * matched with it.
 */
const PORTA = `
  const el = arguments[0];
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
  const r = el.getBoundingClientRect();
  const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return { x, y, sopra: "outside the window" };
  const s = document.elementFromPoint(x, y);
  const descrivi = (n) => n.tagName.toLowerCase() + "." + String(n.className).split(" ").slice(0, 4).join(".") + ' "' + (n.innerText || "").replace(/\\s+/g, " ").trim().slice(0, 60) + '"';
  window.__giro.bersaglio = el;
  window.__giro.premuto = null;
  window.__giro.cliccato = null;
  return { x, y, sopra: s === null ? "nothing" : el.contains(s) ? null : descrivi(s) };
`;

/**
 * The notices on screen and every control they lie over: a control the user sees (its part inside every frame that
 * clips it) whose box meets a notice's box.
 */
const NOTIFICHE_SOPRA_CONTROLLI = `
  const CONTROLLO = 'button, input:not([type="hidden"]), select, textarea, a[href], [role="button"], [role="tab"], [role="checkbox"], [role="combobox"], [role="switch"], [role="menuitem"]';
  const notifiche = [...document.querySelectorAll('[role="status"]')].filter((n) => n.querySelector('button[aria-label="Dismiss notification"]'));
  const nome = (el) => el.tagName.toLowerCase() + ' "' + (el.getAttribute("aria-label") || el.innerText || el.value || el.placeholder || "").replace(/\\s+/g, " ").trim().slice(0, 50) + '"';
  const visibile = (el) => {
    if (el.closest('[aria-hidden="true"], [hidden], .sr-only')) return null;
    let r = el.getBoundingClientRect();
    let box = { l: r.left, t: r.top, r: r.right, b: r.bottom };
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      const st = getComputedStyle(p);
      if (st.display === "none" || st.visibility === "hidden" || Number(st.opacity) === 0) return null;
      if (st.overflowX === "visible" && st.overflowY === "visible") continue;
      const q = p.getBoundingClientRect();
      box = { l: Math.max(box.l, q.left), t: Math.max(box.t, q.top), r: Math.min(box.r, q.right), b: Math.min(box.b, q.bottom) };
    }
    box = { l: Math.max(box.l, 0), t: Math.max(box.t, 0), r: Math.min(box.r, innerWidth), b: Math.min(box.b, innerHeight) };
    return box.r - box.l >= 2 && box.b - box.t >= 2 ? box : null;
  };
  const difetti = [];
  for (const n of notifiche) {
    const q = n.getBoundingClientRect();
    for (const el of document.querySelectorAll(CONTROLLO)) {
      if (n.contains(el)) continue;
      const v = visibile(el);
      if (v && v.l < q.right && v.r > q.left && v.t < q.bottom && v.b > q.top) difetti.push('the notice "' + n.innerText.replace(/\\s+/g, " ").trim() + '" covers ' + nome(el));
    }
  }
  return { notifiche: notifiche.map((n) => n.innerText.replace(/\\s+/g, " ").trim()), difetti };
`;

/**
 * Every text of the Gantt's time-line header (month labels, day numbers) that shows only in part: clipped by a box
 * that hides what overflows it. Answers also the texts shown whole.
 */
const MESI_TAGLIATI = `
  const testata = document.querySelector('[data-gantt-mesi]') ?? [...document.querySelectorAll('[role="tabpanel"] .sticky.top-0')].find((e) => /\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b/.test(e.innerText));
  if (!testata) return { mesi: [], tagliati: ["no month band found"] };
  const mesi = [];
  const tagliati = [];
  const cammino = document.createTreeWalker(testata, NodeFilter.SHOW_TEXT);
  for (let t = cammino.nextNode(); t; t = cammino.nextNode()) {
    const testo = t.textContent.trim();
    if (testo === "") continue;
    const intervallo = document.createRange();
    intervallo.selectNodeContents(t);
    const r = intervallo.getBoundingClientRect();
    if (r.width < 1) continue;
    // The part of the text left inside every box around it that hides its overflow (a frame that scrolls only moves
    // the text out of view, which is no cut).
    let box = { l: r.left, t: r.top, r: r.right, b: r.bottom };
    for (let p = t.parentElement; p && p !== document.body; p = p.parentElement) {
      const st = getComputedStyle(p);
      const nasconde = (v) => v === "hidden" || v === "clip";
      if (!nasconde(st.overflowX) && !nasconde(st.overflowY)) continue;
      const q = p.getBoundingClientRect();
      if (nasconde(st.overflowX)) box = { ...box, l: Math.max(box.l, q.left), r: Math.min(box.r, q.right) };
      if (nasconde(st.overflowY)) box = { ...box, t: Math.max(box.t, q.top), b: Math.min(box.b, q.bottom) };
    }
    const largo = box.r - box.l, alto = box.b - box.t;
    if (largo <= 0 || alto <= 0) continue; // not shown at all
    mesi.push(testo);
    if (largo < r.width - 0.5 || alto < r.height - 0.5) tagliati.push('"' + testo + '" shows ' + Math.round(largo) + " of " + Math.round(r.width) + " px");
  }
  return { mesi, tagliati };
`;

describe("a new user on an imported plan, with the pointer", { skip: CORPUS ? false : "shared/corpus not found" }, () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const trova = (loc, ms = 15000) => d.wait(until.elementLocated(typeof loc === "string" ? xp(loc) : loc), ms);
  const quiete = async () => {
    try {
      await d.wait(() => d.executeScript(QUIETE, 300), 30000);
    } catch {
      /* a screen that keeps changing is checked as it stands */
    }
  };

  /** A real click of the pointer at the middle of the element, which must be what lies there. */
  const clicca = async (el, cosa) => {
    const p = await d.executeScript(PORTA, el);
    assert.equal(p.sopra, null, `${cosa}: the pointer's point holds ${p.sopra}`);
    await d.actions({ async: true }).move({ x: p.x, y: p.y, origin: Origin.VIEWPORT }).press().release().perform();
    const preso = await d.executeScript("const g = window.__giro; return !!g.premutoSulBersaglio && (!!g.cliccatoSulBersaglio || !g.bersaglio.isConnected)");
    assert.ok(preso, `${cosa}: the pointer's press and click did not reach it`);
  };
  const cliccaXp = async (x, cosa = x) => clicca(await trova(x), cosa);

  const dimensiona = async (w, h) => {
    await d.manage().window().setRect({ x: 0, y: 0, width: w, height: h });
    const [iw, ih] = await d.executeScript("return [innerWidth, innerHeight]");
    if (iw !== w || ih !== h) await d.manage().window().setRect({ x: 0, y: 0, width: 2 * w - iw, height: 2 * h - ih });
    await d.wait(async () => {
      const [a, b] = await d.executeScript("return [innerWidth, innerHeight]");
      return a === w && b === h;
    }, 5000, `the window at ${w}×${h}`);
  };
  const impostaBarra = async (stato) => {
    const voluta = stato === "expanded" ? "Expand sidebar" : "Collapse sidebar";
    const [pulsante] = await d.findElements(By.css(`button[aria-label="${voluta}"]`));
    if (pulsante) await clicca(pulsante, voluta);
    await d.wait(
      async () =>
        (await d.executeScript(`return document.querySelector('nav[aria-label="Navigation sidebar"]').getBoundingClientRect().width > 150`)) ===
        (stato === "expanded"),
      5000,
      `the sidebar ${stato}`,
    );
  };
  const chiudiSchede = () => d.executeScript(`document.querySelectorAll('[role="tab"] button[aria-label^="Close "]').forEach((b) => b.click())`);
  const chiudiNotifiche = async () => {
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await d.wait(async () => (await d.findElements(By.css('button[aria-label="Dismiss notification"]'))).length === 0, 5000);
  };
  const apri = async (titolo, schermata) => {
    await chiudiSchede();
    await chiudiNotifiche();
    await cliccaXp(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${titolo}" or @aria-label="${titolo}"]`, `the sidebar's ${titolo}`);
    await trova(`//*[@role="tab"][@aria-selected="true"][normalize-space()="${titolo}"]`);
    if (schermata) await trova(`//*[@data-schermata="${schermata}"]`);
    await quiete();
  };
  /** Waits for the notice with the title and answers the controls it lies over. */
  const coperturaNotifica = async (titolo) => {
    let esito = { notifiche: [], difetti: [] };
    await d.wait(async () => {
      esito = await d.executeScript(NOTIFICHE_SOPRA_CONTROLLI);
      return esito.notifiche.some((n) => n.includes(titolo));
    }, 15000, `the notice "${titolo}"`);
    // The notice has found its place once the page is at rest.
    await quiete();
    return (await d.executeScript(NOTIFICHE_SOPRA_CONTROLLI)).difetti;
  };
  const fotografa = (nome, { w, h, barra }) => salvaScreenshot(d, `nuovo-utente-${nome}-${w}x${h}-${barra}`);

  before(async () => {
    const invoke = percorsoInvoke(ESEGUIBILE);
    const piano = join(CORPUS, "legacy_sample1.xml");
    const carla = { uid: "carla", nome: "Carla Rinaldi", password: "carla-2026", ruoli: ["amministratore", "coordinatore_piano", "supervisore"] };
    const risposte = await eseguiLotto(invoke, [
      { cmd: "commit_plan_import", args: { origine: piano, destinazione: PROGETTO, nome: "Sample plan", opzioni: { statusDate: "2003-01-31" } } },
      { cmd: "crea_utente", args: { percorso: PROGETTO, attoreId: 1, ...carla } },
    ]);
    for (const r of risposte) assert.ok(!("errore" in r), r.errore);
    s = await apriSessione();
    d = s.driver;
    await dimensiona(1280, 800);
    // A layout kept from another test may have the sidebar collapsed or tabs open.
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css("#root > *"));
    await d.executeScript(INSTALLA_GANCIO);
    await apriProgettoEAccedi(d, PROGETTO, "carla", "carla-2026");
    await quiete();
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("budgets typed on the phase nodes are saved, and no notice lies over the table's controls", async () => {
    const giro = GIRI[0];
    await apri("WBS");
    const difetti = [];
    for (const [codice, importo] of FASI) {
      const campo = await trova(`//input[@aria-label="Budget for node ${codice}"]`);
      await clicca(campo, `the budget field of ${codice}`);
      await d.actions().keyDown(Key.CONTROL).sendKeys("a").keyUp(Key.CONTROL).sendKeys(importo).perform();
      const salva = await trova(`//input[@aria-label="Budget for node ${codice}"]/following-sibling::button[normalize-space()="Save"]`);
      await d.wait(async () => await salva.isEnabled(), 5000, `Save of ${codice} enabled`);
      await clicca(salva, `Save of ${codice}`);
      difetti.push(...(await coperturaNotifica(`Budget for ${codice} saved`)));
      await fotografa(`wbs-notifica-${codice}`, giro);
      await chiudiNotifiche();
    }
    assert.deepEqual(difetti, []);
  });

  for (const giro of GIRI) {
    const nome = `${giro.w}×${giro.h}, sidebar ${giro.barra}`;

    test(`${nome}: the Dashboard says why BAC is 0 € and its button leads to the nodes without budget`, async () => {
      await dimensiona(giro.w, giro.h);
      await impostaBarra(giro.barra);
      await apri("Dashboard", "dashboard");
      const nota = await trova(`//*[@data-schermata="dashboard"]//*[@role="note"]`);
      const testo = (await nota.getText()).replace(/\s+/g, " ");
      await fotografa("dashboard", giro);
      assert.doesNotMatch(testo, /no WBS node has a budget/, "budgets were entered");
      assert.match(testo, /BAC is 0 €/);
      assert.match(testo, /only on nodes that hold no task of their own: 1, 3\b/);
      assert.match(testo, /18 WBS nodes hold tasks and have no budget: 1\.1, 1\.2, 1\.3\.1/);
      const schermo = (await (await trova(`//*[@data-schermata="dashboard"]`)).getText()).replace(/\s+/g, " ");
      assert.doesNotMatch(schermo, /no WBS budget yet/, "the BAC card says there is no budget");
      await clicca(await trova(`//*[@data-schermata="dashboard"]//*[@role="note"]//button`), "the note's button");
      await trova(`//*[@role="tab"][@aria-selected="true"][normalize-space()="WBS"]`);
      // The first node that holds tasks without a budget has its budget field in view and in focus, and every such
      // node's row is shown and marked.
      await d.wait(
        async () => (await d.executeScript("return document.activeElement?.getAttribute('aria-label')")) === `Budget for node ${NODI_CON_TASK[0]}`,
        10000,
        "the first node without budget in focus",
      );
      await quiete();
      const p = await d.executeScript(PORTA.replace("el.scrollIntoView", "void el.scrollIntoView"), await d.executeScript("return document.activeElement"));
      assert.equal(p.sopra, null, `the focused budget field is in view: its point holds ${p.sopra}`);
      const marcati = await d.executeScript(
        `return [...document.querySelectorAll('input[aria-label^="Budget for node "][data-senza-budget]')].map((e) => e.getAttribute("aria-label").slice(16))`,
      );
      assert.deepEqual(marcati, NODI_CON_TASK);
      await fotografa("wbs-nodi-senza-budget", giro);
    });

    test(`${nome}: accepting an issue without a reason shows a notice that covers no control`, async () => {
      await dimensiona(giro.w, giro.h);
      await impostaBarra(giro.barra);
      await apri("Data quality", "qualita-dati");
      if ((await d.findElements(By.css('[data-schermata="qualita-dati"] tbody tr'))).length === 0) {
        await cliccaXp(`//*[@data-schermata="qualita-dati"]//button[normalize-space()="Recalculate"]`, "Recalculate");
        await trova(By.css('[data-schermata="qualita-dati"] tbody tr input[aria-label^="Reason to accept issue"]'), 20000);
        await quiete();
        await chiudiNotifiche();
      }
      // The last row whose Accept button shows whole in the table's frame and in the window, as the screen opens.
      const ultimo = await d.executeScript(`
        const righe = [...document.querySelectorAll('[data-schermata="qualita-dati"] tbody tr')];
        const dentro = (el) => {
          const r = el.getBoundingClientRect();
          for (let p = el.parentElement; p; p = p.parentElement) {
            const st = getComputedStyle(p);
            if (st.overflowY === "visible" && st.overflowX === "visible") continue;
            const q = p.getBoundingClientRect();
            if (r.top < q.top || r.bottom > q.bottom) return false;
          }
          return r.top >= 0 && r.bottom <= innerHeight;
        };
        const viste = righe.filter((r) => { const b = [...r.querySelectorAll("button")].find((x) => x.innerText.trim() === "Accept"); return b && dentro(b); });
        return viste.length > 0 ? viste[viste.length - 1].querySelector('input[aria-label^="Reason to accept issue"]').getAttribute("aria-label") : null;
      `);
      assert.ok(ultimo, "an open issue shows its Accept button");
      const motivo = await trova(`//input[@aria-label="${ultimo}"]`);
      const accetta = await trova(`//input[@aria-label="${ultimo}"]/following-sibling::button[normalize-space()="Accept"]`);
      await clicca(accetta, "Accept");
      const difetti = await coperturaNotifica("Specify a reason to accept this issue");
      await fotografa("qualita-dati-notifica", giro);
      assert.deepEqual(difetti, []);
      // While the notice shows, the row's own reason field takes the pointer.
      await clicca(motivo, "the row's Reason field");
      await chiudiNotifiche();
    });

    test(`${nome}: every month of the Gantt shows its label whole at every zoom`, async () => {
      await dimensiona(giro.w, giro.h);
      await impostaBarra(giro.barra);
      await apri("Gantt");
      const difetti = [];
      for (const zoom of ["Day", "Week", "Month", "Quarter"]) {
        await cliccaXp(`//*[@role="group"][@aria-label="Zoom"]//button[normalize-space()="${zoom}"]`, `zoom ${zoom}`);
        await d.wait(async () => (await (await trova(`//*[@role="group"][@aria-label="Zoom"]//button[normalize-space()="${zoom}"]`)).getAttribute("aria-pressed")) === "true", 5000);
        await quiete();
        const { mesi, tagliati } = await d.executeScript(MESI_TAGLIATI);
        if (zoom === "Day") assert.ok(mesi.some((m) => m.startsWith("J")), `a month shows at zoom Day: ${JSON.stringify(mesi)}`);
        difetti.push(...tagliati.map((t) => `zoom ${zoom}: ${t}`));
        await fotografa(`gantt-${zoom.toLowerCase()}`, giro);
      }
      await cliccaXp(`//*[@role="group"][@aria-label="Zoom"]//button[normalize-space()="Day"]`, "zoom Day");
      assert.deepEqual(difetti, []);
    });
  }

  test("once the imported baseline is archived, neither the context bar nor the Status Report names it", async () => {
    const giro = GIRI[0];
    await dimensiona(giro.w, giro.h);
    await impostaBarra(giro.barra);
    const valoreBaseline = () =>
      d.executeScript(
        `const t = [...document.querySelectorAll("button")].find((b) => b.firstElementChild?.textContent === "Baseline");
         return t ? t.children[1].textContent : null;`,
      );
    assert.equal(await valoreBaseline(), "Startup", "the imported baseline is the one in effect");
    await apri("Baseline and change requests", "baseline-cr");
    const riga = `//*[@data-schermata="baseline-cr"]//*[@role="row"][.//*[@role="gridcell"][normalize-space()="Startup"]]`;
    await cliccaXp(`${riga}//button[normalize-space()="Archive"]`, "Archive of the baseline Startup");
    assert.deepEqual(await coperturaNotifica("Baseline archived"), []);
    await d.wait(async () => (await d.findElements(xp(riga))).length === 0, 10000, "the archived baseline leaves the list");
    await quiete();
    await d.wait(async () => (await valoreBaseline()) !== "Startup", 10000, "the context bar no longer names the archived baseline").catch(() => {});
    const valore = await valoreBaseline();
    await fotografa("baseline-archiviata", giro);
    assert.notEqual(valore, "Startup", "the context bar still names the archived baseline");
    await apri("Status Report");
    const report = await d.wait(
      async () => d.executeScript(`const f = document.querySelector('[role="tabpanel"] iframe'); return f?.contentDocument?.body?.innerText || null;`),
      20000,
      "the status report",
    );
    await fotografa("status-report", giro);
    assert.doesNotMatch(report.replace(/\s+/g, " "), /Baseline Startup/);
    assert.match(report.replace(/\s+/g, " "), /Baseline —/);
  });
});
