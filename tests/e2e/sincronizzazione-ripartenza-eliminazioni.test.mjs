// A re-join in the real window over deletions: the office deletes «Base2» and renames «Base3» (versions saved, not
// pushed); the site renames «Base2», deletes «Base3» and pushes; the site's package is then lost from the folder. The
// office re-joins: nothing is decided, «Last re-join» names both rows, and its next pull preview asks «You deleted
// this, they modified it» and «They deleted this, you modified it». The office keeps its deletion and lets the site's
// deletion stand; the notice says what the next push does. The site works through the command layer, as another
// computer would.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, cliccaXpath, invocaDallaPagina } from "./sessione.mjs";
import { aiutiSincronizzazione } from "./sincronizzazione-aiuti.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-sync-eliminazioni-"));
const A = join(cartella, "pila-ufficio.evmproj");
const B = join(cartella, "pila-cantiere.evmproj");
const HUB = join(cartella, "nas", "pila-hub");

describe("synchronization screen: a re-join asks about the deletions it carries and the rows the hub deleted", () => {
  let s;
  let d;
  let aiuti, comando, xp, testo, trova, clicca, fotografa;
  const nomi = async (percorso) =>
    (await comando(percorso, "elenca_task"))
      .map((t) => t.nome)
      .sort()
      .join(",");
  const id = async (percorso, nome) => (await comando(percorso, "elenca_task")).find((t) => t.nome === nome).id;

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    aiuti = aiutiSincronizzazione(d);
    ({ comando, xp, testo, trova, clicca, fotografa } = aiuti);
    try {
      await d.manage().window().setRect({ width: 1280, height: 800 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: A, nome: "Pila Adige" });
    for (const nome of ["Base1", "Base2", "Base3"]) {
      await comando(A, "crea_task", { input: { nome, durataGiorni: 10 } });
    }
    await comando(A, "salva_versione");
    await comando(A, "sync_configura_hub", { cartella: HUB });
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 1);
    copyFileSync(join(HUB, "hub.evmproj"), B);
    await comando(B, "sync_configura_hub", { cartella: HUB });

    await comando(A, "task_elimina", { id: await id(A, "Base2") });
    await comando(A, "task_imposta_nome", { id: await id(A, "Base3"), nome: "Base3 ufficio" });
    await comando(A, "salva_versione");
    await comando(B, "task_imposta_nome", { id: await id(B, "Base2"), nome: "Base2 cantiere" });
    await comando(B, "task_elimina", { id: await id(B, "Base3") });
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 2);
    aiuti.perdiUltimoPackage(HUB, 2);

    await apriProgettoEAccedi(d, A, "admin", "admin");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the re-join decides nothing, names both rows, and the preview asks the pull's own questions", async () => {
    const elencate = await aiuti.ripartiDallaSchermata(
      "Re-joined from the hub file at revision 2 · ",
      " · 2 questions for your next pull — nothing to push yet: pull to answer",
    );
    // Nothing decided: the office holds the hub's rows.
    assert.equal(await nomi(A), "Base1,Base2 cantiere");
    const pannello = `//*[@data-testid="ultima-ripartenza"]`;
    assert.deepEqual(elencate.sort(), [
      "Task 2 · Base2 cantiere: you deleted it, the hub holds it changed — your next pull preview asks whether to delete it",
      "Task 3 · Base3 ufficio: the hub no longer holds it, you changed it — your next pull preview asks whether to bring it back",
    ]);
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await d.wait(async () => (await d.findElements(xp(`//button[@aria-label="Dismiss notification"]`))).length === 0, 10000);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(pannello)));
    await fotografa("sincronizzazione-ripartenza-eliminazioni");

    await clicca(xp(`//button[${testo("Pull")}]`));
    const fuori = `//*[@data-testid="conflitti-fuori-anteprima"]`;
    const base2 = `${fuori}//div[starts-with(@data-testid, "riga-")][.//*[${testo("Task 2 · Base2 cantiere")}]]`;
    const base3 = `${fuori}//div[starts-with(@data-testid, "riga-")][.//*[${testo("Task 3 · Base3 ufficio")}]]`;
    await trova(xp(`${base2}//*[${testo("You deleted this, they modified it")}]`));
    await trova(xp(`${base3}//*[${testo("They deleted this, you modified it")}]`));
    // No row of the preview has a checkbox here: the hint offers none.
    await trova(xp(`//p[${testo("Choose a side for every highlighted conflict above before applying.")}]`));
    const applica = await trova(xp(`//button[${testo("Apply pull")}]`));
    assert.equal(await applica.isEnabled(), false);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(`//h2[${testo("Pull preview")}]`)));
    await fotografa("sincronizzazione-ripartenza-eliminazioni-in-anteprima");

    await clicca(xp(`${base2}//button[${testo("Keep mine")}]`));
    await clicca(xp(`${base3}//button[${testo("Keep theirs")}]`));
    await d.wait(async () => applica.isEnabled(), 5000);
    await cliccaXpath(d, `//button[${testo("Apply pull")}]`);
    await trova(xp(`//*[${testo("Sides chosen — push to send what you kept")}]`));
    assert.equal(await nomi(A), "Base1");
    await clicca(xp(`//button[${testo("Push")}]`));
    await trova(xp(`//*[${testo("Pushed — hub is now at revision 3")}]`));

    // The site takes the deletion as a plain change.
    const anteprimaB = await comando(B, "sync_anteprima_pull");
    assert.equal(anteprimaB.conflitti.length, 0, JSON.stringify(anteprimaB.conflitti));
    await comando(B, "sync_applica_pull", { risoluzioni: [], escludi: [] });
    assert.equal(await nomi(B), "Base1");
  });
});
