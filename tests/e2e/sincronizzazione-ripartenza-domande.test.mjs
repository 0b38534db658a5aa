// A re-join in the real window over a field the hub changed after this copy's edit, and over a row this copy had left
// out of a pull. The site copy changes the WBS budget (the office leaves it out of its pull), then renames task 1;
// the office renames the same task and keeps the version; the package of the site's rename is lost. The office
// re-joins: «Last re-join» names the budget it now holds and the name it did not carry over, and its next pull
// preview asks mine / theirs. Keep mine sends the office's name on purpose. The other copy works through the command
// layer, as another computer would.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot } from "./sessione.mjs";
import { aiutiSincronizzazione } from "./sincronizzazione-aiuti.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-sync-domande-"));
const A = join(cartella, "pila-ufficio.evmproj");
const B = join(cartella, "pila-cantiere.evmproj");
const HUB = join(cartella, "nas", "pila-hub");

describe("synchronization screen: what a re-join did not carry over, and what it took", () => {
  let s;
  let d;
  let aiuti, comando, xp, testo, trova, clicca;
  const nomeTask1 = async (percorso) => (await comando(percorso, "elenca_task")).find((t) => t.uid === "1").nome;

  const fotografa = async (nome) => {
    await d.executeAsyncScript("const fine = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => fine()));");
    await salvaScreenshot(d, nome);
  };

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    aiuti = aiutiSincronizzazione(d);
    ({ comando, xp, testo, trova, clicca } = aiuti);
    try {
      await d.manage().window().setRect({ width: 1280, height: 800 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: A, nome: "Pila Adige" });
    await comando(A, "crea_wbs", { codice: "1", nome: "Pila" });
    for (const nome of ["Scavo", "Getto"]) {
      await comando(A, "crea_task", { input: { nome, codiceWbs: "1", durataGiorni: 10 } });
    }
    await comando(A, "imposta_budget_wbs", { codice: "1", budget: 8400 });
    await comando(A, "salva_versione");
    await comando(A, "sync_configura_hub", { cartella: HUB });
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 1);
    copyFileSync(join(HUB, "hub.evmproj"), B);
    await comando(B, "sync_configura_hub", { cartella: HUB });

    // The site raises the budget; the office leaves that row out of its pull.
    await comando(B, "imposta_budget_wbs", { codice: "1", budget: 9000 });
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 2);
    const anteprima = await comando(A, "sync_anteprima_pull");
    const wbs = anteprima.righe.find((r) => r.entity === "wbs");
    await comando(A, "sync_applica_pull", { risoluzioni: [], escludi: [{ entity: "wbs", entityGlobalUid: wbs.entityGlobalUid }] });

    // Both rename task 1; the site's package is then lost before the office takes it.
    const scavo = (f) => comando(f, "elenca_task").then((t) => t.find((x) => x.uid === "1"));
    await comando(B, "task_imposta_nome", { id: (await scavo(B)).id, nome: "Scavo cantiere" });
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 3);
    await comando(A, "task_imposta_nome", { id: (await scavo(A)).id, nome: "Scavo ufficio" });
    await comando(A, "salva_versione");
    aiuti.perdiUltimoPackage(HUB, 3);

    await apriProgettoEAccedi(d, A, "admin", "admin");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the re-join names the budget it took and the name it left to ask; keep mine sends the older name on purpose", async () => {
    const elencate = await aiuti.ripartiDallaSchermata(
      "Re-joined from the hub file at revision 3 · ",
      " · 1 row left out of pulls taken from the hub · 1 question for your next pull — nothing to push yet: pull to answer",
    );
    const pannello = `//*[@data-testid="ultima-ripartenza"]`;
    assert.deepEqual(elencate, [
      "Task 1 · Scavo cantiere · Name: yours «Scavo ufficio», the hub now holds «Scavo cantiere» — your next pull " +
        "preview asks which to keep",
      "WBS 1 · Pila · Budget (BAC): now 9.000 € — this copy had left it out",
    ]);
    assert.equal(await nomeTask1(A), "Scavo cantiere");
    await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await d.wait(async () => (await d.findElements(xp(`//button[@aria-label="Dismiss notification"]`))).length === 0, 10000);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(pannello)));
    await fotografa("sincronizzazione-ripartenza-domande");

    // The next preview asks it, apart from the incoming rows (there are none).
    await clicca(xp(`//button[${testo("Pull")}]`));
    const fuori = `//*[@data-testid="conflitti-fuori-anteprima"]`;
    await trova(xp(`${fuori}//*[${testo("Task 1 · Scavo cantiere")}]`));
    const applica = await trova(xp(`//button[${testo("Apply pull")}]`));
    assert.equal(await applica.isEnabled(), false);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(`//h2[${testo("Pull preview")}]`)));
    await fotografa("sincronizzazione-ripartenza-domanda-in-anteprima");
    await clicca(xp(`${fuori}//button[${testo("Keep mine")}]`));
    await d.wait(async () => applica.isEnabled(), 5000);
    await cliccaXpath(d, `//button[${testo("Apply pull")}]`);
    await d.wait(async () => (await nomeTask1(A)) === "Scavo ufficio", 10000);
    await clicca(xp(`//button[${testo("Push")}]`));
    await trova(xp(`//*[${testo("Pushed — hub is now at revision 4")}]`));

    // The site takes it as a plain change, made on purpose.
    const anteprimaB = await comando(B, "sync_anteprima_pull");
    assert.equal(anteprimaB.conflitti.length, 0, JSON.stringify(anteprimaB.conflitti));
    await comando(B, "sync_applica_pull", { risoluzioni: [], escludi: [] });
    assert.equal(await nomeTask1(B), "Scavo ufficio");
  });
});
