// Progress in the real window keeps the figures nobody typed: a task stored at 42.6 % offers 42,6 in «New %», its AC
// is written into its field as its placeholder writes it, and a proposal of hours alone, once approved, leaves the task
// at 42.6 %.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { apriProgettoEAccedi, apriSessione, cliccaXpath, invocaDallaPagina, salvaScreenshot, scriviCampo, By, until } from "./sessione.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-percento-"));
const PROGETTO = join(cartella, "Viadotto.evmproj");

describe("Progress keeps the stored percent and AC", () => {
  let s;
  let d;
  let uid;
  const xp = (x) => By.xpath(x);
  const trova = (x, ms = 30000) => d.wait(until.elementLocated(xp(x)), ms);
  const comando = async (nome, args = {}) => {
    const r = await invocaDallaPagina(d, nome, { percorso: PROGETTO, ...args });
    assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
    return r.ok;
  };
  const valore = async (x) => (await trova(x)).getAttribute("value");

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await invocaDallaPagina(d, "nuovo_progetto", { percorso: PROGETTO, nome: "Viadotto Adige" });
    await comando("crea_wbs", { codice: "1", nome: "Impalcato" });
    const oggi = new Date().toISOString().slice(0, 10);
    ({ uid } = await comando("crea_task", { input: { nome: "Getto soletta campata 2", codiceWbs: "1", inizio: oggi, fine: oggi } }));
    await comando("crea_task", { input: { nome: "Varo travi campata 3", codiceWbs: "1", inizio: oggi, fine: oggi } });
    await comando("approva_voce", { voceId: await comando("registra_avanzamento", { uid, pct: 42.6, ac: 1250.5, inizio: oggi }) });
    await apriProgettoEAccedi(d, PROGETTO, "admin", "admin");
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("a task at 42.6 % shows 42,6, and a proposal of hours alone leaves it at 42.6 % once approved", async () => {
    await cliccaXpath(d, `//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="Progress" or @aria-label="Progress"]`);
    const riga = `//*[@data-schermata="avanzamento"]//tr[@data-uid="${uid}"]`;
    await trova(`${riga}/td[normalize-space()="43 %"]`);
    assert.equal(await valore(`${riga}//input[@aria-label="New % for ${uid}"]`), "42,6");
    const ac = await trova(`${riga}//input[@aria-label="Cumulative AC for ${uid}"]`);
    assert.deepEqual([await ac.getAttribute("value"), await ac.getAttribute("placeholder")], ["1250.5", "1250.5"]);

    await scriviCampo(d, `${riga}//input[@aria-label="Actual hours for ${uid}"]`, "6");
    await salvaScreenshot(d, "avanzamento-42-6");
    await cliccaXpath(d, `${riga}//button[normalize-space()="Submit for approval"]`);
    await trova(`//*[normalize-space()="Submitted for approval: ${uid}"]`);
    await trova(`${riga}//*[normalize-space()="pending approval"]`);

    const [voce] = await comando("approvazioni_elenco");
    assert.deepEqual([voce.uid, voce.pct, voce.ac], [uid, 42.6, 1250.5]);
    await comando("approva_voce", { voceId: voce.id });
    const dopo = (await comando("avanzamento_elenco")).find((r) => r.uid === uid);
    assert.deepEqual([dopo.pct, dopo.ac], [42.6, 1250.5]);
  });
});
