// The progress and analysis screens on a real project, in the real window: the dashboard, monitoring and forecast
// show what the engine computes for the same data, the data-quality register fills and stays put on a second run,
// and progress goes from proposal to approval or rejection on screen, with an attachment.
//
// The project is built through the command layer. What no command can set yet is written straight into the file
// with the sqlite3 tool and marked so below: WBS budgets (until `imposta_budget_wbs` exists, which is tried first),
// the project's start and planned end, a startup baseline, and status snapshots of earlier dates (progress
// registration can only make today's).
//
// Two commands of later subsystems (`riserve_dati`, `flusso_elenco`) and the context bar's `baseline_elenco` do not
// exist yet. Until they do, the page's bridge answers them with the fixed data of analisi-dati.mjs, and only when the
// core reports the command as unknown; every other call reaches the core as is. The workbook inputs that the
// dashboard reads through `input_workbook` are stored in the project, as a workbook import stores them.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, salvaScreenshot, By, until } from "./sessione.mjs";
import { OGGI, RISPOSTE_ASSENTI, euro, giorno, indice, itData, numero } from "./analisi-dati.mjs";

const motore = await import("../../packages/engine/dist/index.js");
const SOGLIE = { greenThreshold: 0.95, yellowThreshold: 0.85 };

const cartella = mkdtempSync(join(tmpdir(), "orvana-analisi-"));
const PROGETTO = join(cartella, "ampliamento-scuola.evmproj");
const VERBALE = join(cartella, "verbale-sopralluogo.pdf");
writeFileSync(VERBALE, "%PDF-1.4\n% verbale di sopralluogo\n" + "x".repeat(1500));

function sql(testo) {
  return execFileSync("sqlite3", ["-cmd", ".timeout 30000", PROGETTO, testo], { encoding: "utf8" }).trim();
}

describe("progress and analysis screens", () => {
  let s;
  let d;
  const uid = {};
  const snapshot = {};

  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };

  const impostaBudget = async (codice, budget) => {
    const r = await invocaDallaPagina(d, "imposta_budget_wbs", { percorso: PROGETTO, codice, budget });
    if (!("errore" in r)) return;
    assert.match(r.errore, /non trovato/);
    sql(`UPDATE wbs SET bac = ${budget} WHERE code = '${codice}'`);
  };

  const nuovoSnapshot = (data, etichetta, righe) => {
    const id = Number(
      sql(
        `INSERT INTO status_snapshot (project_id, status_date, label, source) VALUES ((SELECT MIN(id) FROM project), '${data}', '${etichetta}', 'import_piano'); SELECT last_insert_rowid();`,
      ),
    );
    for (const [u, pct, ac, inizio] of righe) {
      sql(
        `INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, pct_complete, ac_cost) VALUES (${id}, (SELECT id FROM task WHERE uid_source = '${u}'), '${inizio}', ${pct}, ${ac})`,
      );
    }
    return id;
  };

  /** What the engine computes for the project as `dati_monitoraggio` lists it now. */
  const attesi = async () => {
    const dati = await comando("dati_monitoraggio");
    const task = dati.task.map((t) => ({ ...t, start: t.inizio, finish: t.fine }));
    const serie = motore.evmTimeSeries(dati.wbs, task, dati.snapshot.map((x) => ({ date: x.data, righe: x.righe })), SOGLIE);
    return { dati, task, serie };
  };

  const apri = async (etichetta) => {
    // A collapsed sidebar (the layout is kept between runs) names its buttons only in aria-label.
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`))
      .click();
  };

  const attendiSchermata = (id) => d.wait(until.elementLocated(By.css(`[data-schermata="${id}"]`)), 10000);

  /** Caption → value of every tile of the visible screen (the caption's text, the value's text). */
  const riquadri = (radice) =>
    d.executeScript(
      `const r = document.querySelector(arguments[0]);
       const out = {};
       for (const c of r.querySelectorAll("div.uppercase.tracking-wider")) {
         const v = c.nextElementSibling;
         if (v) out[c.textContent.trim()] = v.textContent.replace(/\\s+/g, " ").trim();
       }
       return out;`,
      radice,
    );

  /** Types into a React field as a user would end up with: the value set natively, then the input event. */
  const scrivi = (xpath, testo) =>
    d.executeScript(
      `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       if (!el) throw new Error("no field at " + arguments[0]);
       const imposta = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
       imposta.call(el, arguments[1]);
       el.dispatchEvent(new Event("input", { bubbles: true }));`,
      xpath,
      testo,
    );

  /** A click on a button that may sit under a notice or past the table's right edge. */
  const clicca = (xpath) =>
    d.executeScript(
      `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       if (!el) throw new Error("nothing to click at " + arguments[0]);
       el.scrollIntoView({ block: "center", inline: "center" });
       el.click();`,
      xpath,
    );

  /** F5, as the window's own refresh key. */
  const aggiorna = () => d.executeScript(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "F5", bubbles: true }))`);

  /** A screenshot without the notices in front, once the charts have finished drawing. */
  const fotografa = async (nome) => {
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await new Promise((x) => setTimeout(x, 900));
    await salvaScreenshot(d, nome);
  };

  const scegliDataDiStato = async (testo) => {
    await d.findElement(By.xpath(`//button[.//span[normalize-space()="Status date"]]`)).click();
    const voce = await d.wait(until.elementLocated(By.xpath(`//*[@role="menuitem"][normalize-space()="${testo}"]`)), 5000);
    await voce.click();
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
      ["scavo", "Scavo di sbancamento", "1.1", -60, -25],
      ["fondazioni", "Fondazioni", "1.2", -35, 5],
      ["elevazione", "Strutture in elevazione", "1.2", -10, 40],
      ["impianti", "Impianto elettrico", "2", 5, 55],
    ];
    for (const [chiave, nome, codiceWbs, da, a] of piano) {
      const t = await comando("crea_task", { input: { nome, codiceWbs, inizio: giorno(da), fine: giorno(a) } });
      uid[chiave] = t.uid;
    }
    await comando("crea_risorsa", { nome: "Gru a torre" });

    await impostaBudget("1.1", 42000);
    await impostaBudget("1.2", 128000);
    await impostaBudget("2", 36000);
    await impostaBudget("3", 6000);

    // Not settable by any command yet: the project dates and the startup baseline that weights the spread.
    sql(`UPDATE project_params SET start_date = '${giorno(-60)}', planned_end_date = '${giorno(60)}'`);
    const baseline = Number(
      sql(
        `INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_total, global_uid) VALUES ((SELECT MIN(id) FROM project), 'Startup', 'startup', '${OGGI}T08:00:00Z', 1, 224000, lower(hex(randomblob(16)))); SELECT last_insert_rowid();`,
      ),
    );
    for (const [chiave, costo] of [["scavo", 42000], ["fondazioni", 48000], ["elevazione", 80000], ["impianti", 36000]]) {
      sql(`INSERT INTO baseline_task (baseline_id, task_id, cost) VALUES (${baseline}, (SELECT id FROM task WHERE uid_source = '${uid[chiave]}'), ${costo})`);
    }

    // The reserve parameters the dashboard's tiles are checked against, and a risk holding the whole contingency
    // (5 % of the startup baseline's 224 000 €), so the data-quality check finds budget and allocation in agreement.
    await comando("aggiorna_parametri", { contingencyPct: 5, mgmtReservePct: 10, timeBufferDays: 15 });
    await comando("crea_rischio", { descrizione: "Falda acquifera", probabilitaPct: 30, impatto: 30000, contingenza: 11200 });

    snapshot.primo = nuovoSnapshot(giorno(-40), "Import piano", [[uid.scavo, 0.4, 15000, giorno(-60)]]);
    snapshot.secondo = nuovoSnapshot(giorno(-20), "Import piano", [
      [uid.scavo, 1, 44500, giorno(-60)],
      [uid.fondazioni, 0.2, 11000, giorno(-35)],
    ]);
    snapshot.oggiImport = nuovoSnapshot(OGGI, "Import piano", [
      [uid.scavo, 1, 44500, giorno(-60)],
      [uid.fondazioni, 0.6, 31000, giorno(-35)],
      [uid.elevazione, 0.1, 9500, giorno(-10)],
    ]);
    // Today's manual snapshot: a proposal recorded and approved through the commands. Its status date is given, not
    // left to the core's clock, which may have passed midnight since this file read the day.
    const voce = await comando("registra_avanzamento", { uid: uid.elevazione, pct: 25, ac: 22000, inizio: giorno(-10), nota: "Getto pilastri piano terra", statusDate: OGGI });
    await comando("approva_voce", { voceId: voce });
    const elenco = await comando("snapshot_elenco");
    assert.equal(elenco.length, 4);
    assert.deepEqual(
      elenco.map((x) => [x.statusDate, x.source]),
      [
        [OGGI, "manuale"],
        [OGGI, "import_piano"],
        [giorno(-20), "import_piano"],
        [giorno(-40), "import_piano"],
      ],
    );
    snapshot.manuale = elenco[0].id;

    // Open the file in the window and sign in through the login page.
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", PROGETTO);
    await d.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
    await (await d.wait(until.elementLocated(By.xpath(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`)), 5000)).click();
    const identificativo = await d.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
    await identificativo.sendKeys("admin");
    await d.findElement(By.css('input[type="password"]')).sendKeys("admin", Key.ENTER);
    await d.wait(until.elementLocated(By.css('nav[aria-label="Navigation sidebar"]')), 10000);
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the dashboard shows the engine's figures of the latest snapshot, and its charts", async () => {
    const { serie, dati } = await attesi();
    const punto = serie.punti.at(-1);
    await apri("Dashboard");
    await attendiSchermata("dashboard");
    await d.wait(until.elementLocated(By.xpath(`//h2[normalize-space()="EVM as of ${itData(OGGI)}"]`)), 10000);
    const r = await riquadri('[data-schermata="dashboard"]');
    euro(r.BAC, serie.bac);
    euro(r["Budget baseline"], 224000);
    euro(r.PV, punto.pv);
    euro(r.EV, punto.ev);
    euro(r.AC, punto.ac);
    indice(r.CPI, punto.evm.cpi);
    indice(r.SPI, punto.evm.spi);
    euro(r.EAC, punto.evm.eac);
    euro(r.VAC, punto.evm.vac);
    indice(r.TCPI, punto.evm.tcpi);
    const [cv, sv] = r["CV / SV"].split(" / ");
    euro(cv, punto.evm.cv);
    euro(sv, punto.evm.sv);

    // Coverage: the impianti task has no row in the latest snapshot.
    const coperto = dati.task.filter((t) => t.uid !== uid.impianti).reduce((x, t) => x + t.costoBaseline, 0);
    const totale = dati.task.reduce((x, t) => x + t.costoBaseline, 0);
    const pct = new Intl.NumberFormat("it-IT", { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format((coperto / totale) * 100);
    await d.findElement(By.xpath(`//*[normalize-space()="Provisional — ${pct}% of BAC covered"]`));

    // Two drawn charts, and the WBS nodes with the largest |CV| first.
    await d.wait(
      async () => (await d.executeScript(`return document.querySelectorAll('[data-schermata="dashboard"] canvas').length`)) >= 2,
      5000,
      "the two charts are drawn",
    );
    const righeWbs = await d.executeScript(
      `return [...document.querySelectorAll('[data-schermata="dashboard"] tr[title="Open the WBS screen"] td:first-child')].map((c) => c.textContent)`,
    );
    const perCv = Object.entries(punto.perWbs).sort((a, b) => Math.abs(b[1].cv) - Math.abs(a[1].cv)).map(([c]) => c);
    assert.deepEqual(righeWbs, perCv);
    await fotografa("analisi-dashboard-senza-riserve");
  });

  test("the context bar's snapshot is followed by its id: the first of two snapshots of today shows its own figures", async () => {
    const { serie } = await attesi();
    const [importOggi, manualeOggi] = serie.punti.slice(-2);
    assert.notEqual(Math.round(importOggi.ev), Math.round(manualeOggi.ev));
    await scegliDataDiStato(`${OGGI} — Import piano`);
    await d.wait(async () => numero((await riquadri('[data-schermata="dashboard"]')).EV) === Math.round(importOggi.ev), 5000);
    const r = await riquadri('[data-schermata="dashboard"]');
    euro(r.AC, importOggi.ac);
    indice(r.CPI, importOggi.evm.cpi);
    await scegliDataDiStato(`${OGGI} — Avanzamento manuale`);
    await d.wait(async () => numero((await riquadri('[data-schermata="dashboard"]')).EV) === Math.round(manualeOggi.ev), 5000);
    await scegliDataDiStato("Latest");
  });

  test("with the reserve and workbook data available, the dashboard shows every section", async () => {
    const wb = RISPOSTE_ASSENTI.input_workbook;
    const n = (v) => (v === null || v === undefined ? "NULL" : String(v));
    const t = (v) => (v === null || v === undefined ? "NULL" : `'${String(v).replaceAll("'", "''")}'`);
    sql(
      `UPDATE project_params SET overhead_pct = ${wb.parametri.overhead}, contingency_pct = ${wb.parametri.contingency}, ` +
        `mgmt_reserve_pct = ${wb.parametri.riservaGestione}, time_buffer_days = ${wb.parametri.bufferGiorni}, ` +
        `ev_base_mode = 'bac_senza_contingency'`,
    );
    wb.attivita.forEach((a, i) =>
      sql(
        `INSERT INTO wbs_attivita (project_id, ordine, id_attivita, attivita, costo_orario, o, m, p, ore_giorno, materiali, servizi_esterni) ` +
          `VALUES ((SELECT MIN(id) FROM project), ${i}, ${t(a.id)}, ${t(a.attivita)}, ${n(a.costoOrario)}, ${n(a.o)}, ${n(a.m)}, ${n(a.p)}, ` +
          `${n(a.oreGiorno)}, ${n(a.materiali)}, ${n(a.serviziEsterni)})`,
      ),
    );
    wb.checkpoint.forEach((c, i) =>
      sql(
        `INSERT INTO project_checkpoint (project_id, ordine, date, note, pct_planned, pct_actual, ac) VALUES ((SELECT MIN(id) FROM project), ` +
          `${i}, ${t(c.date)}, ${t(c.note)}, ${n(c.pctPlanned)}, ${n(c.pctActual)}, ${n(c.ac)})`,
      ),
    );
    for (const r of wb.rischi) {
      sql(
        `INSERT INTO risk (project_id, description, contingency_allocated, usage_amount, usage_date) VALUES ((SELECT MIN(id) FROM project), ` +
          `'Rischio', ${n(r.contingenza)}, ${n(r.importoUtilizzato)}, ${t(r.dataUtilizzo)})`,
      );
    }
    await d.executeScript(
      `const risposte = arguments[0];
       const core = window.webkit.messageHandlers.core;
       // Held here, the engine cannot collect the wrapper and hand the page a fresh one without the override.
       window.__orvanaCoreConRisposte = core;
       const originale = core.postMessage.bind(core);
       core.postMessage = (m) => originale(m).catch((e) => {
         const testo = e && e.message !== undefined ? e.message : String(e);
         if (Object.hasOwn(risposte, m.cmd) && /non trovato/.test(testo)) return JSON.stringify(risposte[m.cmd]);
         throw e;
       });`,
      RISPOSTE_ASSENTI,
    );
    await aggiorna();
    await d.wait(until.elementLocated(By.xpath(`//h2[normalize-space()="Reserves"]`)), 10000);
    // The reserve and workbook sections load on their own: read the tiles once all of them are drawn.
    let r = {};
    await d.wait(async () => {
      r = await riquadri('[data-schermata="dashboard"]');
      return ["Time buffer", "Contingency", "BAC (BAC without contingency)", "Approved budget"].every((k) => k in r);
    }, 10000, "the reserve and workbook tiles");
    assert.equal(r["Time buffer"], "15 days");
    assert.equal(r.Contingency, "5%");

    const stima = motore.estimateProject(
      RISPOSTE_ASSENTI.input_workbook.attivita.map((a) => ({
        id: a.id,
        o: a.o,
        m: a.m,
        p: a.p,
        hoursPerDay: a.oreGiorno,
        hourlyCost: a.costoOrario,
        materials: a.materiali,
        externalServices: a.serviziEsterni,
      })),
      motore.withDefaultParams({ overheadPct: 0.12, contingencyPct: 0.05, mgmtReservePct: 0.08, evBaseMode: "bac_senza_contingency" }),
    );
    assert.ok(Math.abs(numero(r["BAC (BAC without contingency)"]) - stima.bacMeasure) <= 0.01);
    assert.ok(Math.abs(numero(r["Approved budget"]) - stima.budgetApproved) <= 0.01);
    await d.findElement(By.xpath(`//h2[normalize-space()="Checkpoint monitoring"]`));
    await fotografa("analisi-dashboard");
    await d.executeScript(`[...document.querySelectorAll("h2")].find((h) => h.textContent === "Reserves").scrollIntoView({ block: "start" })`);
    await fotografa("analisi-dashboard-riserve-workbook");
    await d.executeScript(`[...document.querySelectorAll("h2")].find((h) => h.textContent === "Anomalies").scrollIntoView({ block: "end" })`);
    await fotografa("analisi-dashboard-fondo");
  });

  test("the charts are drawn again in the dark theme's colours", async () => {
    await d.executeScript(`document.querySelector('[data-schermata="dashboard"] h2').scrollIntoView({ block: "start" })`);
    await d.findElement(By.css('button[aria-label="Toggle light/dark theme"]')).click();
    try {
      await d.wait(async () => (await d.executeScript("return document.documentElement.dataset.theme")) === "dark", 5000);
      await d.wait(
        async () => (await d.executeScript(`return document.querySelectorAll('[data-schermata="dashboard"] canvas').length`)) >= 2,
        5000,
      );
      await fotografa("analisi-dashboard-scuro");
    } finally {
      await d.findElement(By.css('button[aria-label="Toggle light/dark theme"]')).click();
    }
  });

  test("EVM monitoring: the latest point, one row per snapshot and the WBS nodes, as the engine computes them", async () => {
    const { serie } = await attesi();
    const punto = serie.punti.at(-1);
    await apri("EVM Monitoring");
    await attendiSchermata("monitoraggio");
    await d.findElement(By.xpath(`//h2[normalize-space()="Latest status date: ${itData(OGGI)}"]`));
    const r = await riquadri('[data-schermata="monitoraggio"]');
    euro(r.BAC, serie.bac);
    euro(r.EV, punto.ev);
    indice(r.CPI, punto.evm.cpi);
    indice(r.TCPI, punto.evm.tcpi);
    const tabelle = await d.executeScript(
      `return [...document.querySelectorAll('[data-schermata="monitoraggio"] section')].map((s) => [
         s.querySelector("h2").textContent,
         [...s.querySelectorAll("tbody tr")].map((tr) => [...tr.children].map((c) => c.textContent))]);`,
    );
    const serieRighe = tabelle.find(([t]) => t === "Series by status date (from the app's log)")[1];
    assert.equal(serieRighe.length, serie.punti.length);
    serie.punti.forEach((p, i) => {
      euro(serieRighe[i][3], p.ev);
      euro(serieRighe[i][4], p.ac);
      indice(serieRighe[i][5].split(" (")[0], p.evm.cpi);
    });
    assert.deepEqual(
      serieRighe.map((x) => x[1]),
      ["Import piano", "Import piano", "Import piano", "Avanzamento manuale"],
    );
    const wbs = tabelle.find(([t]) => t.startsWith("By WBS node as of"))[1];
    assert.deepEqual(wbs.map((x) => x[0]), Object.keys(punto.perWbs));
    for (const riga of wbs) euro(riga[5], punto.perWbs[riga[0]].cv);
    const avvisi = tabelle.find(([t]) => t === "Warnings");
    assert.ok(avvisi, "the warnings section lists the spread's findings");
    await fotografa("analisi-monitoraggio");
  });

  test("forecast: EAC figures, and earned schedule on the planned-value curve from start to planned end", async () => {
    const { serie, task } = await attesi();
    const punto = serie.punti.at(-1);
    await apri("Forecast");
    await attendiSchermata("forecast");
    let r = await riquadri('[data-schermata="forecast"]');
    euro(r.ETC, punto.evm.etc);
    euro(r["EAC (base)"], punto.evm.eac);
    euro(r["EAC (optimistic)"], punto.evm.eacOptimistic);
    indice(r.TCPI, punto.evm.tcpi);
    await fotografa("analisi-forecast-eac");

    const curva = motore.plannedValueCurve(serie.budgetTask, task, giorno(-60), giorno(60));
    const es = motore.earnedSchedule({
      pvCurve: curva,
      ev: punto.ev,
      bac: serie.bac,
      statusDate: OGGI,
      startDate: giorno(-60),
      plannedEndDate: giorno(60),
    });
    await d.findElement(By.xpath(`//*[@role="tab"][normalize-space()="Earned Schedule"]`)).click();
    await d.wait(until.elementLocated(By.xpath(`//*[@role="tabpanel"][@data-state="active"]//*[normalize-space()="Estimated finish"]`)), 5000);
    r = await riquadri('[data-schermata="forecast"] [role="tabpanel"][data-state="active"]');
    assert.ok(Math.abs(numero(r.ES) - es.es) <= 0.005, `${r.ES} ≠ ${es.es}`);
    assert.equal(numero(r.AT), es.at);
    indice(r["SPI(t)"], es.spiT);
    assert.ok(Math.abs(numero(r["SV(t)"]) - es.svT) <= 0.005);
    assert.equal(r["Estimated finish"], es.estimatedFinish === null ? "—" : itData(es.estimatedFinish));
    await fotografa("analisi-forecast-es");
  });

  test("data quality: Recalculate stores the engine's findings for the newest snapshot, and a second run changes nothing", async () => {
    await apri("Data quality");
    await attendiSchermata("qualita-dati");
    await d.findElement(By.xpath(`//button[normalize-space()="Recalculate"]`)).click();
    await d.wait(until.elementLocated(By.css('tr[data-problema="Q007"]')), 10000);
    const prima = await comando("elenco_problemi");
    assert.deepEqual(
      prima.map((p) => [p.code, p.severity, p.category, p.state, p.source, p.snapshotId]).sort(),
      [
        ["Q007", "avviso", "costi", "aperta", "motore", snapshot.manuale],
        // The workbook's risks, stored by the dashboard test before this one, no longer add up to the
        // contingency of the reserve parameters: the engine says so.
        ["RES_CONT_MISMATCH", "avviso", "riserve", "aperta", "motore", snapshot.manuale],
        ["WBS_BUDGET_UNALLOCABLE", "avviso", "costi", "aperta", "motore", snapshot.manuale],
      ],
    );
    assert.equal(prima.find((p) => p.code === "Q007").message, "Resource Gru a torre has no rate");

    await d.findElement(By.xpath(`//button[normalize-space()="Recalculate"]`)).click();
    await d.wait(until.elementLocated(By.xpath(`//button[normalize-space()="Recalculate"][not(@disabled)]`)), 10000);
    await new Promise((x) => setTimeout(x, 300));
    assert.deepEqual(await comando("elenco_problemi"), prima);
    await fotografa("analisi-qualita-dati");
  });

  test("a planned date the engine refuses becomes a finding on the task, and every screen still shows", async () => {
    // A date in another spelling, as an import could leave it: no command writes one, so it goes in by hand.
    sql(`UPDATE task SET finish_planned = '31/12/2099' WHERE uid_source = '${uid.impianti}'`);
    // The refresh takes the screen back to loading until the new monitoring reply is in: Recalculate is pressed on
    // the new data, never on what was shown before the refresh.
    const prima = await d.findElement(By.xpath(`//button[normalize-space()="Recalculate"]`));
    await aggiorna();
    await d.wait(until.stalenessOf(prima), 10000);
    await d.wait(until.elementLocated(By.xpath(`//button[normalize-space()="Recalculate"][not(@disabled)]`)), 10000);
    await d.findElement(By.xpath(`//button[normalize-space()="Recalculate"]`)).click();
    await d.wait(until.elementLocated(By.css('tr[data-problema="TASK_DATE_INVALID"]')), 10000);
    const problema = (await comando("elenco_problemi")).find((p) => p.code === "TASK_DATE_INVALID");
    assert.equal(problema.taskUid, uid.impianti);
    assert.equal(problema.category, "date");
    for (const [etichetta, id] of [
      ["Dashboard", "dashboard"],
      ["EVM Monitoring", "monitoraggio"],
      ["Forecast", "forecast"],
    ]) {
      await apri(etichetta);
      await attendiSchermata(id);
      assert.equal((await d.findElements(By.xpath(`//*[normalize-space()="Something went wrong in the interface."]`))).length, 0);
    }
    sql(`UPDATE task SET finish_planned = '${giorno(55)}' WHERE uid_source = '${uid.impianti}'`);
    await aggiorna();
  });

  test("progress proposed on screen with an attachment, approved, and another rejected with its reason", async () => {
    await apri("Progress");
    await attendiSchermata("avanzamento");
    const riga = (u) => `//tr[@data-uid="${u}"]`;
    await scrivi(`${riga(uid.fondazioni)}//input[@aria-label="New % for ${uid.fondazioni}"]`, "75");
    // The AC typed the way this window's users write it: thousands point and decimal comma.
    await scrivi(`${riga(uid.fondazioni)}//input[@aria-label="Cumulative AC for ${uid.fondazioni}"]`, "39.000,00");
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", VERBALE);
    await clicca(`//button[@data-allega="${uid.fondazioni}"]`);
    await d.wait(until.elementLocated(By.xpath(`${riga(uid.fondazioni)}//*[normalize-space()="verbale-sopralluogo.pdf"]`)), 5000);
    await fotografa("analisi-avanzamento");
    await clicca(`${riga(uid.fondazioni)}//button[normalize-space()="Submit for approval"]`);
    await d.wait(until.elementLocated(By.xpath(`//*[normalize-space()="Submitted for approval: ${uid.fondazioni}"]`)), 5000);
    await d.wait(until.elementLocated(By.xpath(`${riga(uid.fondazioni)}//*[normalize-space()="pending approval"]`)), 5000);

    // The sound form: recorded, but the file is gone; the notice says so and the row is cleared.
    await scrivi(`${riga(uid.impianti)}//input[@aria-label="New % for ${uid.impianti}"]`, "5");
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", join(cartella, "sparito.pdf"));
    await clicca(`//button[@data-allega="${uid.impianti}"]`);
    await d.wait(until.elementLocated(By.xpath(`${riga(uid.impianti)}//*[normalize-space()="sparito.pdf"]`)), 5000);
    await clicca(`${riga(uid.impianti)}//button[normalize-space()="Submit for approval"]`);
    await d.wait(until.elementLocated(By.xpath(`//*[normalize-space()="Progress recorded, the attachment was not added"]`)), 5000);
    await d.wait(async () => !(await d.findElement(By.xpath(`${riga(uid.impianti)}//button[normalize-space()="Submit for approval"]`)).isEnabled()), 5000);
    // The row's edits, the attachment among them, are cleared once the list has reloaded.
    await d.wait(
      async () => (await d.findElements(By.xpath(`${riga(uid.impianti)}//*[normalize-space()="sparito.pdf"]`))).length === 0,
      5000,
      "the attachment cleared from the row",
    );

    await apri("Approvals");
    await attendiSchermata("approvazioni");
    const coda = await comando("approvazioni_elenco");
    assert.deepEqual(coda.map((v) => v.uid), [uid.fondazioni, uid.impianti]);
    assert.equal(coda[0].ac, 39000);
    await fotografa("analisi-approvazioni");
    const voce = (u) => `//tr[td[1][normalize-space()="${u}"]]`;
    // The queue shows the AC that was typed, not the dash of a figure lost on the way.
    const colonnaAc = await d.executeScript(`return [...document.querySelectorAll("thead th")].findIndex((th) => th.textContent.trim() === "AC (€)") + 1`);
    assert.ok(colonnaAc > 0, "the AC column");
    assert.equal(await (await d.findElement(By.xpath(`${voce(uid.fondazioni)}/td[${colonnaAc}]`))).getText(), "39.000");
    await clicca(`${voce(uid.fondazioni)}//button[normalize-space()="Approve"]`);
    await d.wait(until.elementLocated(By.xpath(`//*[normalize-space()="Progress update for ${uid.fondazioni} approved"]`)), 5000);
    // The queue reloads after the approval: the reason is typed into the queue as it then stands, and is seen in
    // its field before Reject is pressed.
    await d.wait(async () => (await d.findElements(By.xpath(voce(uid.fondazioni)))).length === 0, 5000, "the approved proposal leaves the queue");
    const motivo = `${voce(uid.impianti)}//input[@placeholder="Reason for rejection"]`;
    await d.wait(async () => {
      const valore = await d.executeScript(`return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.value ?? null`, motivo);
      if (valore === "Lavori non ancora iniziati") return true;
      if (valore !== null) await scrivi(motivo, "Lavori non ancora iniziati");
      return false;
    }, 5000, "the reason in its field");
    await clicca(`${voce(uid.impianti)}//button[normalize-space()="Reject"]`);
    await d.wait(
      until.elementLocated(By.xpath(`//*[normalize-space()="No proposal waiting for approval."]`)),
      5000,
      "the queue empty after the rejection",
    ).catch(async (e) => {
      const avvisi = await d.executeScript(`return [...document.querySelectorAll('[role="status"], [role="alert"]')].map((n) => n.innerText.replace(/\\s+/g, " ").trim())`);
      throw new Error(`${e.message}; notices: ${JSON.stringify(avvisi)}`);
    });

    const storico = await comando("storico_avanzamento", { uid: uid.fondazioni });
    assert.equal(storico[0].stato, "applicato");
    assert.equal(storico[0].allegati, 1);
    const respinta = (await comando("storico_avanzamento", { uid: uid.impianti }))[0];
    assert.deepEqual([respinta.stato, respinta.notaRifiuto, respinta.allegati], ["respinto", "Lavori non ancora iniziati", 0]);
    const { serie } = await attesi();
    assert.equal(serie.punti.at(-1).perTaskMisure[uid.fondazioni].ac, 39000);

    await apri("Progress");
    await attendiSchermata("avanzamento");
    await d.findElement(By.xpath(`${riga(uid.impianti)}//*[normalize-space()="Reason: Lavori non ancora iniziati"]`));
    await clicca(`${riga(uid.fondazioni)}//button[normalize-space()="History"]`);
    const dimensione = statSync(VERBALE).size;
    await d.wait(
      until.elementLocated(By.xpath(`//*[@role="dialog"]//*[normalize-space()="verbale-sopralluogo.pdf (${(dimensione / 1024).toFixed(1)} KB)"]`)),
      5000,
    );
    await fotografa("analisi-storico");
    await clicca(`//*[@role="dialog"]//button[normalize-space()="Close"]`);
  });
});
