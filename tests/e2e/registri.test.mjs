// The site registers in the real window: a daily report with custom fields of every type and progress attached to
// it; a punch item and an open point raised, started, closed and verified on screen, the verification refused for a
// project engineer (no button, and the core refuses the command) and done by a supervisor; both CSV exports written
// and compared byte for byte with the expected files.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { Key } from "selenium-webdriver";
import { apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot, scriviCampo, By, until } from "./sessione.mjs";

const ATTESI = join(dirname(fileURLToPath(import.meta.url)), "attesi");
const cartella = mkdtempSync(join(tmpdir(), "orvana-registri-"));
const PROGETTO = join(cartella, "residenza-parco.evmproj");
const PASSWORD = "Cantiere-2025";
// The day of today's report: the one the core dated the progress recorded in before() with (its clock, not this
// file's, which may have read the day before a midnight).
let OGGI;

describe("site registers", () => {
  let s;
  let d;
  const id = {};

  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const rifiuto = async (nome, args) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok("errore" in r, `${nome} was accepted`);
    return r.errore;
  };

  const trova = (xpath, ms = 10000) => d.wait(until.elementLocated(By.xpath(xpath)), ms);
  const campo = (etichetta, tag = "input") => `//label[span[normalize-space()="${etichetta}"]]//${tag}`;

  const scrivi = (xpath, testo) => scriviCampo(d, xpath, testo);
  const clicca = (xpath) => cliccaXpath(d, xpath);

  /** Waits for a notice with this title (and description, when given), then dismisses every notice. */
  const notifica = async (titolo, descrizione) => {
    const x = descrizione
      ? `//*[@role="status"][.//div[normalize-space()="${titolo}"]][.//div[normalize-space()="${descrizione}"]]`
      : `//*[@role="status"][.//div[normalize-space()="${titolo}"]]`;
    await trova(x, 5000);
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
  };

  const apri = async (etichetta, schermata) => {
    await d
      .findElement(By.xpath(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`))
      .click();
    await d.wait(until.elementLocated(By.css(`[data-schermata="${schermata}"]`)), 10000);
  };

  const accedi = async (uid) => {
    const identificativo = await d.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
    await identificativo.sendKeys(uid);
    await d.findElement(By.css('input[type="password"]')).sendKeys(PASSWORD, Key.ENTER);
    await d.wait(until.elementLocated(By.css('nav[aria-label="Navigation sidebar"]')), 10000);
  };

  const fotografa = async (nome) => {
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await d.executeScript(`document.querySelector("[data-schermata]")?.scrollTo(0, 0)`);
    await new Promise((x) => setTimeout(x, 500));
    await salvaScreenshot(d, nome);
  };

  /** The row of an item on the register screen, by its description. */
  const rigaVoce = (descrizione) => `//tr[@data-voce][td[normalize-space()=${JSON.stringify(descrizione)}]]`;

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    try {
      await d.manage().window().setRect({ width: 1366, height: 900 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: PROGETTO, nome: "Residenza Parco" });
    const admin = 1;
    await comando("crea_utente", { attoreId: admin, uid: "sara", nome: "Sara Bianchi", password: PASSWORD, ruoli: ["supervisore"] });
    await comando("crea_utente", { attoreId: admin, uid: "pino", nome: "Pino Verdi", password: PASSWORD, ruoli: ["project_engineer"] });
    const utenti = await comando("utenti_elenco");
    id.sara = utenti.find((u) => u.uid === "sara").id;
    id.pino = utenti.find((u) => u.uid === "pino").id;
    const facciata = await comando("crea_task", { input: { nome: "Facciata nord", inizio: "2025-03-03", fine: "2025-05-30" } });
    const scala = await comando("crea_task", { input: { nome: "Vano scala B", inizio: "2025-03-10", fine: "2025-04-30" } });
    assert.deepEqual([facciata.uid, scala.uid], ["1", "2"]);

    // Earlier days of the journal, and today's progress recorded before today's report exists: it stays unlinked.
    await comando("daily_report_crea_giorno", { attoreId: id.pino, data: "2025-03-12", nota: "Getto solaio piano primo, 38 m³." });
    await comando("daily_report_crea_giorno", { attoreId: id.pino, data: "2025-03-13", nota: "Disarmo parziale; consegna ponteggi lato nord." });
    await comando("registra_avanzamento", { uid: "1", pct: 35, nota: "Posa pannelli isolanti" });
    await comando("daily_report_crea_campo", { nome: "Gru noleggiata", tipo: "text" });

    // Register items of the day, written through the commands; the screens raise one each of their own below.
    id.p1 = await comando("punch_list_crea", {
      attoreId: id.pino, descrizione: "Sigillante mancante sul giunto 3", taskUid: "1", categoria: "Finiture",
      gravita: "critical", ownerUid: "sara", scadenza: "05/04/2025",
    });
    id.p2 = await comando("punch_list_crea", {
      attoreId: id.pino, descrizione: "-2 battiscopa da sostituire", categoria: "Finiture", gravita: "major", ownerUid: "pino",
    });
    await comando("punch_list_avvia", { id: id.p2 });
    id.p3 = await comando("punch_list_crea", {
      descrizione: 'Cavo "FG16" non etichettato', categoria: "Impianti", gravita: "minor", scadenza: "2025-03-20",
    });
    await comando("punch_list_chiudi", { id: id.p3 });
    id.o1 = await comando("open_point_crea", {
      attoreId: id.pino, descrizione: "Certificato di conformità impianto elettrico", taskUid: "1", priorita: "high",
      ownerUid: "sara", scadenza: "2025-05-30",
    });

    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", PROGETTO);
    await d.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
    await (await trova(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`, 5000)).click();
    await accedi("pino");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("a daily report with a field of each type, a refused number, and progress attached", async () => {
    await apri("Daily Report", "daily-report");
    await trova(`//tr[@data-giorno="2025-03-13"]`);
    const giornoDiRegistrazione = async () => (await comando("storico_avanzamento_progetto")).map((v) => v.registratoIl.slice(0, 10));
    [OGGI] = await giornoDiRegistrazione();
    await scrivi(`//form[.//button[normalize-space()="New daily report"]]//input`, OGGI);
    await clicca(`//button[normalize-space()="New daily report"]`);
    await notifica("Daily report created");
    await trova(`//h2[normalize-space()="Day: ${OGGI}"]`);
    await trova(`//button[normalize-space()="Attach unlinked progress (0 already linked)"]`);

    // Four fields defined on screen, one of each type; the command-made one is switched off.
    for (const [nome, tipo] of [["Addetti in cantiere", "number"], ["Pioggia", "boolean"], ["Meteo", "text"], ["Note sicurezza", "markdown"]]) {
      await scrivi(campo("Field name"), nome);
      await scrivi(campo("Type", "select"), tipo);
      await clicca(`//button[normalize-space()="New field"]`);
      await notifica("Field created");
      await trova(`//form[@data-campo="${nome}"]`);
    }
    await clicca(`//tr[@data-campo-def="Gru noleggiata"]//input[@type="checkbox"]`);
    // Counted in the page: an element handle taken while React removes the form could go stale in between.
    await d.wait(async () => (await d.executeScript(`return document.querySelectorAll('form[data-campo="Gru noleggiata"]').length`)) === 0, 5000);

    const giorno = (await comando("daily_report_elenco_giorni"))[0];
    assert.equal(giorno.data, OGGI);
    const valori = async () =>
      Object.fromEntries((await comando("daily_report_dati_giorno", { id: giorno.id })).campi.map((c) => [c.nome, c.valore]));

    await scrivi(`//form[@data-campo="Addetti in cantiere"]//input`, "14");
    await clicca(`//form[@data-campo="Addetti in cantiere"]//button[normalize-space()="Save"]`);
    await d.wait(async () => (await valori())["Addetti in cantiere"] === "14", 5000);
    // A decimal comma is no number: Save is refused with a notice, nothing is sent, the stored 14 stays.
    await scrivi(`//form[@data-campo="Addetti in cantiere"]//input`, "14,5");
    await clicca(`//form[@data-campo="Addetti in cantiere"]//button[normalize-space()="Save"]`);
    await notifica("Field value not saved");
    assert.equal((await valori())["Addetti in cantiere"], "14");
    await scrivi(`//form[@data-campo="Addetti in cantiere"]//input`, "14");

    await clicca(`//form[@data-campo="Pioggia"]//input[@type="checkbox"]`);
    await clicca(`//form[@data-campo="Pioggia"]//button[normalize-space()="Save"]`);
    // Each save reloads the day's fields: the next field is typed once that reload is in. (Typing straight on is
    // what a user does, and the screen keeps such text; on a heavily loaded machine the scripted input was still seen
    // lost now and then, so the test does not lean on it.)
    await d.wait(async () => (await valori()).Pioggia === "1", 5000);
    await new Promise((r) => setTimeout(r, 300));
    await scrivi(`//form[@data-campo="Meteo"]//input`, "Sereno, 12 °C, vento debole");
    await clicca(`//form[@data-campo="Meteo"]//button[normalize-space()="Save"]`);
    await d.wait(async () => (await valori()).Meteo !== null, 5000);
    await new Promise((r) => setTimeout(r, 300));
    await scrivi(`//form[@data-campo="Note sicurezza"]//textarea`, "- Verificati **parapetti** piano terzo\n- DPI: tutti conformi");
    await clicca(`//form[@data-campo="Note sicurezza"]//button[normalize-space()="Save"]`);
    // Each Save answers on its own: wait for every value, not only the last one clicked.
    try {
      await d.wait(async () => {
        const v = await valori();
        return v["Note sicurezza"] !== null && v.Meteo !== null && v.Pioggia !== null;
      }, 15000);
    } catch (e) {
      // What the screen holds beside what the file holds tells a lost keystroke from a save never sent.
      const schermo = await d.executeScript(
        `return [...document.querySelectorAll('form[data-campo]')].map((f) => [f.dataset.campo, (f.querySelector('input[type=text],textarea') ?? {}).value]);`,
      );
      assert.fail(`${e.message}; stored ${JSON.stringify(await valori())}; on screen ${JSON.stringify(schermo)}`);
    }
    assert.deepEqual(await valori(), {
      "Addetti in cantiere": "14",
      Meteo: "Sereno, 12 °C, vento debole",
      "Note sicurezza": "- Verificati **parapetti** piano terzo\n- DPI: tutti conformi",
      Pioggia: "1",
    });

    await scrivi(`//textarea[@aria-label="Note — ${OGGI}"]`, "Montaggio facciata ventilata lato nord; sopralluogo DL ore 11.");
    await clicca(`//button[normalize-space()="Save note"]`);
    await notifica("Note saved");

    // Today's progress entered before the report existed is attached only on request, once.
    await clicca(`//button[starts-with(normalize-space(), "Attach unlinked progress")]`);
    await notifica("Attached 1 progress entry");
    await trova(`//button[normalize-space()="Attach unlinked progress (1 already linked)"]`);
    await clicca(`//button[starts-with(normalize-space(), "Attach unlinked progress")]`);
    await notifica("No unlinked progress entry found for this date");
    // Progress entered now that the report exists links itself.
    await comando("registra_avanzamento", { uid: "2", pct: 10, nota: "Tracce impianto" });
    // Unless the core's day has moved past a midnight since: then it belongs to a day that has no report yet.
    const collegate = (await giornoDiRegistrazione()).filter((g) => g === OGGI).length;
    await d.executeScript(`window.dispatchEvent(new KeyboardEvent("keydown", { key: "F5", bubbles: true }))`);
    await trova(`//button[normalize-space()="Attach unlinked progress (${collegate} already linked)"]`);
    await fotografa("registri-daily-report");
    await d.executeScript(`const r = document.querySelector('[data-schermata="daily-report"]'); r.scrollTo(0, r.scrollHeight)`);
    await new Promise((x) => setTimeout(x, 300));
    await salvaScreenshot(d, "registri-daily-report-campi");
  });

  test("a punch item raised, started and closed by a project engineer, who may not verify it", async () => {
    await apri("Punch List", "punch-list");
    await trova(rigaVoce("Sigillante mancante sul giunto 3"));
    await scrivi(campo("Description"), "Ripresa intonaco vano scala B");
    await scrivi(campo("Task UID (optional)"), "  2 ");
    await scrivi(campo("Category (optional)"), "Murature");
    await scrivi(campo("Severity", "select"), "major");
    await scrivi(campo("Owner (optional)", "select"), "sara");
    await scrivi(`//label[span[normalize-space()="Due date (optional)"]]//input`, "15/04/2025");
    await clicca(`//button[@type="submit"][normalize-space()="New punch item"]`);
    await notifica("Punch item created");
    const riga = rigaVoce("Ripresa intonaco vano scala B");
    await trova(`${riga}[td[normalize-space()="2 — Vano scala B"]][td[normalize-space()="15/04/2025"]]`);
    id.p4 = Number(await d.findElement(By.xpath(riga)).getAttribute("data-voce"));

    await clicca(`${riga}//button[@aria-label="Start"]`);
    await trova(`${riga}[.//span[normalize-space()="In progress"]]`);
    await clicca(`${riga}//button[normalize-space()="Close"]`);
    await trova(`${riga}[.//span[normalize-space()="Closed"]]`);
    assert.equal((await d.findElements(By.xpath(`//button[normalize-space()="Verify"]`))).length, 0);
    // The core refuses too, whatever the screen shows.
    assert.equal(
      await rifiuto("punch_list_verifica", { attoreId: id.pino, id: id.p4 }),
      "Pino Verdi non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)",
    );
    // A second click from a stale screen: the core's sentence, nothing changed.
    assert.equal(await rifiuto("punch_list_chiudi", { id: id.p4 }), "punch item non trovato o già chiuso");
    await fotografa("registri-punch-list-pe");
  });

  test("an open point raised, started and closed by the project engineer", async () => {
    await apri("Open Points", "open-point");
    await trova(rigaVoce("Certificato di conformità impianto elettrico"));
    id.o2 = await comando("open_point_crea", { descrizione: "@manutenzione: contratto da firmare", priorita: "low" });
    await comando("open_point_avvia", { id: id.o2 });
    await scrivi(campo("Description"), "Consegna chiavi e manuali d'uso");
    await scrivi(`//label[span[normalize-space()="Due date (optional)"]]//input`, "2025-06-30");
    await clicca(`//button[@type="submit"][normalize-space()="New open point"]`);
    await notifica("Open point created");
    const riga = rigaVoce("Consegna chiavi e manuali d'uso");
    await trova(riga);
    id.o3 = Number(await d.findElement(By.xpath(riga)).getAttribute("data-voce"));
    await clicca(`${riga}//button[@aria-label="Start"]`);
    await trova(`${riga}[.//span[normalize-space()="In progress"]]`);
    await clicca(`${riga}//button[normalize-space()="Close"]`);
    await trova(`${riga}[.//span[normalize-space()="Closed"]]`);
    assert.equal((await d.findElements(By.xpath(`//button[normalize-space()="Verify"]`))).length, 0);
    assert.equal(
      await rifiuto("open_point_verifica", { attoreId: id.pino, id: id.o3 }),
      "Pino Verdi non ha nessuno dei ruoli richiesti (supervisore, coordinatore_piano)",
    );
  });

  test("a supervisor verifies both and exports the registers, byte for byte as expected", async () => {
    await clicca(`//button[@aria-label="Log out"]`);
    await accedi("sara");

    await apri("Punch List", "punch-list");
    const riga = rigaVoce("Ripresa intonaco vano scala B");
    await clicca(`${riga}//button[normalize-space()="Verify"]`);
    await trova(`${riga}[.//span[normalize-space()="Verified"]]`);
    // Only the closed item offers Verify now.
    assert.equal((await d.findElements(By.xpath(`//button[normalize-space()="Verify"]`))).length, 1);
    const verificata = (await comando("punch_list_elenco")).find((v) => v.id === id.p4);
    assert.equal(verificata.verifiedByNome, "Sara Bianchi");
    await fotografa("registri-punch-list");

    const csvPunch = join(cartella, "punch-list.csv");
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", csvPunch);
    await clicca(`//button[normalize-space()="Export CSV"]`);
    await d.wait(async () => { try { readFileSync(csvPunch); return true; } catch { return false; } }, 5000);
    assert.ok(readFileSync(csvPunch).equals(readFileSync(join(ATTESI, "punch-list.csv"))), readFileSync(csvPunch, "utf8"));

    // The filter narrows the table and the export; the tiles keep counting the whole register.
    await clicca(`//button[@aria-pressed][normalize-space()="Closed"]`);
    await trova(`//tr[@data-voce][td[normalize-space()='Cavo "FG16" non etichettato']]`);
    assert.equal((await d.findElements(By.css("tr[data-voce]"))).length, 1);
    const csvChiusi = join(cartella, "punch-list-closed.csv");
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", csvChiusi);
    await clicca(`//button[normalize-space()="Export CSV"]`);
    await d.wait(async () => { try { readFileSync(csvChiusi); return true; } catch { return false; } }, 5000);
    assert.equal(readFileSync(csvChiusi, "utf8").split("\n").length, 3);
    // Choosing an existing file replaces nothing.
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", csvPunch);
    await clicca(`//button[normalize-space()="Export CSV"]`);
    await notifica("Export failed", `il file ${csvPunch} esiste già`);

    await apri("Open Points", "open-point");
    const rigaOp = rigaVoce("Consegna chiavi e manuali d'uso");
    await clicca(`${rigaOp}//button[normalize-space()="Verify"]`);
    await trova(`${rigaOp}[.//span[normalize-space()="Verified"]]`);
    await fotografa("registri-open-point");
    const csvOp = join(cartella, "open-points.csv");
    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", csvOp);
    await clicca(`//button[normalize-space()="Export CSV"]`);
    await d.wait(async () => { try { readFileSync(csvOp); return true; } catch { return false; } }, 5000);
    assert.ok(readFileSync(csvOp).equals(readFileSync(join(ATTESI, "open-points.csv"))), readFileSync(csvOp, "utf8"));
  });
});
