// Synchronization in the real window, as a person reads it: the pull preview lists only what changes and what people
// read, with the labels of the row's own screen, and says which of two reports of one day is this copy's; after the
// apply, "Last pull" announces this copy's report that another copy replaced, with what it held. Every button is
// pressed with the driver's pointer at its middle, after checking that nothing covers it there. The other copy works
// through the command layer, as another computer would.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, invocaDallaPagina } from "./sessione.mjs";
import { aiutiSincronizzazione } from "./sincronizzazione-aiuti.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-sync-nomi-"));
const A = join(cartella, "pila-ufficio.evmproj");
const B = join(cartella, "pila-cantiere.evmproj");
const HUB = join(cartella, "nas", "pila-hub");
const GIORNO = "2026-12-16";

describe("synchronization screen: what the preview and the last pull say about rows", () => {
  let s;
  let d;
  let comando, xp, testo, trova, premi, fotografa, blocco;

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    ({ comando, xp, testo, trova, premi, fotografa, blocco } = aiutiSincronizzazione(d));
    try {
      await d.manage().window().setRect({ width: 1280, height: 860 });
    } catch {
      /* the window keeps its size */
    }
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: A, nome: "Pila 2" });
    await comando(A, "crea_wbs", { codice: "1", nome: "Pile" });
    await comando(A, "crea_task", { input: { nome: "Getto pila 2", codiceWbs: "1", durataGiorni: 4 } });
    const campo = await comando(A, "daily_report_crea_campo", { nome: "Meteo", tipo: "text" });
    await comando(A, "punch_list_crea", { attoreId: 1, descrizione: "Fondo irregolare", gravita: "minor" });
    await comando(A, "salva_versione");
    await comando(A, "sync_configura_hub", { cartella: HUB });
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 1);
    copyFileSync(join(HUB, "hub.evmproj"), B);
    await comando(B, "sync_configura_hub", { cartella: HUB });

    // The office copy (this window) writes the day's report and pushes it first.
    const giornoA = await comando(A, "daily_report_crea_giorno", { data: GIORNO, nota: "Getto pila 2 completato" });
    await comando(A, "daily_report_imposta_valore_campo", { giornoId: giornoA.id, campoId: campo.id, valore: "sereno" });
    await comando(A, "salva_versione");
    assert.equal((await comando(A, "sync_push")).nuovaRevisione, 2);

    // The site copy adds a user, starts the punch item and writes its own report of the same day; its pull keeps its
    // own report ("Keep mine"), and it pushes.
    await comando(B, "crea_utente", { attoreId: 1, uid: "mrossi", nome: "Mario Rossi", password: "chiave-2026", ruoli: ["supervisore"] });
    const voce = (await comando(B, "punch_list_elenco")).find((v) => v.description === "Fondo irregolare");
    await comando(B, "punch_list_avvia", { id: voce.id });
    await comando(B, "daily_report_crea_giorno", { data: GIORNO, nota: "Fermo per pioggia" });
    await comando(B, "salva_versione");
    const anteprimaB = await comando(B, "sync_anteprima_pull");
    const risoluzioni = anteprimaB.conflitti.map((c) => ({
      entity: c.entity,
      entityGlobalUid: c.entityGlobalUid,
      campo: c.tipo.tipo === "campoDiverso" ? c.tipo.campo : null,
      lato: "mio",
    }));
    assert.ok(risoluzioni.some((r) => r.entity === "daily_report"), JSON.stringify(anteprimaB.conflitti));
    await comando(B, "sync_applica_pull", { risoluzioni, escludi: [] });
    assert.equal((await comando(B, "sync_push")).nuovaRevisione, 3);

    await apriProgettoEAccedi(d, A, "admin", "admin");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the preview lists what people read, with the screens' labels, and marks this copy's report", async () => {
    await premi(`//nav[@aria-label="Navigation sidebar"]//button[${testo("Synchronization")} or @aria-label="Synchronization"]`);
    await premi(`//button[${testo("Pull")}]`);
    await trova(xp(`//h2[${testo("Pull preview")}]`));

    // A new user: its name and id, never its global id, its redacted password or its empty public key.
    const utente = await trova(xp(blocco("User mrossi (Mario Rossi)")));
    const righeUtente = await utente.getText();
    assert.match(righeUtente, /Name: — → Mario Rossi/);
    for (const rumore of ["Global uid", "Password", "Public key", "<redatto>", "— → —"]) {
      assert.ok(!righeUtente.includes(rumore), `${rumore} in:\n${righeUtente}`);
    }
    // A state as it travels, the code the file holds.
    const voce = await (await trova(xp(blocco("Punch item «Fondo irregolare»")))).getText();
    assert.match(voce, /State: open → in_progress/);

    // The two reports of the day: the incoming one is new, this copy's is deleted, marked, with its note.
    const giorno = "16/12/2026";
    const nuovo = await trova(xp(`${blocco(`Daily report ${giorno}`)}[.//*[${testo("New")}]]`));
    assert.ok(!(await nuovo.getText()).includes("Made on this copy"));
    const mio = await trova(xp(`${blocco(`Daily report ${giorno}`)}[.//*[${testo("Deleted")}]]`));
    await trova(xp(`${blocco(`Daily report ${giorno}`)}[.//*[${testo("Deleted")}]]//*[${testo("Made on this copy")}]`));
    assert.match(await mio.getText(), /Note «Getto pila 2 completato»/);
    await d.executeScript("arguments[0].scrollIntoView({ block: 'start' })", await trova(xp(`//h2[${testo("Pull preview")}]`)));
    await fotografa("sincronizzazione-anteprima-nomi");
  });

  test("Last pull announces this copy's report that another copy replaced, with what it held", async () => {
    await premi(`//button[${testo("Apply pull")}]`);
    const pannello = `//*[@data-testid="ultimo-pull"]`;
    await trova(
      xp(
        `${pannello}//li[${testo("Removed: Daily report 16/12/2026 (another copy chose its own row with the same key over this one) — it held: Note «Getto pila 2 completato»")}]`,
      ),
    );
    await trova(
      xp(
        `${pannello}//li[${testo("Removed: Field «Meteo» · daily report 16/12/2026 (it belonged to a row deleted on another copy) — it held: Value «sereno»")}]`,
      ),
    );
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", await trova(xp(pannello)));
    await fotografa("sincronizzazione-ultimo-pull-nomi");
    const giorni = await comando(A, "daily_report_elenco_giorni");
    assert.deepEqual(giorni.map((g) => g.nota), ["Fermo per pioggia"]);
  });
});
