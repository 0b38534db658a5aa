// A project controller's first week, in the real window and in one sitting: a public MS Project export imported
// through the wizard, the sign-in, WBS budgets and a locked baseline, progress on two status dates proposed and
// approved, the dashboard and the forecast read against the engine, a change request raised and approved, Kanban
// cards moved, the day's report, the status report and the workbook written, a version saved, and the week pushed to
// a hub folder and pulled into a colleague's copy. Every step checks what the user sees and leaves a screenshot
// (percorso-NN-<screen>).
import { after, afterEach, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import {
  accedi,
  apriProgettoEAccedi,
  apriSessione,
  cliccaXpath,
  invocaDallaPagina,
  salvaScreenshot,
  scriviCampo,
  trascina,
  By,
} from "./sessione.mjs";
import { euro, indice, itData, numero } from "./analisi-dati.mjs";

const motore = await import("../../packages/engine/dist/index.js");
const SOGLIE = { greenThreshold: 0.95, yellowThreshold: 0.85 };

const qui = dirname(fileURLToPath(import.meta.url));
// shared/ sits beside the clone; a worktree under wt/ has it one level further up.
const CORPUS = [join(qui, "../../../shared/corpus/mspdi"), join(qui, "../../../../shared/corpus/mspdi")].find((p) =>
  existsSync(p),
);
const PIANO = CORPUS && join(CORPUS, "legacy_sample1.xml");

const cartella = mkdtempSync(join(tmpdir(), "orvana-percorso-"));
const PROGETTO = join(cartella, "Sample plan.evmproj");
const COLLEGA = join(cartella, "Sample plan (site office).evmproj");
const HUB = join(cartella, "nas", "sample-hub");
const REPORT = join(cartella, "status-report.html");
const WORKBOOK = join(cartella, "sample-plan.xlsx");
const CONTROLLER_PASSWORD = "Controllo-2026";
// The day of the daily report: the one the core dated the week's progress with, read when the report is written.
let OGGI;

// The two status dates of the week's progress, inside the plan's own months.
const PRIMA_DATA = "2003-01-31";
const SECONDA_DATA = "2003-02-28";

describe("a project controller's first week", { skip: CORPUS ? false : "shared/corpus not found" }, () => {
  let s;
  let d;
  let passo = 0;

  // A lookup that lands while the list it searches is being replaced fails as stale in this driver: look again.
  const elementi = async (locatore) => {
    try {
      return await d.findElements(locatore);
    } catch (e) {
      if (e.name === "StaleElementReferenceError") return null;
      throw e;
    }
  };
  const x = (xpath, ms = 15000) =>
    d.wait(async () => (await elementi(By.xpath(xpath)))?.[0] ?? false, ms, `Waiting for element to be located ${xpath}`);
  // Read in one script: a list that re-renders between finding an element and reading it leaves no stale handle.
  const esiste = (xpath) => d.executeScript(`return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue !== null`, xpath);
  const abilitato = (xpath) =>
    d.executeScript(`const el = document.evaluate(arguments[0], document, null, 9, null).singleNodeValue; return el !== null && !el.disabled`, xpath);
  const scrivi = (xpath, valore) => scriviCampo(d, xpath, valore);
  const clicca = async (xpath) => {
    await x(xpath);
    await cliccaXpath(d, xpath);
  };
  const campo = (etichetta, tag = "input", radice = "") => `${radice}//label[span[normalize-space()="${etichetta}"]]//${tag}`;
  const spazi = (t) => t.replace(/[\s\u00a0\u202f]+/g, " ").trim();
  const comando = async (nome, args = {}, percorso = PROGETTO) => {
    const r = await invocaDallaPagina(d, nome, { percorso, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const risposta = (...file) => d.executeScript("window.__orvanaRisposteDialoghi = arguments[0]", file);

  // Notices vanish after a few seconds: an observer keeps every one shown (title and description), so a step can
  // wait for its own and the walk can check that no loading failure ever appeared.
  const osservaNotifiche = () =>
    d.executeScript(
      `window.__notifiche = window.__notifiche ?? [];
       if (window.__osservatoreNotifiche) return;
       window.__osservatoreNotifiche = new MutationObserver(() => {
         for (const n of document.querySelectorAll('[role="status"]')) {
           const t = n.textContent.replace(/\\s+/g, " ").trim();
           if (t && !window.__notifiche.includes(t)) window.__notifiche.push(t);
         }
       });
       window.__osservatoreNotifiche.observe(document.body, { childList: true, subtree: true, characterData: true });`,
    );
  const notifiche = () => d.executeScript("return window.__notifiche ?? []");
  const attendiNotifica = (parte, ms = 15000) =>
    d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), ms, `no notice "${parte}"`);
  const chiudiNotifiche = () =>
    d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);

  const fotografa = async (schermata) => {
    passo += 1;
    await chiudiNotifiche();
    // The toasts leave with an animation, and the charts finish theirs.
    await d.wait(async () => (await elementi(By.css('button[aria-label="Dismiss notification"]')))?.length === 0, 5000);
    await new Promise((r) => setTimeout(r, 400));
    await salvaScreenshot(d, `percorso-${String(passo).padStart(2, "0")}-${schermata}`);
  };

  const apri = async (etichetta, schermata) => {
    await chiudiNotifiche();
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`))
      .click();
    if (schermata) await x(`//*[@data-schermata="${schermata}"]`);
  };
  const menu = async (voceMenu, voce) => {
    await chiudiNotifiche();
    await (await x(`//nav[@aria-label='Menu bar']//button[normalize-space()="${voceMenu}"]`)).click();
    await (await x(`//*[@role='menuitem'][.//span[normalize-space()="${voce}"]]`)).click();
  };
  // Radix tabs switch on the pointer going down, which a script's click() does not send: the driver's click does.
  const scheda = async (radice, nome) => {
    const t = await x(`${radice}//button[@role="tab"][normalize-space()="${nome}"]`);
    await t.click();
    await d.wait(async () => (await t.getAttribute("data-state")) === "active", 5000);
  };
  /** Caption → value of every tile under the root (the caption's text, the value's text). */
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
  /** What the engine computes for the project as `dati_monitoraggio` lists it now. */
  const attesi = async () => {
    const dati = await comando("dati_monitoraggio");
    const task = dati.task.map((t) => ({ ...t, start: t.inizio, finish: t.fine }));
    const serie = motore.evmTimeSeries(dati.wbs, task, dati.snapshot.map((x) => ({ date: x.data, righe: x.righe })), SOGLIE);
    return { dati, task, serie };
  };
  const falliti = async () => (await notifiche()).filter((n) => /Loading failed|non trovato|Something went wrong/.test(n));

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await x(`//nav[@aria-label="Navigation sidebar"]`);
    await osservaNotifiche();
  });

  // A failed step leaves what the window showed and the notices it raised, to read beside the error.
  afterEach(async (t) => {
    if (!process.env.PERCORSO_DIAGNOSI) return;
    await salvaScreenshot(d, `percorso-diagnosi-${t.name.slice(0, 40).replace(/[^A-Za-z]+/g, "-")}`);
    console.log(t.name, JSON.stringify(await notifiche()));
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("Monday: the MS Project export is imported through the wizard and the controller signs in", async () => {
    await clicca(`//button[.//*[normalize-space()="New from MS Project export"]]`);
    await x(`//*[@data-testid="procedura-importazione"]`);
    await risposta(PIANO);
    await clicca(`//button[normalize-space()="Choose file…"]`);
    await x(`//li[@aria-current='step'][normalize-space()="Preview"]`);
    const valore = async (etichetta) => (await x(`//dt[normalize-space()="${etichetta}"]/following-sibling::dd[1]`, 20000)).getText();
    assert.equal(await valore("Tasks"), "22");
    assert.equal(await valore("Resources"), "2");
    assert.equal(await valore("Assignments"), "4");
    await fotografa("importazione-anteprima");
    await clicca(`//button[normalize-space()="Next"]`);
    await x(`//li[@aria-current='step'][normalize-space()="Baseline & BAC"]`);
    await clicca(`//button[normalize-space()="Next"]`);
    const data = await x(`//*[@id="data-stato-importazione"]`);
    await data.sendKeys("06/01/2003");
    await clicca(`//button[normalize-space()="Next"]`);
    assert.equal(await valore("Status date"), "2003-01-06");
    await fotografa("importazione-conferma");
    await risposta(PROGETTO);
    await clicca(`//button[normalize-space()="Import"]`);
    await attendiNotifica("Plan imported");
    await x(`//*[normalize-space()="Sign in to continue."]`);
    await fotografa("accesso");
    await accedi(d, "admin", "admin");
    await osservaNotifiche();

    // The administrator gives the controller an account of their own, with the role that manages baselines.
    await apri("User scopes");
    await x(`//td[normalize-space()="admin"]`);
    const utenti = `//form[.//button[normalize-space()="Add user"]]`;
    await scrivi(campo("Identifier", "input", utenti), "paola");
    await scrivi(campo("Name", "input", utenti), "Paola Conti");
    await scrivi(campo("Password", "input", utenti), CONTROLLER_PASSWORD);
    for (const ruolo of ["Plan coordinator", "Project engineer"]) {
      await clicca(`//fieldset[legend[normalize-space()="Roles"]]//label[normalize-space()="${ruolo}"]/input`);
    }
    const valori = () =>
      d.executeScript(`return [...document.evaluate(arguments[0], document, null, 9, null).singleNodeValue.querySelectorAll("input:not([type=checkbox])")].map((i) => i.value)`, utenti);
    assert.deepEqual(await valori(), ["paola", "Paola Conti", CONTROLLER_PASSWORD]);
    await clicca(`//button[normalize-space()="Add user"]`);
    await x(`//td[normalize-space()="Paola Conti"]`);
    await fotografa("utenti");
    await clicca(`//button[@aria-label="Log out"]`);
    await x(`//*[normalize-space()="Sign in to continue."]`);
    await accedi(d, "paola", CONTROLLER_PASSWORD);
    await x(`//*[normalize-space()="Paola Conti"]`);

    // The plan as the core holds it: 22 tasks, the two resources, and the links between them.
    const task = await comando("elenca_task");
    assert.equal(task.length, 22);
    assert.equal((await comando("risorse_elenco")).length, 2);
    await apri("Gantt");
    await x(`//button[normalize-space()="Export PDF"]`, 30000);
    await x(`//*[normalize-space()="Related Task 1b"]`);
    await fotografa("gantt");
  });

  test("Monday: the sync folder is set up, and a colleague's copy joins from the hub file", async () => {
    await apri("Synchronization");
    await risposta(HUB);
    await clicca(`//button[normalize-space()="Choose folder…"]`);
    await attendiNotifica("Sync folder configured");
    // The first workstation to point at an empty folder makes the hub from its own file: the new user and nothing
    // else is waiting to be pushed.
    await x(`//button[normalize-space()="Change folder…"]`);
    assert.ok(existsSync(join(HUB, "hub.evmproj")));
    copyFileSync(join(HUB, "hub.evmproj"), COLLEGA);
    await fotografa("sincronizzazione-hub");
  });

  test("Monday: WBS budgets are set and a budget baseline is locked", async () => {
    await apri("WBS");
    await x(`//h2[normalize-space()="Work breakdown structure (WBS)"]`);
    const budget = [
      ["1.1", "360000"],
      ["1.2", "2500"],
      ["1.3", "6000"],
      ["3", "64500"],
    ];
    for (const [codice, importo] of budget) {
      const xp = `//input[@aria-label="Budget for node ${codice}"]`;
      const salva = `${xp}/following-sibling::button[normalize-space()="Save"]`;
      await x(xp);
      // Save is live once the typed amount differs from the stored one. While the screen's first figures are still
      // coming in on a busy machine, an amount set by script was now and then seen wiped from the field: it is set
      // again then, as a user would type it again.
      for (let prova = 1; ; prova++) {
        await scrivi(xp, importo);
        try {
          const attendi = prova === 3 ? d.wait : d.attesaPrimaDiRiprovare;
          await attendi(() => abilitato(salva), 2500, `Save for ${codice} enabled`);
          break;
        } catch (e) {
          if (prova === 3) throw e;
        }
      }
      await clicca(salva);
      await attendiNotifica(`Budget for ${codice} saved`);
      // The editor is remounted with the stored budget after the reload.
      await d.wait(
        async () => (await d.executeScript(`return document.evaluate(arguments[0], document, null, 9, null).singleNodeValue?.value ?? null`, xp)) === importo,
        5000,
        `budget ${codice} reloaded`,
      );
    }
    const nodi = await comando("wbs_elenco");
    for (const [codice, importo] of budget) assert.equal(nodi.find((n) => n.codice === codice).budget, Number(importo));
    const diretto = nodi.reduce((t, n) => t + (n.budget ?? 0), 0);
    const migliaia = (n) => new Intl.NumberFormat("it-IT", { maximumFractionDigits: 0 }).format(n);
    await fotografa("wbs");

    await apri("Baseline and change requests", "baseline-cr");
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await x(`${radice}//p[starts-with(normalize-space(), "Direct BAC is computed from the WBS budget: ${migliaia(diretto)}")]`);
    await scrivi(campo("Baseline name", "input", radice), "Budget baseline W1");
    await scrivi(campo("Indirect BAC (€)", "input", radice), "43300");
    await scrivi(campo("Contingency (€)", "input", radice), "21650");
    await clicca(`${radice}//button[normalize-space()="Lock baseline"]`);
    const dialogo = await x(`//*[@role="dialog"][.//*[normalize-space()="Confirm baseline lock"]]`);
    assert.match(spazi(await dialogo.getText()), new RegExp(`"Budget baseline W1" will be locked with total BAC ${migliaia(diretto + 43300 + 21650).replaceAll(".", "\\.")} €`));
    await clicca(`//*[@role="dialog"]//button[normalize-space()="Confirm lock"]`);
    await attendiNotifica("Budget baseline locked");
    await x(`${radice}//*[@role="gridcell"][normalize-space()="Budget baseline W1"]`);
    await fotografa("baseline");
  });

  test("Wednesday and Friday: progress on two status dates, proposed and approved", async () => {
    const proponi = async (data, righe) => {
      await apri("Progress", "avanzamento");
      await scrivi(`//input[@aria-label="Status date of the proposals"]`, data);
      for (const [uid, pct, ac] of righe) {
        await scrivi(`//tr[@data-uid="${uid}"]//input[@aria-label="New % for ${uid}"]`, String(pct));
        await scrivi(`//tr[@data-uid="${uid}"]//input[@aria-label="Cumulative AC for ${uid}"]`, String(ac));
        await clicca(`//tr[@data-uid="${uid}"]//button[normalize-space()="Submit for approval"]`);
        await attendiNotifica(`Submitted for approval: ${uid}`);
        await x(`//tr[@data-uid="${uid}"][.//*[normalize-space()="pending approval"]]`);
      }
    };
    const approvaTutto = async (uids) => {
      await apri("Approvals", "approvazioni");
      assert.deepEqual((await comando("approvazioni_elenco")).map((v) => v.uid), uids);
      for (const uid of uids) {
        const riga = `//*[@data-schermata="approvazioni"]//tbody/tr[td[1][normalize-space()="${uid}"]]`;
        await clicca(`${riga}//button[normalize-space()="Approve"]`);
        await attendiNotifica(`Progress update for ${uid} approved`);
        // The queue is read again before the next decision: the row has left it.
        await d.wait(async () => !(await esiste(riga)), 5000, `the approved row ${uid} left the queue`);
      }
      await x(`//*[normalize-space()="No proposal waiting for approval."]`);
    };

    await proponi(PRIMA_DATA, [
      ["2", 25, 90000],
      ["23", 100, 43000],
      ["24", 60, 14000],
    ]);
    await fotografa("avanzamento");
    await apri("Approvals", "approvazioni");
    // Each proposal names the status date it reports on.
    for (const uid of ["2", "23", "24"]) {
      await x(`//*[@data-schermata="approvazioni"]//tr[td[1][normalize-space()="${uid}"]][td[3][normalize-space()="${itData(PRIMA_DATA)}"]]`);
    }
    await fotografa("approvazioni");
    await approvaTutto(["2", "23", "24"]);

    await proponi(SECONDA_DATA, [
      ["2", 55, 205000],
      ["24", 100, 23000],
    ]);
    await approvaTutto(["2", "24"]);

    const snapshot = await comando("snapshot_elenco");
    assert.deepEqual(
      snapshot.map((x) => [x.statusDate, x.source]),
      [
        [SECONDA_DATA, "manuale"],
        [PRIMA_DATA, "manuale"],
        ["2003-01-06", "import_piano"],
      ],
    );
    // The grid shows the newest approved figures.
    await apri("Progress", "avanzamento");
    await x(`//tr[@data-uid="2"]/td[3][normalize-space()="55 %"]`);
    await x(`//tr[@data-uid="23"]/td[3][normalize-space()="100 %"]`);
  });

  test("Friday: the dashboard and the forecast show the engine's figures at the second status date", async () => {
    const { serie } = await attesi();
    const punto = serie.punti.at(-1);
    assert.equal(serie.punti.length, 3);
    await apri("Dashboard", "dashboard");
    await x(`//h2[normalize-space()="EVM as of ${itData(SECONDA_DATA)}"]`);
    const r = await riquadri('[data-schermata="dashboard"]');
    euro(r.BAC, serie.bac);
    euro(r.PV, punto.pv);
    euro(r.EV, punto.ev);
    euro(r.AC, punto.ac);
    assert.equal(numero(r.AC), 205000 + 43000 + 23000);
    indice(r.CPI, punto.evm.cpi);
    indice(r.SPI, punto.evm.spi);
    euro(r.EAC, punto.evm.eac);
    euro(r.VAC, punto.evm.vac);
    euro(r["Budget baseline"], (await comando("wbs_elenco")).reduce((t, n) => t + (n.budget ?? 0), 0) + 43300 + 21650);
    await d.wait(
      async () => (await d.executeScript(`return document.querySelectorAll('[data-schermata="dashboard"] canvas').length`)) >= 2,
      5000,
      "the two charts are drawn",
    );
    await fotografa("dashboard");

    await apri("Forecast", "forecast");
    const f = await riquadri('[data-schermata="forecast"]');
    euro(f.ETC, punto.evm.etc);
    euro(f["EAC (base)"], punto.evm.eac);
    indice(f.TCPI, punto.evm.tcpi);
    await fotografa("forecast");
  });

  test("Friday: a change request is raised and approved into a new locked baseline", async () => {
    await apri("Baseline and change requests", "baseline-cr");
    const radice = `//*[@data-schermata="baseline-cr"]`;
    await scheda(radice, "Change request");
    await scrivi(campo("Reason", "input", radice), "Second resource extended to the relationship tasks");
    await scrivi(campo("Δ cost (€)", "input", radice), "12000");
    await scrivi(campo("Δ duration (days)", "input", radice), "5");
    await clicca(`${radice}//button[normalize-space()="Request change"]`);
    await attendiNotifica("Change request recorded");
    await clicca(`${radice}//*[@data-griglia="change-request"]//button[normalize-space()="Approve"]`);
    await attendiNotifica("Change request approved: new baseline created");
    await x(`${radice}//*[@data-griglia="change-request"]//*[@role="gridcell"][starts-with(normalize-space(), "Paola Conti on ")]`);
    await fotografa("change-request");
    await scheda(radice, "Baseline");
    await x(`${radice}//*[@data-griglia="baseline"]//*[@role="gridcell"][normalize-space()="Budget baseline W1 — CR #1"]`);
    const elenco = await comando("baseline_elenco");
    const nuova = elenco.find((b) => b.nome === "Budget baseline W1 — CR #1" || b.name === "Budget baseline W1 — CR #1");
    assert.ok(nuova, JSON.stringify(elenco));
  });

  test("Friday: the site team's Kanban cards are moved", async () => {
    await apri("Kanban", "kanban");
    await scrivi(`//input[@placeholder="New board name"]`, "Site works");
    await clicca(`//button[normalize-space()="New board" or @aria-label="New board"]`);
    await attendiNotifica("Board created");
    const lavagna = (await comando("kanban_lavagne"))[0].id;
    for (const uid of ["2", "24"]) {
      await scrivi(`//label[.//span[normalize-space()="Assign a task to this board"]]//select`, uid);
      await clicca(`//button[normalize-space()="Assign" or @aria-label="Assign"]`);
      await x(`//button[@aria-label="Remove ${uid} from this board"]`);
    }
    for (const [nome, fatta] of [["To do", false], ["Doing", false], ["Done", true]]) {
      await scrivi(`//section[.//h2[normalize-space()="New column"]]//input[not(@type="checkbox")]`, nome);
      if (fatta) await (await x(`//section[.//h2[normalize-space()="New column"]]//input[@type="checkbox"]`)).click();
      await clicca(`//button[normalize-space()="New column" or @aria-label="New column"]`);
      await x(`//button[@aria-label="Collapse column ${nome}"]`);
    }
    for (const [uid, nome, ore] of [
      ["2", "Survey of the second area", "6"],
      ["2", "Formwork drawings", "10"],
      ["24", "Install the assigned equipment", "8"],
    ]) {
      await clicca(`//button[normalize-space()="Add card" or @aria-label="Add card"]`);
      const forma = `//form[.//input[@placeholder="Sub-task name"]]`;
      await scrivi(`${forma}//select[@aria-label="Task"]`, uid);
      await scrivi(`${forma}//input[@placeholder="Sub-task name"]`, nome);
      await scrivi(`${forma}//input[@aria-label="Hours"]`, ore);
      await clicca(`${forma}//button[normalize-space()="Add"]`);
      await attendiNotifica("Sub-task created");
      await x(`//li[@data-carta][.//button[@aria-label="Compact sub-task ${nome}"]]`);
      await chiudiNotifiche();
    }
    const colonne = async () => {
      const c = await comando("kanban_colonne", { boardId: lavagna });
      const carte = await comando("kanban_sottotask_elenco", { boardId: lavagna });
      return Object.fromEntries(c.map((col) => [col.nome, carte.filter((k) => k.colonnaId === col.id).map((k) => k.nome).sort()]));
    };
    const prima = await colonne();
    assert.equal(prima["To do"].length, 3, JSON.stringify(prima));
    const carta = (nome) => x(`//li[@data-carta][.//button[@aria-label="Compact sub-task ${nome}" or @aria-label="Expand sub-task ${nome}"]]`);
    const colonna = (nome) => x(`//div[@data-colonna][.//button[@aria-label="Collapse column ${nome}"]]`);
    const maniglia = (nome) => x(`//button[@aria-label="Drag sub-task ${nome}"]`);
    // A drag the pointer sensor did not pick up on a busy machine moves nothing: the card is dragged again, as a
    // user would.
    const sposta = async (nome, verso) => {
      for (let prova = 1; ; prova++) {
        await trascina(d, await maniglia(nome), await colonna(verso), { inBasso: true });
        try {
          const attendi = prova === 2 ? d.wait : d.attesaPrimaDiRiprovare;
          await attendi(async () => (await colonne())[verso].includes(nome), 8000, `the card did not reach ${verso}`);
          return;
        } catch (e) {
          if (prova === 2) throw e;
        }
      }
    };
    await sposta("Survey of the second area", "Done");
    await sposta("Formwork drawings", "Doing");
    assert.deepEqual(await colonne(), {
      "To do": ["Install the assigned equipment"],
      Doing: ["Formwork drawings"],
      Done: ["Survey of the second area"],
    });
    await carta("Formwork drawings");
    await fotografa("kanban");
  });

  test("Friday: the daily report is written and the week's progress attached to it", async () => {
    // The report is the one of the day the core dated the week's proposals with (its clock, not this file's: a run
    // that crosses midnight records them on the next day). Should the proposals straddle a midnight, the report
    // takes those of the later day.
    const voci = await comando("storico_avanzamento_progetto");
    assert.equal(voci.length, 5, JSON.stringify(voci));
    const giorni = voci.map((v) => v.registratoIl.slice(0, 10)).sort();
    OGGI = giorni.at(-1);
    const delGiorno = giorni.filter((g) => g === OGGI).length;
    const allegate = delGiorno === 1 ? "Attached 1 progress entry" : `Attached ${delGiorno} progress entries`;
    await apri("Daily Report", "daily-report");
    await scrivi(`//form[.//button[normalize-space()="New daily report"]]//input`, OGGI);
    await clicca(`//button[normalize-space()="New daily report"]`);
    await attendiNotifica("Daily report created");
    await x(`//h2[normalize-space()="Day: ${OGGI}"]`);
    await scrivi(`//textarea[@aria-label="Note — ${OGGI}"]`, "Progress of the week recorded at two status dates; change request #1 approved.");
    await clicca(`//button[normalize-space()="Save note"]`);
    await attendiNotifica("Note saved");
    await clicca(`//button[starts-with(normalize-space(), "Attach unlinked progress")]`);
    await attendiNotifica(allegate);
    await x(`//button[normalize-space()="Attach unlinked progress (${delGiorno} already linked)"]`);
    await fotografa("daily-report");
  });

  test("Friday: the status report and the workbook are written", async () => {
    await apri("Status Report");
    await x(`//iframe[@title="Report preview"]`, 60000);
    await risposta(REPORT);
    await clicca(`//button[normalize-space()="Export HTML"]`);
    await d.wait(() => existsSync(REPORT), 60000, "the status report file");
    const html = readFileSync(REPORT, "utf8");
    assert.match(html, /Report hash [0-9a-f]{16}/);
    assert.ok(html.includes("Executive summary"));
    await fotografa("status-report");

    await risposta(WORKBOOK);
    await menu("File", "Export Excel workbook…");
    await attendiNotifica("Workbook exported");
    const letto = await comando("anteprima_workbook", { percorso: WORKBOOK });
    assert.equal(letto.meta.schemaVersion, 2);
  });

  test("Friday: a version is saved, pushed to the hub and pulled into the colleague's copy", async () => {
    await clicca(`//footer//button[@data-stato-salvataggio]`);
    const bottone = await x(`//button[@data-azione='salva-versione']`);
    await d.wait(async () => /^Save version \(\d+\)$/.test(await bottone.getText()), 10000, "changes waiting for a version");
    await clicca(`//button[@data-azione='salva-versione']`);
    await attendiNotifica("Version saved");
    await d.wait(async () => (await bottone.getText()) === "Save version", 10000);
    await fotografa("cronologia-versioni");

    await apri("Synchronization");
    await clicca(`//button[normalize-space()="Push"]`);
    await attendiNotifica("Pushed — hub is now at revision 1");
    await fotografa("sincronizzazione-push");

    // The colleague opens the copy made on Monday from the hub file, which already names the folder, and pulls.
    await apriProgettoEAccedi(d, COLLEGA, "admin", "admin");
    await osservaNotifiche();
    await apri("Synchronization");
    await x(`//*[contains(normalize-space(), "${HUB}")]`);
    await clicca(`//button[normalize-space()="Pull"]`);
    await x(`//h2[normalize-space()="Pull preview"]`);
    await fotografa("sincronizzazione-anteprima-pull");
    await clicca(`//button[normalize-space()="Apply pull"]`);
    await attendiNotifica("now at revision 1");
    await fotografa("sincronizzazione-pull");

    // What travels between copies arrived: the plan, the budgets, the baselines, the board and the day's report.
    // Status dates and progress entries stay with the copy that recorded them.
    const riepilogo = async (percorso) => {
      const lavagne = await comando("kanban_lavagne", {}, percorso);
      return {
        task: (await comando("elenca_task", {}, percorso)).map((t) => `${t.uid}|${t.nome}`).sort(),
        budget: (await comando("wbs_elenco", {}, percorso)).map((n) => `${n.codice}|${n.budget}`).sort(),
        baseline: (await comando("baseline_elenco", {}, percorso)).map((b) => b.nome).sort(),
        lavagne: lavagne.map((l) => l.nome),
        carte: (await comando("kanban_sottotask_elenco", { boardId: lavagne[0]?.id ?? 0 }, percorso)).map((k) => k.nome).sort(),
        giorni: (await comando("daily_report_elenco_giorni", {}, percorso)).map((g) => g.data),
      };
    };
    const qui = await riepilogo(COLLEGA);
    assert.deepEqual(qui, await riepilogo(PROGETTO));
    assert.equal(qui.carte.length, 3);
    assert.deepEqual(qui.giorni, [OGGI]);
    assert.deepEqual((await comando("snapshot_elenco", {}, COLLEGA)).map((x) => x.statusDate), ["2003-01-06"]);

    // The colleague's dashboard measures against the budgets that came with the pull.
    const dati = await comando("dati_monitoraggio", {}, COLLEGA);
    const serie = motore.evmTimeSeries(dati.wbs, dati.task.map((t) => ({ ...t, start: t.inizio, finish: t.fine })), dati.snapshot.map((x) => ({ date: x.data, righe: x.righe })), SOGLIE);
    await apri("Dashboard", "dashboard");
    await x(`//h2[normalize-space()="EVM as of ${itData("2003-01-06")}"]`);
    await d.wait(async () => Math.abs(numero((await riquadri('[data-schermata="dashboard"]')).BAC ?? "0") - serie.bac) <= 0.5, 10000, "the pulled budgets in BAC");
    await fotografa("dashboard-collega");
    assert.deepEqual(await falliti(), []);
  });
});
