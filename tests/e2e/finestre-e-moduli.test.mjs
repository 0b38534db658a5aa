// What a new user meets in the real window: a detached tab opens on the project the main window has open and asks
// for its own sign-in; refused forms say why; at 1280×800 the Approvals, WBS and Gantt screens keep every action and
// figure within reach, their wide tables scrolling inside their own frame.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot, scriviCampo, By, until } from "./sessione.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-finestre-"));
const PROGETTO = join(cartella, "Ponte & nord #2.evmproj");

describe("detached windows, refused forms and screens at 1280×800", () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
  const trova = (loc, ms = 10000) => d.wait(until.elementLocated(loc), ms);
  const testi = (css) => d.executeScript("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim())", css);
  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const accedi = async () => {
    const id = await trova(By.css('input[autocomplete="username"]'));
    await id.sendKeys("admin");
    await d.findElement(By.css('input[type="password"]')).sendKeys("admin", Key.ENTER);
  };
  const apri = async (etichetta) => {
    await (await trova(xp(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`))).click();
  };
  /** Whether the element lies wholly inside the window and inside every scrolling frame around it. */
  const inVista = (el) =>
    d.executeScript(
      `const el = arguments[0]; const r = el.getBoundingClientRect();
       if (r.right > window.innerWidth + 0.5 || r.bottom > window.innerHeight + 0.5 || r.left < -0.5) return false;
       for (let p = el.parentElement; p; p = p.parentElement) {
         const st = getComputedStyle(p);
         if (st.overflowX === "visible" && st.overflowY === "visible") continue;
         const q = p.getBoundingClientRect();
         if (r.right > q.right + 0.5 || r.left < q.left - 0.5) return false;
       }
       return true;`,
      el,
    );
  const paginaSenzaScorrimento = () => d.executeScript("return document.documentElement.scrollWidth <= window.innerWidth");

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: PROGETTO, nome: "Ponte nord" });
    for (const [codice, nome] of [["1", "Opere civili"], ["1.1", "Scavi e fondazioni in alveo"], ["2", "Impianti"]]) await comando("crea_wbs", { codice, nome });
    const oggi = new Date().toISOString().slice(0, 10);
    const t1 = await comando("crea_task", { input: { nome: "Fondazioni delle pile in alveo", codiceWbs: "1.1", inizio: oggi, fine: oggi } });
    const t2 = await comando("crea_task", { input: { nome: "Impianto elettrico di cantiere", codiceWbs: "2", inizio: oggi, fine: oggi } });
    await comando("imposta_budget_wbs", { codice: "1.1", budget: 1234567.89 });
    await comando("registra_avanzamento", { uid: t1.uid, pct: 40, ac: 390000, inizio: oggi, nota: "Getto" });
    await comando("registra_avanzamento", { uid: t2.uid, pct: 5, ac: null, nota: "" });
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", PROGETTO);
    await (await trova(xp(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`))).click();
    await (await trova(xp(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`))).click();
    await trova(By.css('input[autocomplete="username"]'));
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("signing in with empty fields says what is missing", async () => {
    await (await trova(xp(`//button[${testo("Sign in")}]`))).click();
    const avviso = await trova(By.css('[role="alert"]'));
    assert.equal((await avviso.getText()).trim(), "Enter your identifier and password to sign in.");
    await salvaScreenshot(d, "accesso-campi-vuoti");
    await accedi();
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  });

  test("the Approvals Reject button is within reach at 1280×800", async () => {
    await apri("Approvals");
    const rifiuta = await trova(xp(`//button[${testo("Reject")}]`));
    await d.executeScript("arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })", rifiuta);
    assert.ok(await inVista(rifiuta), "Reject in view once its frame scrolls to it");
    assert.ok(await paginaSenzaScorrimento());
    await salvaScreenshot(d, "finestre-approvazioni-1280");
  });

  test("no Approvals column sits under another, at 1280×800 and the window's other usual sizes", async () => {
    await apri("Approvals");
    await trova(xp(`//*[@data-schermata="approvazioni"]//td[${testo("Fondazioni delle pile in alveo")}]`));
    // Each column's rectangle as drawn (sticky cells where they stick), cut to what its frame shows, with the frame
    // scrolled back to its start as the screen opens: the header and the first row, which holds the widest cells.
    const colonne = () =>
      d.executeScript(
        `const tabella = document.querySelector('[data-schermata="approvazioni"] table');
         const cornice = tabella.parentElement;
         cornice.scrollLeft = 0;
         const c = cornice.getBoundingClientRect();
         const sinistra = c.left + cornice.clientLeft;
         const destra = sinistra + cornice.clientWidth;
         const nomi = [...tabella.tHead.rows[0].cells].map((x) => x.textContent.trim());
         return [tabella.tHead.rows[0], tabella.tBodies[0].rows[0]].map((riga) =>
           [...riga.cells].map((x, i) => {
             const r = x.getBoundingClientRect();
             return { nome: nomi[i], da: Math.max(r.left, sinistra), a: Math.min(r.right, destra), intera: r.left >= sinistra - 0.5 && r.right <= destra + 0.5 };
           }));`,
      );
    const sotto = (righe) =>
      righe.flatMap((celle) =>
        celle.flatMap((a, i) => celle.slice(i + 1).filter((b) => Math.min(a.a, b.a) - Math.max(a.da, b.da) > 0.5).map((b) => `${a.nome} / ${b.nome}`)),
      );
    const disegnata = () => d.executeAsyncScript("const fine = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => fine()));");
    try {
      for (const [width, height] of [[1280, 800], [1100, 720], [1024, 768], [800, 600]]) {
        await d.manage().window().setRect({ width, height });
        await disegnata();
        const righe = await colonne();
        assert.deepEqual(sotto(righe), [], `${width}×${height}: columns under others`);
        assert.ok(await paginaSenzaScorrimento(), `${width}×${height}: the page itself scrolls sideways`);
        // Where the window is wide enough, the whole queue is in view at once: figures and decision alike.
        if (width === 1280) {
          assert.deepEqual(righe.flat().filter((x) => !x.intera).map((x) => x.nome), [], "columns out of view at 1280×800");
          await salvaScreenshot(d, "approvazioni-1280x800");
        }
        if (width === 800) await salvaScreenshot(d, "approvazioni-800x600");
      }
    } finally {
      await d.manage().window().setRect({ width: 1280, height: 800 });
    }
  });

  test("the WBS table keeps code and name in view and shows EAC and VAC in its own frame", async () => {
    await apri("WBS");
    // The layout is judged once the figures are in: the totals row comes with them, and columns widen as they fill.
    await trova(xp(`//tfoot//td[${testo("Total")}]`), 30000);
    const budget = await trova(By.css('input[aria-label="Budget for node 1.1"]'));
    assert.ok(await inVista(budget), "the budget editor is in view");
    const w = await d.executeScript("const e = arguments[0]; return [e.scrollWidth, e.clientWidth]", budget);
    assert.ok(w[0] <= w[1] + 1, `the amount fits its field: ${w}`);
    const vac = await trova(xp(`//th[${testo("VAC")}]`));
    await d.executeScript("arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })", vac);
    assert.ok(await inVista(vac), "VAC reachable");
    const nome = await trova(xp(`//td[${testo("Scavi e fondazioni in alveo")}]`));
    assert.ok(await inVista(nome), "the name stays in view while the table is scrolled sideways");
    assert.ok(await paginaSenzaScorrimento());
    await salvaScreenshot(d, "finestre-wbs-1280");
  });

  test("the Gantt table shows WBS, name, start and finish", async () => {
    await d.executeScript("localStorage.removeItem('orvana.gantt-colonne')");
    await apri("Gantt");
    for (const c of ["Start", "Finish"]) {
      const h = await trova(xp(`//*[@role="columnheader"][${testo(c)}]`));
      assert.ok(await inVista(h), `${c} in view`);
    }
    await salvaScreenshot(d, "finestre-gantt-1280");
  });

  test("New task with 31/02/2026 says why it is refused", async () => {
    await apri("Tasks and resources");
    const campo = (etichetta) => xp(`//form[.//button[${testo("New task")}]]//label[span[${testo(etichetta)}]]//input`);
    await (await trova(campo("Name"))).sendKeys("Collaudo");
    await (await trova(campo("Start"))).sendKeys("31/02/2026");
    const crea = await trova(xp(`//button[${testo("New task")}]`));
    // The form's panel scrolls into view as the dates are typed: click once nothing moves over the button any more.
    await d.wait(
      () =>
        d.executeScript(
          `const r = arguments[0].getBoundingClientRect();
           const e = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
           return e !== null && arguments[0].contains(e);`,
          crea,
        ),
      5000,
    );
    await crea.click();
    await d.wait(async () => (await testi('[role="status"]')).some((t) => t.includes("Task not created") && t.includes("Start: Unrecognised date")), 5000);
    await salvaScreenshot(d, "finestre-nuovo-task-data");
  });

  test("a detached Dashboard opens on the same project, after its own sign-in", async () => {
    await apri("Dashboard");
    const principale = await d.getWindowHandle();
    const scheda = await trova(xp(`//*[@role='tab'][${testo("Dashboard")}]`));
    await d.actions().move({ origin: scheda }).perform();
    await (await trova(By.css('button[aria-label="Detach Dashboard into a window"]'))).click();
    await d.wait(async () => (await d.getAllWindowHandles()).length === 2, 10000);
    const altra = (await d.getAllWindowHandles()).find((h) => h !== principale);
    await d.switchTo().window(altra);
    await trova(By.css("#root > *"));
    const query = await d.executeScript("return Object.fromEntries(new URLSearchParams(location.search))");
    assert.deepEqual(query, { screen: "dashboard", titolo: "Dashboard", progetto: PROGETTO });
    await trova(xp(`//h1[${testo("Ponte nord")}]`));
    await salvaScreenshot(d, "finestra-staccata-accesso");
    await accedi();
    await trova(By.css("main > *"));
    await d.wait(async () => !(await d.executeScript("return document.body.innerText")).includes("Open or create a project"), 5000);
    await salvaScreenshot(d, "finestra-staccata-dashboard");
    await d.switchTo().window(principale);
  });

  test("a budget saved in the main window shows in the detached Dashboard without a refresh", async () => {
    const principale = await d.getWindowHandle();
    const altra = (await d.getAllWindowHandles()).find((h) => h !== principale);
    assert.ok(altra, "the detached Dashboard is still open");
    // The BAC card's value, read from the page: the figure under its label.
    const bac = () =>
      d.executeScript(
        `const l = [...document.querySelectorAll('[data-schermata="dashboard"] div.uppercase')].find((e) => e.textContent.trim() === "BAC");
         return l?.nextElementSibling?.textContent.replace(/[\\s\\u00a0\\u202f]+/g, " ").trim() ?? null;`,
      );
    await d.switchTo().window(altra);
    await trova(By.css('[data-schermata="dashboard"]'), 60000);
    try {
      await d.wait(async () => (await bac()) === "1.234.568 €", 60000, "the detached Dashboard's BAC before the edit");
    } finally {
      await salvaScreenshot(d, "finestra-staccata-prima-della-modifica");
    }

    await d.switchTo().window(principale);
    await apri("WBS");
    const campo = '//input[@aria-label="Budget for node 1.1"]';
    await trova(xp(`//tfoot//td[${testo("Total")}]`), 30000);
    await scriviCampo(d, campo, "1300000");
    await cliccaXpath(d, `${campo}/following-sibling::button[normalize-space()="Save"]`);
    await trova(xp(`//*[normalize-space()="Budget for 1.1 saved"]`));

    await d.switchTo().window(altra);
    await d.wait(async () => (await bac()) === "1.300.000 €", 60000, "the detached Dashboard follows the edit");
    await salvaScreenshot(d, "finestra-staccata-dopo-modifica");
    await d.close();
    await d.switchTo().window(principale);
  });
});
