// Baselines, change requests, reserves and cost governance in the real window. The project is built through the
// command layer; two imported baselines with task rows (which only a plan import writes) go straight into the file
// with the sqlite3 tool, so that the comparison has figures. Signed in once as a plan coordinator, who does
// everything, and once as a project engineer, who sees the management controls disabled and whom the core refuses.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, salvaScreenshot, By, until } from "./sessione.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-baseline-"));
const PROGETTO = join(cartella, "ampliamento-scuola.evmproj");
const sql = (testo) => execFileSync("sqlite3", ["-cmd", ".timeout 30000", PROGETTO, testo], { encoding: "utf8" }).trim();
const spazi = (t) => t.replace(/[\s\u00a0\u202f]+/g, " ").trim();

describe("baselines, change requests, reserves and cost governance", () => {
  let s;
  let d;

  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const apri = async (etichetta, id) => {
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`))
      .click();
    try {
      await d.wait(until.elementLocated(By.xpath(id.startsWith("//") ? id : `//*[@data-schermata="${id}"]`)), 10000);
    } catch (e) {
      await salvaScreenshot(d, `baseline-errore-${etichetta}`);
      throw e;
    }
  };
  const x = (xpath) => d.wait(until.elementLocated(By.xpath(xpath)), 10000);
  /** Sets a React field's value natively, then the event React listens to. */
  const imposta = (xpath, valore) =>
    d.executeScript(
      `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       if (!el) throw new Error("no field at " + arguments[0]);
       const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
       Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[1]);
       el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));`,
      xpath,
      valore,
    );
  const campo = (radice, etichetta, tag = "input") => `${radice}//label[span[normalize-space()="${etichetta}"]]//${tag}`;
  const clicca = async (xpath) => {
    await x(xpath);
    await d.executeScript(
      `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       if (!el) throw new Error("nothing to click at " + arguments[0]);
       el.scrollIntoView({ block: "center", inline: "center" });
       el.click();`,
      xpath,
    );
  };
  // Notices vanish after a few seconds: an observer keeps every title shown since the screens were opened.
  const osservaNotifiche = () =>
    d.executeScript(
      `window.__titoliNotifiche = [];
       new MutationObserver(() => {
         for (const n of document.querySelectorAll('[role="status"] .font-medium')) {
           if (!window.__titoliNotifiche.includes(n.textContent)) window.__titoliNotifiche.push(n.textContent);
         }
       }).observe(document.body, { childList: true, subtree: true });`,
    );
  const notifiche = () => d.executeScript("return window.__titoliNotifiche");
  const attendiNotifica = (titolo) => x(`//*[normalize-space()="${titolo}"]`);
  const chiudiNotifiche = () =>
    d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
  const fotografa = async (nome) => {
    await chiudiNotifiche();
    await new Promise((r) => setTimeout(r, 700));
    await salvaScreenshot(d, nome);
  };
  // Radix tabs switch on the pointer going down, which a script's click() does not send: a real click does.
  const scheda = async (nome) => {
    const t = await x(`//*[@data-schermata="baseline-cr"]//button[@role="tab"][normalize-space()="${nome}"]`);
    await t.click();
    await d.wait(async () => (await t.getAttribute("data-state")) === "active", 5000);
  };
  // A grid cell may lie past the pane's right edge, where the driver reads no visible text: read it from the page.
  const testoPagina = async (xpath) => {
    await x(xpath);
    return spazi(
      (await d.executeScript(
        `return document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue?.textContent ?? ""`,
        xpath,
      )) ?? "",
    );
  };
  const disabilitato = async (xpath) => (await x(xpath)).getAttribute("disabled").then((v) => v !== null);
  const testo = async (xpath) => spazi(await (await x(xpath)).getText());
  const riquadro = (schermata, etichetta) =>
    testo(`//*[@data-schermata="${schermata}"]//div[contains(@class,"uppercase")][normalize-space()="${etichetta}"]/following-sibling::div[1]`);
  // Waits for a panel that reloads after a command, then says what it shows if it never got there.
  const riquadroVale = async (schermata, etichetta, atteso) => {
    await d.wait(async () => (await riquadro(schermata, etichetta).catch(() => null)) === atteso, 5000).catch(() => {});
    assert.equal(await riquadro(schermata, etichetta), atteso);
  };

  const accedi = async (utente, password) => {
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", PROGETTO);
    await d.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
    await (await x(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`)).click();
    const id = await d.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
    await id.sendKeys(utente);
    await d.findElement(By.css('input[type="password"]')).sendKeys(password, Key.ENTER);
    await d.wait(until.elementLocated(By.css('nav[aria-label="Navigation sidebar"]')), 10000);
  };

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    try {
      await d.manage().window().setRect({ width: 1366, height: 900 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: PROGETTO, nome: "Ampliamento scuola" });
    await comando("crea_utente", { attoreId: 1, uid: "carla", nome: "Carla Rinaldi", password: "carla1", ruoli: ["coordinatore_piano"] });
    await comando("crea_utente", { attoreId: 1, uid: "pietro", nome: "Pietro Sanna", password: "pietro1", ruoli: ["project_engineer"] });
    for (const [codice, nome] of [
      ["1", "Opere civili"],
      ["1.1", "Scavi"],
      ["1.2", "Strutture"],
      ["2", "Impianti"],
      ["3", "Collaudi"],
    ]) {
      await comando("crea_wbs", { codice, nome });
    }
    const piano = [
      ["Scavo di sbancamento", "1.1", "2026-03-02", "2026-03-27"],
      ["Fondazioni", "1.2", "2026-03-30", "2026-04-24"],
      ["Strutture in elevazione", "1.2", "2026-04-27", "2026-07-03"],
      ["Impianto elettrico", "2", "2026-05-11", "2026-07-10"],
    ];
    const ids = [];
    const uids = [];
    for (const [nome, codiceWbs, inizio, fine] of piano) {
      const t = await comando("crea_task", { input: { nome, codiceWbs, inizio, fine } });
      ids.push(t.id);
      uids.push(t.uid);
    }
    // Progress approved today: the excavation done, the foundations under way.
    for (const [u, pct, ac] of [[uids[0], 100, 45200], [uids[1], 40, 21500]]) {
      await comando("approva_voce", { voceId: await comando("registra_avanzamento", { uid: u, pct, ac }) });
    }
    // Two imported baselines with their task rows: the plan as first imported, and after a re-plan.
    sql(
      `INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_total, global_uid) VALUES ` +
        `(1, 'Piano importato', 'stima', '2026-01-10T08:00:00Z', 0, 200000, lower(hex(randomblob(16)))), ` +
        `(1, 'Ripianificazione', 'stima', '2026-02-10T08:00:00Z', 0, 226000, lower(hex(randomblob(16))))`,
    );
    const righe = [
      [1, ids[0], "2026-03-02", "2026-03-20", 42000],
      [1, ids[1], "2026-03-23", "2026-04-17", 48000],
      [1, ids[2], "2026-04-20", "2026-06-12", 80000],
      [1, ids[3], "2026-05-04", "2026-06-26", 30000],
      [2, ids[0], "2026-03-02", "2026-03-27", 44500],
      [2, ids[1], "2026-03-30", "2026-04-24", 52000],
      [2, ids[2], "2026-04-27", "2026-07-03", 91500],
      [2, ids[3], "2026-05-11", "2026-07-10", 38000],
    ];
    for (const [b, t, inizio, fine, costo] of righe) {
      sql(`INSERT INTO baseline_task (baseline_id, task_id, start, finish, cost) VALUES (${b}, ${t}, '${inizio}', '${fine}', ${costo})`);
    }
    await accedi("carla", "carla1");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("WBS budgets are saved from the WBS screen, and the analysis screens load without failures", async () => {
    await osservaNotifiche();
    await apri("WBS", `//h2[normalize-space()="Work breakdown structure (WBS)"]`);
    for (const [codice, budget] of [
      ["1", "10000"],
      ["1.1", "42000"],
      ["1.2", "128000"],
      ["2", "36000"],
      ["3", "6000"],
    ]) {
      const xp = `//input[@aria-label="Budget for node ${codice}"]`;
      await x(xp);
      await imposta(xp, budget);
      await clicca(`${xp}/following-sibling::button[normalize-space()="Save"]`);
      await attendiNotifica(`Budget for ${codice} saved`);
      // The editor is remounted with the stored budget after the reload: read the field afresh each time.
      await d.wait(
        async () =>
          (await d.executeScript(
            `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
             return el ? el.value : null;`,
            xp,
          )) === budget,
        5000,
      );
    }
    assert.equal(sql("SELECT SUM(bac) FROM wbs"), "222000.0");
    // The context bar lists the baselines, and the analysis screens read the reserves: none of their loads fails.
    for (const [etichetta, id] of [
      ["Dashboard", "dashboard"],
      ["EVM Monitoring", "monitoraggio"],
      ["Data quality", `//*[@data-schermata="qualita-dati" or normalize-space()="Loading…"]`],
    ]) {
      await apri(etichetta, id);
      if (id === "dashboard") await x(`//*[@data-schermata="dashboard"]//h2[normalize-space()="Reserves"]`);
      await new Promise((r) => setTimeout(r, 1500));
    }
    const falliti = (await notifiche()).filter((t) => /Loading failed \((riserve_dati|baseline_elenco|governance|wbs_elenco)\)/.test(t));
    assert.deepEqual(falliti, []);
    await fotografa("baseline-wbs-dashboard");
  });

  test("a coordinator locks a budget baseline after the confirmation", async () => {
    await apri("Baseline and change requests", "baseline-cr");
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await x(`${radice}//p[starts-with(normalize-space(), "Direct BAC is computed from the WBS budget: 222.000")]`);
    assert.equal((await d.findElements(By.xpath(`${radice}//*[@role="note"]`))).length, 0);
    await imposta(campo(radice, "Baseline name"), "Startup 2026");
    await imposta(campo(radice, "Indirect BAC (€)"), "22200");
    await imposta(campo(radice, "Contingency (€)"), "11100");
    await clicca(`${radice}//button[normalize-space()="Lock baseline"]`);
    const dialogo = await x(`//*[@role="dialog"][.//*[normalize-space()="Confirm baseline lock"]]`);
    assert.match(spazi(await dialogo.getText()), /"Startup 2026" will be locked with total BAC 255\.300 €\. A locked baseline is immutable/);
    await fotografa("baseline-conferma-blocco");
    await clicca(`//*[@role="dialog"]//button[normalize-space()="Confirm lock"]`);
    await attendiNotifica("Budget baseline locked");
    await x(`${radice}//*[@role="gridcell"][normalize-space()="Startup 2026"]`);
    assert.equal(sql("SELECT bac_direct || '|' || bac_total || '|' || created_by FROM baseline WHERE name = 'Startup 2026'"), "222000.0|255300.0|Carla Rinaldi");
    // The form is reset for the next one.
    assert.equal(await (await x(campo(radice, "Baseline name"))).getAttribute("value"), "");
    await fotografa("baseline-scheda-baseline");
  });

  test("two baselines are compared by WBS", async () => {
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await scheda("Comparison");
    await x(`${radice}//*[normalize-space()="Choose two baselines to compare them by WBS."]`);
    await imposta(campo(radice, "Baseline A", "select"), "1");
    await imposta(campo(radice, "Baseline B", "select"), "2");
    await x(`${radice}//*[@data-griglia="confronto-baseline"]//*[@role="gridcell"][normalize-space()="1.2"]`);
    // 1.2: 128 000 → 143 500, +12,11 %, ending 21 days later.
    const riga = spazi(
      await d.executeScript(
        `return document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.textContent`,
        `${radice}//*[@data-griglia="confronto-baseline"]//*[@role="row"][.//*[@role="gridcell"][normalize-space()="1.2"]]`,
      ),
    );
    assert.match(riga, /128\.000 €.*143\.500 €.*15\.500 €.*12,11%.*21/);
    await fotografa("baseline-confronto");
  });

  test("a change request is raised and approved into a new locked baseline", async () => {
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await scheda("Change request");
    assert.equal(await (await x(campo(radice, "Requester"))).getAttribute("value"), "Carla Rinaldi");
    await imposta(campo(radice, "Reason"), "Ampliamento della palestra");
    await imposta(campo(radice, "Δ cost (€)"), "7500");
    await imposta(campo(radice, "Δ duration (days)"), "10");
    await imposta(campo(radice, "Δ scope"), "Nuovo spogliatoio");
    await clicca(`${radice}//button[normalize-space()="Request change"]`);
    await attendiNotifica("Change request recorded");
    await clicca(`${radice}//*[@data-griglia="change-request"]//button[normalize-space()="Approve"]`);
    await attendiNotifica("Change request approved: new baseline created");
    const decisione = await testoPagina(`${radice}//*[@data-griglia="change-request"]//*[@role="gridcell"][starts-with(normalize-space(), "Carla Rinaldi on ")]`);
    // The decision's date is the first ten characters of its instant, as stored.
    assert.match(decisione, /^Carla Rinaldi on \d{4}-\d{2}-\d{2}$/);
    assert.equal(sql("SELECT name || '|' || kind || '|' || bac_total FROM baseline ORDER BY id DESC LIMIT 1"), "Startup 2026 — CR #1|altra|262800.0");
    // A second request, left pending for the engineer's visit.
    await imposta(campo(radice, "Reason"), "Varianti impianto elettrico");
    await imposta(campo(radice, "Δ cost (€)"), "-2000");
    await clicca(`${radice}//button[normalize-space()="Request change"]`);
    await attendiNotifica("Change request recorded");
    await x(`${radice}//*[@data-griglia="change-request"]//*[@role="gridcell"][normalize-space()="Varianti impianto elettrico"]`);
    await fotografa("baseline-change-request");
    await scheda("Baseline");
    await x(`${radice}//*[@data-griglia="baseline"]//*[@role="gridcell"][normalize-space()="Startup 2026 — CR #1"]`);
    const creata = await testoPagina(
      `${radice}//*[@data-griglia="baseline"]//*[@role="row"][.//*[@role="gridcell"][normalize-space()="Startup 2026 — CR #1"]]/*[@role="gridcell"][3]`,
    );
    assert.match(creata, /^\d{4}-\d{2}-\d{2}$/);
  });

  test("the Dashboard's Budget baseline card shows the newest baseline in use, whichever the context bar names", async () => {
    const valoreBarra = () => testoPagina(`//button[span[1][normalize-space()="Baseline"]]/span[2]`);
    // The card's text as written (the label is shown in capitals by its style).
    const card = () => testoPagina(`//*[@data-schermata="dashboard"]//div[contains(@class,"uppercase")][normalize-space()="Budget baseline"]/..`);
    await apri("Dashboard", "dashboard");
    // After the approval the newest baseline is the change request's: the card shows its total while the bar names
    // the startup baseline, and goes on showing it when another baseline is chosen in the bar.
    await d.wait(async () => (await valoreBarra()) === "Startup 2026", 10000, "the bar names the startup baseline");
    const attesa = /^Budget baseline262\.800 €WBS \+ indirect \+ contingency$/;
    await d.wait(async () => attesa.test(await card()), 15000, "the card shows the newest baseline");
    await fotografa("dashboard-baseline-predefinita");
    await (await x(`//button[span[normalize-space()="Baseline"]]`)).click();
    await (await x(`//*[@role="menuitem"][starts-with(normalize-space(), "Startup 2026")][not(contains(., "CR"))]`)).click();
    await d.wait(async () => (await valoreBarra()) === "Startup 2026", 10000);
    assert.match(await card(), attesa);
    await apri("Baseline and change requests", "baseline-cr");
  });

  test("the scope of a baseline is toggled and noted", async () => {
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await scheda("Scope");
    await imposta(campo(radice, "Baseline", "select"), "3");
    await clicca(`${radice}//button[@aria-label="Included: 3"]`);
    await x(`${radice}//button[@aria-label="Excluded: 3"]`);
    assert.equal(sql("SELECT included FROM baseline_scope WHERE baseline_id = 3"), "0");
    // The note is edited in place (node 3 is the fifth node created); the exclusion stays.
    const cella = `${radice}//*[@data-griglia="baseline-scope"]//*[@data-cella="5:nota"]`;
    // On a busy machine the page may see the two presses as two single clicks: the user double-clicks again then.
    await x(`${cella}//div[@tabindex="-1"]`);
    let campoNota;
    for (let prova = 1; !campoNota; prova++) {
      // A box that opened late has taken the text's place: there is nothing left to double-click.
      // (The grid may also redraw the row between the search and the presses: the presses are then made again.)
      try {
        const [testo] = await d.findElements(By.xpath(`${cella}//div[@tabindex="-1"]`));
        if (testo) await d.actions().doubleClick(testo).perform();
        const attendi = prova === 3 ? d.wait : d.attesaPrimaDiRiprovare;
        campoNota = await attendi(until.elementLocated(By.xpath(`${cella}//input`)), 3000, "the note's edit box");
      } catch (e) {
        if (prova === 3) throw e;
      }
    }
    await campoNota.sendKeys("Collaudi rinviati al secondo lotto", Key.ENTER);
    await d.wait(() => sql("SELECT included || '|' || note FROM baseline_scope WHERE baseline_id = 3") === "0|Collaudi rinviati al secondo lotto", 5000);
    await x(`${cella}[normalize-space()="Collaudi rinviati al secondo lotto"]`);
    await fotografa("baseline-scope");
  });

  test("risks and reserve uses are recorded; the coordinator approves a management-reserve use", async () => {
    await apri("Buffer and reserves", "buffer-riserve");
    const radice = `//*[@data-schermata="buffer-riserve"]`;
    await imposta(campo(radice, "Contingency %"), "5");
    await imposta(campo(radice, "Management reserve %"), "3");
    await imposta(campo(radice, "Time buffer (days)"), "15");
    await clicca(`${radice}//button[normalize-space()="Save parameters"]`);
    await attendiNotifica("Parameters saved");
    // BAC: the newest active baseline, the change request's 262 800 €.
    await x(`${radice}//span[starts-with(normalize-space(), "BAC: 262.800")]`);
    for (const [descrizione, prob, impatto, stanziata] of [
      ["Falda acquifera alta negli scavi", "30", "25000", "7500"],
      ["Ritardo fornitura acciaio", "40", "15000", "6000"],
    ]) {
      await imposta(campo(radice, "Description"), descrizione);
      await imposta(campo(radice, "Probability %"), prob);
      await imposta(campo(radice, "Impact (€)"), impatto);
      await imposta(campo(radice, "Allocated contingency (€)"), stanziata);
      await clicca(`${radice}//button[normalize-space()="Record risk"]`);
      await attendiNotifica("Risk recorded");
      await x(`${radice}//td[normalize-space()="${descrizione}"]`);
    }
    const sezione = (titolo) => `${radice}//section[.//h2[normalize-space()="${titolo}"]]`;
    await imposta(campo(sezione("Management reserve"), "Amount (€)"), "1800");
    await imposta(campo(sezione("Management reserve"), "Date", "input"), "2026-03-15");
    await imposta(campo(sezione("Management reserve"), "Note"), "Rinforzo solaio non previsto");
    await clicca(`${sezione("Management reserve")}//button[normalize-space()="Record consumption"]`);
    await attendiNotifica("Consumption recorded");
    await x(`${sezione("Management reserve")}//li[normalize-space()="Management reserve usata senza approvazione registrata"]`);
    await clicca(`${sezione("Management reserve")}//button[normalize-space()="Approve"]`);
    await attendiNotifica("Consumption approved");
    await x(`${sezione("Management reserve")}//td[normalize-space()="approved"]`);
    assert.equal((await d.findElements(By.xpath(`${sezione("Management reserve")}//li`))).length, 0);

    await imposta(campo(sezione("Time buffer"), "Days"), "2.5");
    await imposta(campo(sezione("Time buffer"), "Date", "input"), "2026-03-20");
    await imposta(campo(sezione("Time buffer"), "Note"), "Pioggia: getto rinviato");
    await clicca(`${sezione("Time buffer")}//button[normalize-space()="Record consumption"]`);
    await attendiNotifica("Consumption recorded");
    // The notice comes with the command's answer; the panel reloads after it.
    await riquadroVale("buffer-riserve", "Residual (days)", "12,50");
    await d.executeScript(`document.querySelector('[data-schermata="buffer-riserve"] h2').scrollIntoView({ block: "start" })`);
    await fotografa("riserve-buffer");
    await d.executeScript(`[...document.querySelectorAll("h2")].find((h) => h.textContent === "Management reserve").scrollIntoView({ block: "start" })`);
    await fotografa("riserve-buffer-gestione");
    await d.executeScript(`[...document.querySelectorAll("h2")].find((h) => h.textContent === "Time buffer").scrollIntoView({ block: "start" })`);
    await fotografa("riserve-buffer-tempo");
  });

  test("a contingency use recorded on cost governance shows on the reserves screen; buffer days stay days", async () => {
    await apri("Cost governance", "governance-costi");
    const radice = `//*[@data-schermata="governance-costi"]`;
    await riquadroVale("governance-costi", "WBS budget", "222.000,00 €");
    await imposta(campo(radice, "Reserve", "select"), "contingency");
    await imposta(campo(radice, "Amount (€)"), "2400");
    await imposta(campo(radice, "Date", "input"), "2026-03-18");
    await imposta(campo(radice, "Note"), "Aggottamento falda");
    await clicca(`${radice}//button[normalize-space()="Record consumption"]`);
    await attendiNotifica("Consumption recorded");
    await x(`${radice}//td[normalize-space()="2,50 days"]`);
    await x(`${radice}//div[starts-with(normalize-space(), "used 2.400,00")]`);
    await fotografa("governance-costi");

    await apri("Buffer and reserves", "buffer-riserve");
    await d.wait(async () => (await riquadro("buffer-riserve", "Used")).startsWith("2.400"), 5000);
    assert.equal(await riquadro("buffer-riserve", "Residual"), "11.100 €");
  });

  test("signed in without the coordinator role: controls disabled and the core refuses", async () => {
    await accedi("pietro", "pietro1");
    await apri("Baseline and change requests", "baseline-cr");
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await x(`${radice}//*[@role="note"][starts-with(normalize-space(), "Read-only: management actions on this screen")]`);
    assert.ok(await disabilitato(`${radice}//button[normalize-space()="Lock baseline"]`));
    assert.ok(await disabilitato(`${radice}//*[@data-griglia="baseline"]//button[normalize-space()="Archive"]`));
    await scheda("Change request");
    assert.ok(await disabilitato(`${radice}//*[@data-griglia="change-request"]//button[normalize-space()="Approve"]`));
    assert.ok(await disabilitato(`${radice}//*[@data-griglia="change-request"]//button[normalize-space()="Reject"]`));
    assert.equal(await (await x(campo(radice, "Requester"))).getAttribute("value"), "Pietro Sanna");
    await fotografa("baseline-sola-lettura");
    await scheda("Scope");
    assert.ok(await disabilitato(`${radice}//button[starts-with(@aria-label, "Included: ")]`));

    await apri("Buffer and reserves", "buffer-riserve");
    const mr = `//*[@data-schermata="buffer-riserve"]//section[.//h2[normalize-space()="Management reserve"]]`;
    await imposta(campo(mr, "Amount (€)"), "600");
    await imposta(campo(mr, "Date", "input"), "2026-03-22");
    await clicca(`${mr}//button[normalize-space()="Record consumption"]`);
    await attendiNotifica("Consumption recorded");
    assert.ok(await disabilitato(`${mr}//button[normalize-space()="Approve"]`));

    const attore = Number(sql("SELECT id FROM user_profile WHERE user_uid = 'pietro'"));
    const uso = Number(sql("SELECT MAX(id) FROM reserve_usage WHERE kind = 'management_reserve'"));
    for (const [nome, args] of [
      ["approva_consumo_riserva", { attoreId: attore, id: uso }],
      ["approva_change_request", { attoreId: attore, id: 2 }],
      ["blocca_baseline_budget", { attoreId: attore, nome: "X", tipo: "startup", bacIndiretto: 0, bacContingency: 0 }],
    ]) {
      const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
      assert.equal(r.errore, "Pietro Sanna non ha il ruolo di coordinatore del piano", nome);
    }
    assert.equal(sql(`SELECT approved FROM reserve_usage WHERE id = ${uso}`), "0");
  });
});
