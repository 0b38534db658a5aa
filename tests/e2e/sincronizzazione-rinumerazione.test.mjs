// Synchronization in the real window when two copies clash on numbers and on a deletion: both add a task (the same
// next UID), and this copy deletes a task under which the other copy adds a Kanban card. The preview names the
// rows by task UID, name, board and column; the conflict on the deleted task sits apart, since no incoming row is
// the task itself; after the apply the screen lists what was renumbered and removed. Then a hub package this copy
// has not taken is lost and the copy re-joins from the hub file over keys both copies made: the screen lists what
// the re-join renumbered and merged. The other copy works through the command layer, as another computer would.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot } from "./sessione.mjs";
import { aiutiSincronizzazione } from "./sincronizzazione-aiuti.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-sync-numeri-"));
const A = join(cartella, "viadotto-ufficio.evmproj");
const B = join(cartella, "viadotto-cantiere.evmproj");
const HUB = join(cartella, "nas", "viadotto-hub");

describe("synchronization screen: renumbered tasks and a card under a deleted task", () => {
  let s;
  let d;

  let comando, xp, testo, trova, clicca;
  const task = async (percorso) => (await comando(percorso, "elenca_task")).map((t) => `${t.uid}|${t.nome}`).sort();

  // A row's checkbox by the label it carries, its table and the start of its global id, read off the row's block.
  const casellaDi = async (nome) => {
    const riga = await trova(xp(`//div[starts-with(@data-testid, "riga-")][.//span[${testo(nome)}]]`));
    const [, entity, gid] = /^riga-([^:]+):(.+)$/.exec(await riga.getAttribute("data-testid"));
    return `//input[@type="checkbox" and @aria-label="Include ${entity} ${gid.slice(0, 8)} in this pull"]`;
  };

  // The picture is taken once the page has painted what the checks just found.
  const fotografa = async (nome) => {
    await d.executeAsyncScript("const fine = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => fine()));");
    await salvaScreenshot(d, nome);
  };

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    ({ comando, xp, testo, trova, clicca } = aiutiSincronizzazione(d));
    try {
      await d.manage().window().setRect({ width: 1280, height: 800 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: A, nome: "Viadotto Adige" });
    await comando(A, "crea_wbs", { codice: "1", nome: "Impalcato" });
    for (const nome of ["Scavo spalle", "Getto pile", "Varo campata A"]) {
      await comando(A, "crea_task", { input: { nome, codiceWbs: "1", durataGiorni: 10 } });
    }
    const lavagna = await comando(A, "kanban_crea_lavagna", { nome: "Cantiere" });
    await comando(A, "kanban_crea_colonna", { boardId: lavagna, nome: "Da fare", isDone: false });
    await comando(A, "kanban_crea_colonna", { boardId: lavagna, nome: "Fatto", isDone: true });
    await comando(A, "kanban_assegna_lavagna", { uid: "3", boardId: lavagna });
    await comando(A, "salva_versione");
    await comando(A, "sync_configura_hub", { cartella: HUB });
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 1);
    copyFileSync(join(HUB, "hub.evmproj"), B);
    await comando(B, "sync_configura_hub", { cartella: HUB });

    // The site copy adds a task (UID 4) and a card under task 3, and pushes first.
    await comando(B, "crea_task", { input: { nome: "Varo campata B", codiceWbs: "1", durataGiorni: 8 } });
    const daFare = (await comando(B, "kanban_colonne", { boardId: lavagna })).find((c) => c.nome === "Da fare");
    await comando(B, "kanban_crea_sottotask", { taskUid: "3", colonnaId: daFare.id, nome: "Casseri", puntiEffort: 3 });
    await comando(B, "kanban_crea_colonna", { boardId: lavagna, nome: "Collaudo B", isDone: false });
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 2);

    // The office copy (this window) adds its own task, also UID 4, two columns where the site copy added one, and
    // deletes task 3.
    await comando(A, "crea_task", { input: { nome: "Varo campata C", codiceWbs: "1", durataGiorni: 8 } });
    await comando(A, "kanban_crea_colonna", { boardId: lavagna, nome: "Verifica A1", isDone: false });
    await comando(A, "kanban_crea_colonna", { boardId: lavagna, nome: "Verifica A2", isDone: false });
    const varoA = (await comando(A, "elenca_task")).find((t) => t.uid === "3");
    await comando(A, "task_elimina", { id: varoA.id });
    await comando(A, "salva_versione");

    await apriProgettoEAccedi(d, A, "admin", "admin");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the preview names the deleted task and the card; Keep mine applies; the panel lists the renumbered task and the removed card", async () => {
    await clicca(xp(`//nav[@aria-label="Navigation sidebar"]//button[${testo("Synchronization")} or @aria-label="Synchronization"]`));
    await clicca(xp(`//button[${testo("Pull")}]`));
    await trova(xp(`//h2[${testo("Pull preview")}]`));

    // The conflict on the deleted task has no preview row of its own: it shows apart, by UID and name, with the card.
    const fuori = `//*[@data-testid="conflitti-fuori-anteprima"]`;
    await trova(xp(`${fuori}//*[${testo("Conflicts on rows not in this pull")}]`));
    await trova(xp(`${fuori}//*[${testo("Task 3 · Varo campata A")}]`));
    await trova(
      xp(
        `${fuori}//*[${testo("You deleted this; on another copy they added or changed under it: Card «Casseri» · task 3 · board «Cantiere» · column «Da fare»")}]`,
      ),
    );
    await trova(xp(`${fuori}//*[starts-with(normalize-space(), "Keep mine: the deletion stands")]`));
    // The incoming task takes UID 4, which numbers tasks alike on every copy: it cannot be left out.
    const casellaTask = await trova(xp(await casellaDi("Task 4 · Varo campata B")));
    assert.equal(await casellaTask.isEnabled(), false);
    assert.equal(await casellaTask.isSelected(), true);
    const casellaCard = await trova(xp(await casellaDi("Card «Casseri» · task 3 · board «Cantiere» · column «Da fare»")));
    assert.equal(await casellaCard.isEnabled(), true);
    await trova(xp(`//*[starts-with(normalize-space(), "Under Task 3 · Varo campata A, which you deleted")]`));

    const applica = await trova(xp(`//button[${testo("Apply pull")}]`));
    assert.equal(await applica.isEnabled(), false);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(`//h2[${testo("Pull preview")}]`)));
    await fotografa("sincronizzazione-conflitto-su-riga-eliminata");

    await clicca(xp(`${fuori}//button[${testo("Keep mine")}]`));
    await d.wait(async () => applica.isEnabled(), 5000);
    await fotografa("sincronizzazione-lato-scelto");
    // The notice of the opened project may still lie over the button: the click goes to the button itself.
    await cliccaXpath(d, `//button[${testo("Apply pull")}]`);
    await trova(xp(`//*[${testo("Pulled 1 package(s) — now at revision 2 · 3 rows renumbered · 1 row removed")}]`));
    const pannello = `//*[@data-testid="ultimo-pull"]`;
    await trova(xp(`${pannello}//li[${testo("Renumbered: your task 4 «Varo campata C» is now task 5")}]`));
    // This copy's two columns stay in the order it made them, behind the other copy's.
    await trova(
      xp(`${pannello}//li[${testo("Renumbered: your column «Verifica A1» on board «Cantiere» moved from position 2 to 3")}]`),
    );
    await trova(
      xp(`${pannello}//li[${testo("Renumbered: your column «Verifica A2» on board «Cantiere» moved from position 3 to 4")}]`),
    );
    await trova(
      xp(
        `${pannello}//li[${testo("Removed: Card «Casseri» · task 3 · board «Cantiere» · column «Da fare» (it belonged to a row deleted here, and the deletion stands)")}]`,
      ),
    );
    await fotografa("sincronizzazione-ultimo-pull");

    assert.deepEqual(await task(A), ["1|Scavo spalle", "2|Getto pile", "4|Varo campata B", "5|Varo campata C"]);

    // This copy's outcome reaches the other one: the deletion stands there too, and both hold the same tasks.
    await clicca(xp(`//button[${testo("Push")}]`));
    await trova(xp(`//*[${testo("Pushed — hub is now at revision 3")}]`));
    // What the pull did stays readable until the next pull.
    await trova(xp(`${pannello}//li[${testo("Renumbered: your task 4 «Varo campata C» is now task 5")}]`));
    const anteprimaB = await comando(B, "sync_anteprima_pull");
    assert.equal(anteprimaB.conflitti.length, 0, JSON.stringify(anteprimaB.conflitti));
    await comando(B, "sync_applica_pull", { risoluzioni: [], escludi: [] });
    assert.deepEqual(await task(B), await task(A));
    const colonne = async (f) => (await comando(f, "kanban_colonne", { boardId: 1 })).map((c) => c.nome);
    assert.deepEqual(await colonne(A), ["Da fare", "Fatto", "Collaudo B", "Verifica A1", "Verifica A2"]);
    assert.deepEqual(await colonne(B), await colonne(A));
    assert.deepEqual(await comando(B, "kanban_sottotask_elenco", { boardId: 1 }), []);
  });

  test("a re-join over keys both copies made lists the renumbered and merged rows until the next pull", async () => {
    // Both copies add task 6, WBS 2, the report of the same day and the user «dario»; the site copy pushes first.
    for (const [f, chi] of [[B, "cantiere"], [A, "ufficio"]]) {
      await comando(f, "crea_task", { input: { nome: `Collaudo ${chi}`, codiceWbs: "1", durataGiorni: 2 } });
      await comando(f, "crea_wbs", { codice: "2", nome: `Impianti ${chi}` });
      await comando(f, "daily_report_crea_giorno", { data: "2026-12-15", nota: `Giornale ${chi}` });
      await comando(f, "crea_utente", {
        attoreId: 1,
        uid: "dario",
        nome: `Dario ${chi}`,
        password: `dario-${chi}-2026`,
        ruoli: ["supervisore"],
      });
      await comando(f, "salva_versione");
    }
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 4);
    // The package of revision 4 is lost before this copy takes it: its way on is the re-join.
    const applied = join(HUB, "applied");
    const ultimo = readdirSync(applied).sort().at(-1);
    assert.match(ultimo, /^0+4_/);
    rmSync(join(applied, ultimo));

    await clicca(xp(`//button[${testo("Pull")}]`));
    await trova(xp(`//*[${testo("Pull preview failed")}]`));
    const chiudiNotifiche = () =>
      d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
    await chiudiNotifiche();
    await trova(
      xp(`//*[@data-testid="motivo-ripartenza"][starts-with(normalize-space(), "manca il package della revisione 4 nella cartella applied/ dell'hub")]`),
    );
    await fotografa("sincronizzazione-ripartenza-offerta");
    await clicca(xp(`//button[${testo("Re-join from the hub file")}]`));
    await trova(xp(`//*[starts-with(normalize-space(), "Re-joined from the hub file at revision 4 · ") and contains(normalize-space(), " rows carried over · 2 rows renumbered · 2 rows merged · 2 questions for your next pull — push to send your unpushed versions")]`));
    const pannello = `//*[@data-testid="ultima-ripartenza"]`;
    const righe = [
      "Renumbered: your task 6 «Collaudo ufficio» is now task 7",
      "Renumbered: your WBS 2 «Impianti ufficio» is now WBS 3",
      "Merged: Daily report 15/12/2026 — another copy made the same one: it is the hub's record now; where you both " +
        "filled a value differently, your next pull preview asks which to keep",
      "Merged: User dario (Dario cantiere) — the same user id was made on another copy: it is one user now, everywhere, " +
        "with the rows of both; here it signs in with this copy's password and roles, as before",
      // The hub's note and name were accepted first: the re-join writes neither over them, it asks.
      "Daily report 15/12/2026 · Note: yours «Giornale ufficio», the hub now holds «Giornale cantiere» — your next pull " +
        "preview asks which to keep",
      "User dario (Dario cantiere) · Name: yours «Dario ufficio», the hub now holds «Dario cantiere» — your next pull " +
        "preview asks which to keep",
    ];
    const elencate = async () =>
      Promise.all((await d.findElements(xp(`${pannello}//li`))).map(async (li) => (await li.getText()).replace(/\s+/g, " ")));
    await trova(xp(`${pannello}//li`));
    assert.deepEqual(await elencate(), righe);
    await trova(xp(`${pannello}//*[contains(normalize-space(), ".prima-della-ripartenza-")]`));
    assert.equal(await (await d.findElements(xp(`//*[@data-testid="ultimo-pull"]`))).length, 0);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(`//h2[${testo("Status")}]`)));
    await fotografa("sincronizzazione-ripartenza-notifica");
    await chiudiNotifiche();
    await d.wait(async () => (await d.findElements(xp(`//button[@aria-label="Dismiss notification"]`))).length === 0, 10000);
    await fotografa("sincronizzazione-ultima-ripartenza");

    // A visit to another screen and back, and the push: what the re-join did can still be read.
    const apri = async (etichetta) => {
      await clicca(xp(`//nav[@aria-label="Navigation sidebar"]//button[${testo(etichetta)} or @aria-label="${etichetta}"]`));
      await trova(xp(`//*[@role="tab"][@aria-selected="true"][${testo(etichetta)}]`));
    };
    await apri("Version history");
    await apri("Synchronization");
    await trova(xp(`${pannello}//li`));
    assert.deepEqual(await elencate(), righe);
    await clicca(xp(`//button[${testo("Push")}]`));
    await trova(xp(`//*[${testo("Pushed — hub is now at revision 5")}]`));
    assert.deepEqual(await elencate(), righe);
    await comando(B, "sync_applica_pull", { risoluzioni: [], escludi: [] });
    assert.deepEqual(await task(B), await task(A));
    assert.ok((await task(A)).includes("7|Collaudo ufficio"), JSON.stringify(await task(A)));

    // The next pull replaces it.
    await comando(B, "crea_task", { input: { nome: "Verifica finale", codiceWbs: "1", durataGiorni: 1 } });
    await comando(B, "salva_versione");
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 6);
    await clicca(xp(`//button[${testo("Pull")}]`));
    await trova(xp(`//button[${testo("Keep theirs")}]`));
    const loro = await d.findElements(xp(`//button[${testo("Keep theirs")}]`));
    assert.equal(loro.length, 2);
    for (const b of loro) await b.click();
    await cliccaXpath(d, `//button[${testo("Apply pull")}]`);
    await trova(xp(`//*[${testo("Pulled 1 package(s) — now at revision 6")}]`));
    await d.wait(async () => (await d.findElements(xp(pannello))).length === 0, 10000);
  });
});
