// Synchronization in the real window: choose a hub folder, push, a second copy made from the hub file as the README
// says, edits on both copies, a pull preview with a conflict resolved field by field, a row excluded and offered
// again at the next pull. The other copy works through the command layer, as another computer would.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Key } from "selenium-webdriver";
import { apriSessione, invocaDallaPagina, salvaScreenshot, By, until } from "./sessione.mjs";
import { aiutiSincronizzazione } from "./sincronizzazione-aiuti.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-sync-"));
const A = join(cartella, "ponte-ufficio.evmproj");
const B = join(cartella, "ponte-cantiere.evmproj");
const HUB = join(cartella, "nas", "ponte-hub");

describe("synchronization screen", () => {
  let s;
  let d;

  let comando, xp, testo, trova, clicca;
  const idTask = async (percorso, nome) => (await comando(percorso, "elenca_task")).find((t) => t.nome === nome).id;
  const notifica = (t) => trova(xp(`//*[${testo(t)}]`));

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    ({ comando, xp, testo, trova, clicca } = aiutiSincronizzazione(d));
    try {
      await d.manage().window().setRect({ width: 1280, height: 860 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: A, nome: "Ponte sul Brenta" });
    await comando(A, "crea_wbs", { codice: "1", nome: "Opere civili" });
    for (const [nome, durataGiorni] of [["Scavo fondazioni", 12], ["Getto plinti", 6], ["Impalcato", 30]]) {
      await comando(A, "crea_task", { input: { nome, codiceWbs: "1", durataGiorni } });
    }
    await comando(A, "salva_versione");

    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", A);
    await d.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
    await (await trova(xp(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`))).click();
    const id = await d.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
    await id.sendKeys("admin");
    await d.findElement(By.css('input[type="password"]')).sendKeys("admin", Key.ENTER);
    await trova(By.css('nav[aria-label="Navigation sidebar"]'));
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("choose a folder, push, and a second copy joins from the hub file", async () => {
    await clicca(xp(`//nav[@aria-label="Navigation sidebar"]//button[${testo("Synchronization")} or @aria-label="Synchronization"]`));
    await trova(xp(`//*[${testo("No sync folder configured yet. Choose a folder on a shared drive (e.g. a NAS) — the first workstation to point at an empty folder becomes the hub, the others join it.")}]`));
    await salvaScreenshot(d, "sincronizzazione-senza-cartella");

    await d.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", HUB);
    await clicca(xp(`//button[${testo("Choose folder…")}]`));
    await notifica("Sync folder configured");
    await trova(xp(`//button[${testo("Change folder…")}]`));
    await trova(xp(`//*[contains(normalize-space(), "${HUB}")]`));
    await clicca(xp(`//button[${testo("Push")}]`));
    await notifica("Pushed — hub is now at revision 1");

    // The second computer: a copy of the hub file, pointed at the same folder.
    copyFileSync(join(HUB, "hub.evmproj"), B);
    await comando(B, "sync_configura_hub", { cartella: HUB });
    const statoB = await comando(B, "sync_stato");
    assert.equal(statoB.revisioneNota, 1);
    assert.equal(statoB.commitLocaliInAttesa, 0);
  });

  test("edits on both copies: the preview shows the conflict, resolved field by field; an excluded row comes back", async () => {
    // The site copy renames two tasks and pushes.
    await comando(B, "task_imposta_nome", { id: await idTask(B, "Scavo fondazioni"), nome: "Scavo fondazioni pila 2" });
    await comando(B, "task_imposta_nome", { id: await idTask(B, "Impalcato"), nome: "Impalcato a cassone" });
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 2);
    // The office copy (this window) renamed the first one too, and changed another field of it.
    await comando(A, "task_imposta_nome", { id: await idTask(A, "Scavo fondazioni"), nome: "Scavo fondazioni spalla" });
    await comando(A, "task_imposta_durata", { id: await idTask(A, "Scavo fondazioni spalla"), durata: 15 });
    await comando(A, "salva_versione");

    await clicca(xp(`//button[${testo("Pull")}]`));
    await trova(xp(`//h2[${testo("Pull preview")}]`));
    await trova(xp(`//*[${testo("2 entities would change from 1 package. Nothing has been applied yet. Every row is accepted by default — uncheck the ones you don't want yet. Conflicts (highlighted) also need a side chosen, unless excluded.")}]`));
    const applica = await trova(xp(`//button[${testo("Apply pull")}]`));
    assert.equal(await applica.isEnabled(), false);
    await trova(xp(`//*[${testo("Choose a side for every highlighted conflict above before applying (or exclude that row).")}]`));
    await salvaScreenshot(d, "sincronizzazione-anteprima-conflitto");

    await clicca(xp(`//button[${testo("Keep theirs")}]`));
    await d.wait(async () => applica.isEnabled(), 5000);
    // Leave the other row for later.
    const esclusione = await trova(
      xp(`//div[starts-with(@data-testid, "riga-")][.//*[contains(normalize-space(), "Impalcato a cassone")]]//input[@type="checkbox"]`),
    );
    const etichette = await d.findElements(xp(`//input[@type="checkbox" and starts-with(@aria-label, "Include task ")]`));
    assert.equal(etichette.length, 2);
    // Each box is named by its table and the start of its row's global id.
    for (const e of etichette) assert.match(await e.getAttribute("aria-label"), /^Include task [0-9a-f]{8} in this pull$/);
    await esclusione.click();
    await trova(xp(`//*[${testo("Excluded")}]`));
    await salvaScreenshot(d, "sincronizzazione-scelta-ed-esclusione");
    await applica.click();
    await notifica("Pulled 1 package(s) — now at revision 2");
    await trova(xp(`//*[contains(normalize-space(), "escluso da questo pull")]`));
    await salvaScreenshot(d, "sincronizzazione-dopo-il-pull");

    const task = await comando(A, "elenca_task");
    assert.ok(task.some((t) => t.nome === "Scavo fondazioni pila 2" && t.durataGiorni === 15), JSON.stringify(task));
    assert.ok(task.some((t) => t.nome === "Impalcato"));

    // The excluded row is offered again.
    await clicca(xp(`//button[${testo("Pull")}]`));
    await trova(xp(`//*[${testo("1 entity would change from 1 package. Nothing has been applied yet. Every row is accepted by default — uncheck the ones you don't want yet.")}]`));
    await trova(xp(`//*[contains(normalize-space(), "Impalcato a cassone")]`));
    await salvaScreenshot(d, "sincronizzazione-riga-riproposta");
    await clicca(xp(`//button[${testo("Apply pull")}]`));
    await notifica("Pulled 1 package(s) — now at revision 2");
    assert.ok((await comando(A, "elenca_task")).some((t) => t.nome === "Impalcato a cassone"));

    // The merged row goes back to the hub, and the other copy ends with the same tasks.
    await clicca(xp(`//button[${testo("Push")}]`));
    await notifica("Pushed — hub is now at revision 3");
    const anteprimaB = await comando(B, "sync_anteprima_pull");
    assert.equal(anteprimaB.conflitti.length, 0);
    await comando(B, "sync_applica_pull", { risoluzioni: [], escludi: [] });
    const nomi = async (p) => (await comando(p, "elenca_task")).map((t) => `${t.nome}|${t.durataGiorni}`).sort();
    assert.deepEqual(await nomi(B), await nomi(A));
    await salvaScreenshot(d, "sincronizzazione-stato");
  });
});
