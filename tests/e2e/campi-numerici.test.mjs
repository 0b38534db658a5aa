// Number fields in the real window at 1280×800, where the web view shows no bubble of its own for a form's checks:
// a figure off its field's limits is refused under the field, with the focus on it and a notice, and nothing is
// sent; the same figure in its limits goes through. The baseline lock (cents), the assignment (whole percentages)
// and a Kanban dialog (a WIP limit in whole numbers) stand for every form built on the field.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot, scriviCampo, By, until } from "./sessione.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-numeri-"));
const PROGETTO = join(cartella, "campi-numerici.evmproj");

describe("number fields say why a figure is refused", () => {
  let s;
  let d;
  let lavagna;

  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const x = (xpath) => d.wait(until.elementLocated(By.xpath(xpath)), 20000, `nothing at ${xpath}`);
  const apri = async (etichetta, arrivo) => {
    await (await x(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${etichetta}" or @aria-label="${etichetta}"]`)).click();
    await x(arrivo.startsWith("//") ? arrivo : `//*[@data-schermata="${arrivo}"]`);
  };
  const notifiche = () => d.executeScript(`return [...document.querySelectorAll('[role="status"]')].map((n) => n.innerText.replace(/\\s+/g, " ").trim())`);
  const attendiNotifica = (parte) => d.wait(async () => (await notifiche()).some((n) => n.includes(parte)), 10000, `notice "${parte}"`);
  const chiudiNotifiche = () =>
    d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
  const campo = (radice, etichetta) => `${radice}//label[span[normalize-space()="${etichetta}"]]//input`;
  /** What the field says under itself, and whether it is marked and holds the focus. */
  const statoCampo = (xpath) =>
    d.executeScript(
      `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
       const id = el.getAttribute("aria-describedby");
       const motivo = id ? document.getElementById(id) : null;
       return {
         motivo: motivo ? motivo.textContent : null,
         visibile: motivo ? motivo.getBoundingClientRect().height > 0 : false,
         segnato: el.getAttribute("aria-invalid"),
         aFuoco: document.activeElement === el,
       };`,
      xpath,
    );
  const fotografa = async (nome) => {
    // The notice is part of what the user sees: it stays in the picture.
    await new Promise((r) => setTimeout(r, 500));
    await salvaScreenshot(d, nome);
  };
  const DUE = (a, b) => `Please enter a valid value. The two nearest valid values are ${a} and ${b}.`;
  /**
   * Types a refused figure into the field captioned `etichetta` under `radice` and presses `pulsante`: the notice
   * names the field and its reason, the field shows the reason under itself, is marked and holds the focus.
   */
  const rifiutata = async (radice, etichetta, testo, pulsante, motivo, foto) => {
    const xpath = campo(radice, etichetta);
    await scriviCampo(d, xpath, testo);
    await cliccaXpath(d, `${radice}//button[normalize-space()="${pulsante}"]`);
    await attendiNotifica(`${etichetta}: ${motivo}`);
    assert.deepEqual(await statoCampo(xpath), { motivo, visibile: true, segnato: "true", aFuoco: true });
    await fotografa(foto);
    await chiudiNotifiche();
    return xpath;
  };

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    try {
      await d.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: PROGETTO, nome: "Campi numerici" });
    await comando("crea_utente", { attoreId: 1, uid: "carla", nome: "Carla Rinaldi", password: "carla1", ruoli: ["coordinatore_piano"] });
    await comando("crea_wbs", { codice: "1", nome: "Opere civili" });
    await comando("imposta_budget_wbs", { codice: "1", budget: 100000 });
    const task = await comando("crea_task", { input: { nome: "Scavi", codiceWbs: "1", inizio: "2026-03-02", fine: "2026-03-13" } });
    await comando("crea_risorsa", { nome: "Carpentiere", tipo: "lavoro", tariffa: 34.5, tariffaStraordinario: null });
    lavagna = await comando("kanban_crea_lavagna", { nome: "Cantiere" });
    await comando("kanban_crea_colonna", { boardId: lavagna, nome: "In progress", isDone: false });
    await comando("kanban_assegna_lavagna", { uid: task.uid, boardId: lavagna });
    await apriProgettoEAccedi(d, PROGETTO, "carla", "carla1");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("baseline lock: half a cent is refused before the confirmation, a cent goes", async () => {
    await apri("Baseline and change requests", "baseline-cr");
    const sezione = `//section[.//h2[normalize-space()="Lock a new budget baseline"]]`;
    await scriviCampo(d, campo(sezione, "Baseline name"), "Startup");
    const indiretto = await rifiutata(sezione, "Indirect BAC (€)", "1000,005", "Lock baseline", DUE("1000", "1000,01"), "numeri-baseline-rifiutata");
    assert.equal((await d.findElements(By.xpath(`//*[@role="dialog"]`))).length, 0, "no confirmation for a refused figure");

    await scriviCampo(d, indiretto, "1000,01");
    await cliccaXpath(d, `${sezione}//button[normalize-space()="Lock baseline"]`);
    await cliccaXpath(d, `//*[@role="dialog"]//button[normalize-space()="Confirm lock"]`);
    await attendiNotifica("Budget baseline locked");
    const [baseline] = (await comando("governance")).baseline;
    assert.equal(baseline.bacIndiretto, 1000.01);
    await chiudiNotifiche();
  });

  test("assignment: 50,5 % is refused as no whole percentage, 50 % goes as units 0.5", async () => {
    await apri("Tasks and resources", `//*[@role="tablist"][@aria-label="Tasks and resources"]`);
    await (await x(`//*[@role="tab"][normalize-space()="Assignments"]`)).click();
    const sezione = `//section[.//h2[normalize-space()="New assignment"]]`;
    const risorsa = (await comando("risorse_elenco"))[0];
    const task = (await comando("task_evm_elenco"))[0];
    await scriviCampo(d, `${sezione}//label[span[normalize-space()="Task"]]//select`, task.uid);
    await scriviCampo(d, `${sezione}//label[span[normalize-space()="Resource"]]//select`, String(risorsa.id));
    const percentuale = await rifiutata(sezione, "Hours on task (%)", "50,5", "Assign", DUE("50", "51"), "numeri-assegnazione-rifiutata");
    assert.deepEqual(await comando("assegnazioni_elenco"), []);

    await scriviCampo(d, percentuale, "50");
    await cliccaXpath(d, `${sezione}//button[normalize-space()="Assign"]`);
    await attendiNotifica("Resource assigned");
    assert.equal((await comando("assegnazioni_elenco"))[0].unita, 0.5);
    await chiudiNotifiche();
  });

  test("Kanban: a WIP limit of 2,5 is refused in the dialog, which stays open; 4 is saved", async () => {
    await apri("Kanban", "kanban");
    await cliccaXpath(d, `//button[@aria-label="Edit column In progress"]`);
    const dialogo = `//*[@role="dialog"][.//*[normalize-space()="Edit column"]]`;
    const wip = await rifiutata(dialogo, "WIP limit (max sub-tasks, empty = none)", "2,5", "Save", DUE("2", "3"), "numeri-kanban-rifiutata");
    assert.equal((await comando("kanban_colonne", { boardId: lavagna }))[0].wipLimit, null);

    await scriviCampo(d, wip, "4");
    await cliccaXpath(d, `${dialogo}//button[normalize-space()="Save"]`);
    await attendiNotifica("Column updated");
    assert.equal((await comando("kanban_colonne", { boardId: lavagna }))[0].wipLimit, 4);
  });
});
