// Screens that stay true after every edit and agree with each other, on a project with realistic data, in the real
// window: a budget saved on the WBS screen shows in its figures at once; the status bar counts the same open issues
// as the Data quality screen (the Dashboard's anomalies among them) and follows a change without Recalculate; a
// daily report's saved note shows in its list; timestamps and the report's charts speak the one date-time and number
// format of every screen; the status report's reserves are the Buffer and reserves screen's; and a plan whose costs
// came with its import explains its BAC of 0 €, while the Baselines screen tells an administrator where the plan
// coordinator role is given. Nothing here is timed: every check waits for what the screen must come to show.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriProgettoEAccedi, apriSessione, invocaDallaPagina, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";
import { eseguiLotto, percorsoInvoke } from "./generatore.mjs";
import { costruisciProgetto } from "./giro-dati.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-coerenza-"));
const PROGETTO = join(cartella, "Residenza Le Querce.evmproj");
const IMPORTATO = join(cartella, "Piano importato.evmproj");
const INVOKE = percorsoInvoke(ESEGUIBILE);
const ADMIN = process.env.ORVANA_ADMIN_UID ?? "admin";
const ADMIN_PASSWORD = process.env.ORVANA_ADMIN_PASSWORD ?? "admin";
const ATTESA = 60000;

/** The figure in an it-IT text: "974.500 €" → 974500, "-1.234,5" → -1234.5. */
const cifra = (t) => Number(t.replace(/[^\d,-]/g, "").replace(",", "."));

describe("screens that stay true after every edit and agree with each other", () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
  const trova = (loc, ms = ATTESA) => d.wait(until.elementLocated(typeof loc === "string" ? xp(loc) : loc), ms);
  const leggi = async (x) => (await (await trova(x)).getText()).replace(/\s+/g, " ").trim();
  /** Waits until `fn` answers a value that passes `ok`; answers it. */
  const attendi = async (fn, ok, messaggio) => {
    let ultimo;
    try {
      await d.wait(async () => ok((ultimo = await fn())), ATTESA);
    } catch {
      assert.fail(`${messaggio} (last seen: ${JSON.stringify(ultimo)})`);
    }
    return ultimo;
  };
  const pannello = `(//*[@role="tabpanel"])[1]`;
  const riquadro = (etichetta) => `${pannello}//div[contains(@class,"uppercase")][${testo(etichetta)}]/following-sibling::div[1]`;
  const statoBarra = () =>
    d.executeScript(`const f = document.querySelector("footer"); return f ? f.innerText.replace(/\\s+/g, " ").trim() : "";`);
  const conteggioBarra = () => d.executeScript(`const b = document.querySelector("footer [data-anomalie]"); return b ? Number(b.dataset.anomalie) : null;`);
  const chiudiNotifiche = () => d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
  const apri = async (etichetta) => {
    await chiudiNotifiche();
    await (await trova(`//nav[@aria-label="Navigation sidebar"]//button[${testo(etichetta)} or @aria-label="${etichetta}"]`)).click();
    await trova(`//*[@role="tab"][@aria-selected="true"][${testo(etichetta)}]`);
  };
  const chiudiSchede = () => d.executeScript(`document.querySelectorAll('[role="tab"] button[aria-label^="Close "]').forEach((b) => b.click())`);
  const scheda = async (nome) => {
    const t = await trova(`${pannello}//*[@role="tab"][${testo(nome)}]`);
    await t.click();
    await d.wait(async () => (await t.getAttribute("aria-selected")) === "true", ATTESA);
  };
  const clicca = async (x) => {
    await chiudiNotifiche();
    const el = await trova(x);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center', inline: 'nearest' })", el);
    await el.click();
  };
  const scrivi = async (x, valore) => {
    const el = await trova(x);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center', inline: 'nearest' })", el);
    await el.click();
    await el.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    if (valore !== "") await el.sendKeys(valore);
  };
  const comando = async (percorso, nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const apriProgetto = (percorso, utente, password) => apriProgettoEAccedi(d, percorso, utente, password);
  /** The text of the status report shown in the preview, once the report is built. */
  const reportMostrato = async () => {
    await apri("Status Report");
    const frame = await trova(`//iframe[@title="Report preview"]`);
    return attendi(
      () => d.executeScript("const f = arguments[0]; return f.contentDocument?.body?.innerText ?? '';", frame),
      (t) => t.includes("Report hash"),
      "the status report is built",
    );
  };

  before(async () => {
    const { uid } = await costruisciProgetto(PROGETTO, INVOKE, cartella);
    // A task without planned dates: the Dashboard's quick check lists it among its anomalies.
    const r = await eseguiLotto(INVOKE, [{ cmd: "crea_task", args: { percorso: PROGETTO, input: { nome: "Allacciamento fognario", codiceWbs: "4" } } }]);
    assert.ok("ok" in r[0], JSON.stringify(r[0]));
    assert.ok(uid.picchetto);
    // A plan whose costs came with its import: a locked baseline with money, no WBS budget (as an import leaves it).
    execFileSync(join(dirname(ESEGUIBILE), "genera_progetto"), [IMPORTATO, "200", "4", "8"], {
      env: { ...process.env, ORVANA_ADMIN_UID: ADMIN, ORVANA_ADMIN_PASSWORD: ADMIN_PASSWORD },
      stdio: ["ignore", "ignore", "inherit"],
    });
    execFileSync("sqlite3", ["-cmd", ".timeout 30000", IMPORTATO, "UPDATE wbs SET bac = NULL;"]);
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("with no project open the status bar shows nothing of a project", async () => {
    await trova(By.css("footer"));
    const barra = await statoBarra();
    const conteggio = await conteggioBarra();
    await salvaScreenshot(d, "coerenza-barra-senza-progetto");
    // The tests after this one work in the project, whatever this one finds.
    await apriProgetto(PROGETTO, "carla", "carla-2026");
    assert.equal(barra, "No project open");
    assert.equal(conteggio, null);
  });

  test("the status bar counts the register's open issues, the Dashboard's anomalies among them, with no Recalculate pressed", async () => {
    await apri("Dashboard");
    const anomalie = await attendi(
      () => d.executeScript(`return [...document.querySelectorAll('[data-schermata="dashboard"] section')].find((x) => x.querySelector("h2")?.textContent === "Anomalies")?.querySelectorAll("tbody tr").length ?? 0`),
      (n) => n > 0,
      "the Dashboard lists its anomalies",
    );
    await chiudiSchede();
    await apri("Data quality");
    const conti = async () => {
      const valori = [];
      for (const t of ["Critical (open)", "Warnings (open)", "Info (open)"]) valori.push(cifra(await leggi(riquadro(t))));
      return valori.reduce((a, b) => a + b, 0);
    };
    // The checks run on their own once the project is open: the register fills and the count follows it.
    const totale = await attendi(
      async () => [await conti(), await conteggioBarra()],
      ([a, b]) => a > 0 && a === b,
      "the status bar's count equals the Data quality screen's open issues",
    );
    assert.ok(totale[0] >= anomalie, `${totale[0]} open issues hold the Dashboard's ${anomalie} anomalies`);
    // Each task the Dashboard names is in the register, linked to its task.
    const testoDq = await leggi(pannello);
    assert.match(testoDq, /TASK_NO_PLANNED_DATES/);
    assert.match(testoDq, /Allacciamento fognario: date pianificate mancanti/);
    const barra = await statoBarra();
    assert.match(barra, /Coverage \d+% BAC/, "the coverage comes with the checks");
    await salvaScreenshot(d, "coerenza-qualita-dati");
    await chiudiSchede();
  });

  test("a budget saved on the WBS screen shows in its figures at once, and a node left without one in the count", async () => {
    await apri("WBS");
    const totaleBac = `//tfoot//td[${testo("Total")}]/following-sibling::td[1]`;
    const prima = cifra(await leggi(totaleBac));
    const bacNodo = (codice) => d.executeScript(`return document.querySelector('input[aria-label="Budget for node ${codice}"]').value`);
    assert.equal(await bacNodo("4"), "28000");
    const conteggio = await conteggioBarra();
    await scrivi(`//input[@aria-label="Budget for node 4"]`, "38000");
    await clicca(`//input[@aria-label="Budget for node 4"]/ancestor::td[1]//button[${testo("Save")}]`);
    await trova(`//*[@role="status"][.//div[${testo("Budget for 4 saved")}]]`);
    // No F5: the totals row and the node's own figures follow the saved budget.
    await attendi(async () => cifra(await leggi(totaleBac)), (v) => v === prima + 10000, "the Total BAC follows the new budget");
    await salvaScreenshot(d, "coerenza-wbs-budget");
    // Clearing a budget leaves its node's tasks without one: the finding enters the register and the status bar's
    // count by itself.
    await scrivi(`//input[@aria-label="Budget for node 4"]`, "");
    await clicca(`//input[@aria-label="Budget for node 4"]/ancestor::td[1]//button[${testo("Save")}]`);
    await attendi(async () => cifra(await leggi(totaleBac)), (v) => v === prima - 28000, "the Total BAC drops the cleared budget");
    await attendi(conteggioBarra, (n) => n === conteggio + 1, "the count takes the node left without budget");
    await chiudiSchede();
    await apri("Data quality");
    await trova(`${pannello}//td[${testo("Nodo WBS 4: nessun budget assegnato")}]`);
    await chiudiSchede();
  });

  test("a daily report's note shows in the list of days as soon as it is saved", async () => {
    await apri("Daily Report");
    const primaRiga = `(${pannello}//section[.//h2[${testo("Days")}]]//tbody/tr)[1]`;
    await clicca(`${primaRiga}/td[1]`);
    await trova(`${pannello}//h2[starts-with(normalize-space(.), "Day: ")]`);
    const nota = "Getto completato; cubetti prelevati alle 16.";
    await scrivi(`${pannello}//textarea[@placeholder="Observations for this day…"]`, nota);
    await clicca(`${pannello}//button[${testo("Save note")}]`);
    await trova(`//*[@role="status"][.//div[${testo("Note saved")}]]`);
    // The note's cell ellipsizes to the table's width: its text is read from the page, not as the driver sees it.
    const cella = await trova(`${primaRiga}/td[2]`);
    await attendi(() => d.executeScript("return arguments[0].textContent.trim()", cella), (t) => t === nota, "the list shows the saved note");
    await salvaScreenshot(d, "coerenza-daily-report");
    await chiudiSchede();
  });

  test("timestamps and chart figures speak the application's own date-time and number formats", async () => {
    const dataOra = /^\d{2}\/\d{2}\/\d{4} \d{2}:\d{2}$/;
    await apri("Approvals");
    const inviati = await attendi(
      () => d.executeScript(`return [...document.querySelectorAll('[data-schermata="approvazioni"] tbody tr')].map((r) => r.children[7].textContent.trim())`),
      (v) => v.length > 0,
      "the queue of proposals",
    );
    for (const t of inviati) assert.match(t, dataOra, `Submitted on: ${t}`);
    await chiudiSchede();
    await apri("Version history");
    const storia = await attendi(() => leggi(pannello), (t) => /\d{2}\/\d{2}\/\d{4} \d{2}:\d{2}/.test(t), "the versions with their time");
    assert.doesNotMatch(storia, /\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/);
    await chiudiSchede();
    await apri("Synchronization");
    const sync = await attendi(() => leggi(pannello), (t) => t.includes("Last push / pull"), "the sync status");
    assert.match(sync, /Last push \/ pull\s*\d{2}\/\d{2}\/\d{4} \d{2}:\d{2} \//);
    assert.doesNotMatch(sync, /\d{4}-\d{2}-\d{2}T\d{2}:\d{2}/);
    await chiudiSchede();
    await reportMostrato();
    const etichette = await d.executeScript(
      `const f = document.querySelector('iframe[title="Report preview"]');
       return [...f.contentDocument.querySelectorAll(".grafico svg text")].map((t) => t.textContent.trim()).filter((t) => t !== "");`,
    );
    assert.ok(etichette.length > 0, "the charts have their labels");
    const numeri = etichette.filter((t) => /^-?[\d.,]+$/.test(t));
    assert.ok(numeri.length > 0, `numeric labels among ${etichette.join(" | ")}`);
    for (const t of numeri) {
      assert.doesNotMatch(t, /,\d{3}(\D|$)/, `English thousands in "${t}"`);
      assert.doesNotMatch(t, /^-?\d+\.\d{1,2}$/, `English decimals in "${t}"`);
    }
    assert.ok(etichette.some((t) => /^\d{2}\/\d{2}\/\d{4}$/.test(t)), "dates as dd/mm/yyyy");
    assert.ok(!etichette.some((t) => /^\d{4}-\d{2}-\d{2}$/.test(t)), "no ISO dates on the axes");
    await chiudiSchede();
  });

  test("the status report's reserves are the Buffer and reserves screen's, an overrun buffer red in both", async () => {
    const schermo = async () => {
      await apri("Buffer and reserves");
      const valori = [];
      for (const t of ["Allocated", "Used", "Residual"]) valori.push(await leggi(riquadro(t)));
      const salute = await trova(`${riquadro("Health index")}/span`);
      const esito = { contingency: valori.join(" / "), salute: (await salute.getText()).trim(), classe: await salute.getAttribute("class"), testo: await leggi(pannello) };
      await chiudiSchede();
      return esito;
    };
    const report = async () => {
      const t = await reportMostrato();
      const riga = (voce) => (t.split("\n").find((r) => r.startsWith(voce))?.slice(voce.length) ?? "").replace(/\s+/g, " ").trim();
      const colore = await d.executeScript(
        `const f = document.querySelector('iframe[title="Report preview"]');
         const td = [...f.contentDocument.querySelectorAll("td")].find((c) => c.textContent === "Buffer health index");
         return td?.nextElementSibling?.querySelector("span")?.style.color ?? "";`,
      );
      const esito = { contingency: riga("Contingency allocated / used / residual"), salute: riga("Buffer health index"), colore, testo: t };
      await chiudiSchede();
      return esito;
    };
    const a = await schermo();
    const b = await report();
    assert.equal(b.contingency, a.contingency, "contingency allocated / used / residual");
    assert.ok(cifra(a.contingency.split(" / ")[1]) > 0, "the ledger's contingency use counts as used");
    // A buffer of 0 days drawn on by 3 days: overrun, red, with its warning, on both.
    await comando(PROGETTO, "aggiorna_parametri", { contingencyPct: 5, mgmtReservePct: 10, timeBufferDays: 0 });
    await comando(PROGETTO, "registra_consumo", { tipo: "buffer_tempo", importo: 3, data: new Date().toISOString().slice(0, 10), nota: "Fermo per maltempo" });
    await d.actions().sendKeys(Key.F5).perform();
    const c = await schermo();
    assert.equal(c.salute, "—");
    assert.match(c.classe, /semaforo-rosso/);
    assert.match(c.testo, /Buffer di tempo di 0 giorni già consumato/);
    const r = await report();
    assert.equal(r.salute, "—");
    assert.equal(r.colore, "rgb(220, 38, 38)");
    assert.match(r.testo, /Buffer di tempo di 0 giorni già consumato/);
    await salvaScreenshot(d, "coerenza-riserve");
  });

  test("a plan imported with its costs explains its BAC of 0 €, and the Baselines screen tells the administrator where the role is given", async () => {
    await chiudiSchede();
    await apriProgetto(IMPORTATO, ADMIN, ADMIN_PASSWORD);
    await apri("Dashboard");
    const bac = await leggi(`//*[@data-schermata="dashboard"]//div[contains(@class,"uppercase")][${testo("BAC")}]/following-sibling::div[1]`);
    assert.equal(cifra(bac), 0);
    const baseline = await leggi(`//*[@data-schermata="dashboard"]//div[contains(@class,"uppercase")][${testo("Budget baseline")}]/following-sibling::div[1]`);
    assert.ok(cifra(baseline) > 0, `the baseline carries the plan's cost: ${baseline}`);
    const nota = await leggi(`//*[@data-schermata="dashboard"]//*[@role="note"]`);
    assert.match(nota, /BAC is 0 € because no WBS node has a budget/);
    assert.match(nota, /BAC column of the WBS screen/);
    await salvaScreenshot(d, "coerenza-dashboard-bac-zero");
    await clicca(`//*[@data-schermata="dashboard"]//button[${testo("Open the WBS budget column")}]`);
    await trova(`//*[@role="tab"][@aria-selected="true"][${testo("WBS")}]`);
    await trova(By.css('input[aria-label^="Budget for node"]'));
    await chiudiSchede();

    await apri("Baseline and change requests");
    const avviso = await leggi(`//*[@data-schermata="baseline-cr"]//*[@role="note"]`);
    assert.match(avviso, /require the plan coordinator role/);
    assert.match(avviso, /on the User scopes screen: under Users, create a user with the role Plan coordinator/);
    await salvaScreenshot(d, "coerenza-baseline-amministratore");
    await clicca(`//*[@data-schermata="baseline-cr"]//button[${testo("Open User scopes")}]`);
    await trova(`//*[@role="tab"][@aria-selected="true"][${testo("User scopes")}]`);
    await trova(`//h2[${testo("Users")}]`);
  });
});
