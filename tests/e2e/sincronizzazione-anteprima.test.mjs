// Synchronization in the real window, on a plan imported from a file: Pull with changes not saved in a version says so
// before any preview, with the button that saves them; the preview lists only what the pull changes here, this copy's
// value first and amounts as amounts; unticking this copy's report that another copy replaced unticks that row alone,
// and the apply names what it left out with it; "Last pull" gives each removal its own reason and is still
// there after a visit to another screen. The other copy works through the command layer, as another computer would.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, invocaDallaPagina, until } from "./sessione.mjs";
import { aiutiSincronizzazione } from "./sincronizzazione-aiuti.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-sync-anteprima-"));
const PIANO = join(cartella, "pila.csv");
const A = join(cartella, "pila-ufficio.evmproj");
const B = join(cartella, "pila-cantiere.evmproj");
const HUB = join(cartella, "nas", "pila-hub");
const IERI = "2026-12-16";
const OGGI = "2026-12-17";

describe("synchronization screen: the pull preview of an imported plan, and what the pull did", () => {
  let s;
  let d;
  let comando, xp, testo, trova, premi, fotografa, blocco;

  const pannello = `//*[@data-testid="ultimo-pull"]`;
  const voceSidebar = (nome) => `//nav[@aria-label="Navigation sidebar"]//button[${testo(nome)} or @aria-label="${nome}"]`;

  /** A day's report with its note and its "Meteo" field, on the copy at `f`. */
  const giornata = async (f, data, nota, meteo) => {
    const giorno = await comando(f, "daily_report_crea_giorno", { data, nota });
    const campo = (await comando(f, "daily_report_elenco_campi")).find((c) => c.nome === "Meteo");
    await comando(f, "daily_report_imposta_valore_campo", { giornoId: giorno.id, campoId: campo.id, valore: meteo });
  };

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    ({ comando, xp, testo, trova, premi, fotografa, blocco } = aiutiSincronizzazione(d));
    try {
      await d.manage().window().setRect({ width: 1280, height: 860 });
    } catch {
      /* the window keeps its size */
    }
    writeFileSync(PIANO, "UID,Nome,Inizio,Fine,Costo,WBS\n1,Scavo,2026-03-02,2026-03-06,8400,1\n2,Getto,2026-03-09,2026-03-13,5000,1\n");
    const importato = await invocaDallaPagina(d, "commit_plan_import", { origine: PIANO, destinazione: A, nome: "Pila 3", opzioni: {} });
    assert.ok(!("errore" in importato), importato.errore);
    await comando(A, "imposta_budget_wbs", { codice: "1", budget: 8400 });
    await comando(A, "daily_report_crea_campo", { nome: "Meteo", tipo: "text" });
    await comando(A, "salva_versione");
    await comando(A, "sync_configura_hub", { cartella: HUB });
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 1);
    copyFileSync(join(HUB, "hub.evmproj"), B);
    await comando(B, "sync_configura_hub", { cartella: HUB });

    // The office copy (this window) writes today's report and pushes it first.
    await giornata(A, OGGI, "Armatura pila 3", "sereno");
    await comando(A, "salva_versione");
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 2);

    // The site copy writes today's report too and keeps its own in its pull; it renames an imported task, raises the
    // budget and writes yesterday's report, and pushes.
    await giornata(B, OGGI, "Fermo per vento", "vento");
    await comando(B, "salva_versione");
    const anteprimaB = await comando(B, "sync_anteprima_pull");
    const risoluzioni = anteprimaB.conflitti.map((c) => ({
      entity: c.entity,
      entityGlobalUid: c.entityGlobalUid,
      campo: c.tipo.tipo === "campoDiverso" ? c.tipo.campo : null,
      lato: "mio",
    }));
    await comando(B, "sync_applica_pull", { risoluzioni, escludi: [] });
    const scavo = (await comando(B, "elenca_task")).find((t) => t.nome === "Scavo");
    await comando(B, "task_imposta_nome", { id: scavo.id, nome: "Scavo fondazioni" });
    await comando(B, "imposta_budget_wbs", { codice: "1", budget: 9000 });
    await giornata(B, IERI, "Getto completato", "pioggia");
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 3);

    // The office copy writes yesterday's report of its own, not yet saved in a version.
    await giornata(A, IERI, "Gru ferma", "nuvoloso");
    await apriProgettoEAccedi(d, A, "admin", "admin");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("Pull with unsaved changes says so before any preview, and saves them from there", async () => {
    await premi(voceSidebar("Synchronization"));
    await premi(`//button[${testo("Pull")}]`);
    const avviso = await trova(xp(`//*[@data-testid="pull-non-salvate"]`));
    assert.match(await avviso.getText(), /changes are not saved in a version yet\. A pull applies only over saved versions/);
    assert.equal((await d.findElements(xp(`//h2[${testo("Pull preview")}]`))).length, 0);
    await fotografa("sincronizzazione-pull-non-salvate");
    await premi(`//*[@data-testid="pull-non-salvate"]//button[starts-with(normalize-space(), "Save version (")]`);
    await d.wait(async () => (await d.findElements(xp(`//*[@data-testid="pull-non-salvate"]`))).length === 0, 10000);
    assert.equal((await comando(A, "sync_stato")).modificheNonSalvate, 0);
  });

  test("the preview lists only what changes here, this copy's value first, amounts as they travel", async () => {
    await premi(`//button[${testo("Pull")}]`);
    await trova(xp(`//h2[${testo("Pull preview")}]`));
    const task = await (await trova(xp(blocco("Task 1 · Scavo fondazioni")))).getText();
    assert.match(task, /Name: Scavo → Scavo fondazioni/);
    for (const invariato of ["Start", "Finish", "UID", "Critical", "Milestone", "Summary", "WBS:", "— →"]) {
      assert.ok(!task.includes(invariato), `${invariato} in:\n${task}`);
    }
    const wbs = await (await trova(xp(blocco("WBS 1")))).getText();
    assert.match(wbs, /Budget \(BAC\): 8400 → 9000/);
    assert.ok(!wbs.includes("— →"), wbs);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(`//h2[${testo("Pull preview")}]`)));
    await fotografa("sincronizzazione-anteprima-importato");
  });

  test("unticking this copy's replaced report unticks that row alone; the apply names what it left out with it", async () => {
    const giorno = "17/12/2026";
    const mio = `${blocco(`Daily report ${giorno}`)}[.//*[${testo("Made on this copy")}]]`;
    const loro = `${blocco(`Daily report ${giorno}`)}[.//*[${testo("New")}]]`;
    const campoLoro = blocco(`Field «Meteo» · daily report ${giorno}`);
    // Yesterday's report clashes with this copy's own: this copy keeps its own.
    await premi(`${blocco("Both copies made")}//button[${testo("Keep mine")}]`);

    await premi(`${mio}//input[@type="checkbox"]`);
    await d.wait(async () => !(await (await trova(xp(`${mio}//input[@type="checkbox"]`))).isSelected()), 10000, mio);
    // The checkbox adds its own row to what is left out, and no other.
    for (const x of [loro, campoLoro, blocco("Task 1 · Scavo fondazioni")]) {
      assert.ok(await (await trova(xp(`${x}//input[@type="checkbox"]`))).isSelected(), x);
    }
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", await trova(xp(loro)));
    await fotografa("sincronizzazione-anteprima-esclusa-da-sola");

    // The apply leaves out the unticked row and what cannot come in without it (the other copy's report of that day
    // and its field), and names all three.
    await premi(`//button[${testo("Apply pull")}]`);
    const escluse = await trova(xp(`${pannello}//*[@data-testid="non-applicate"]`));
    const righe = await d.findElements(xp(`${pannello}//*[@data-testid="non-applicate"]//li[contains(., "escluso da questo pull")]`));
    assert.equal(righe.length, 3, await escluse.getText());
    const giorni = await comando(A, "daily_report_elenco_giorni");
    assert.deepEqual(giorni.map((g) => g.nota).sort(), ["Armatura pila 3", "Gru ferma"]);
  });

  test("Last pull gives each removal its own reason, and is still there after a visit to another screen", async () => {
    const attese = [
      "Removed from the other copies: Daily report 16/12/2026 (another copy's row that gave its key to yours, which stays) — it held: Note «Getto completato»",
      "Removed from the other copies: Field «Meteo» · daily report 16/12/2026 (it belonged to another copy's row that gave its key to yours; it never was on this copy) — it held: Value «pioggia»",
    ];
    for (const t of attese) await trova(xp(`${pannello}//li[${testo(t)}]`));
    const testoPannello = await (await trova(xp(pannello))).getText();
    assert.ok(!testoPannello.includes("deleted here"), testoPannello);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", await trova(xp(pannello)));
    await fotografa("sincronizzazione-ultimo-pull-motivi");

    await premi(voceSidebar("Dashboard"));
    await d.wait(until.elementLocated(xp(`//*[@data-schermata="dashboard"]`)), 60000);
    await d.wait(async () => (await d.findElements(xp(pannello))).length === 0, 10000);
    await premi(voceSidebar("Synchronization"));
    for (const t of attese) await trova(xp(`${pannello}//li[${testo(t)}]`));
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", await trova(xp(pannello)));
    await fotografa("sincronizzazione-ultimo-pull-dopo-cambio-schermata");
  });
});
