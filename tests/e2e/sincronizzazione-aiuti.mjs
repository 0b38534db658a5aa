// What the synchronisation tests share: commands sent through the page's bridge to either copy (the window's own
// or the other computer's), and finding and clicking by XPath with the waits the screens need.
import assert from "node:assert/strict";
import { readdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { Origin } from "selenium-webdriver";
import { invocaDallaPagina, salvaScreenshot, By, until } from "./sessione.mjs";

export function aiutiSincronizzazione(d) {
  const trova = (loc) => d.wait(until.elementLocated(loc), 10000);
  const dueFotogrammi = () =>
    d.executeAsyncScript("const fine = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => fine()));");
  return {
    /** A command on the copy at `percorso`; its error fails the test with the command's name. */
    async comando(percorso, nome, args = {}) {
      const r = await invocaDallaPagina(d, nome, { percorso, ...args });
      assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
      return r.ok;
    },
    xp: (x) => By.xpath(x),
    testo: (t) => `normalize-space()="${t}"`,
    /** The XPath of the preview block of a row, found by a text it shows. */
    blocco: (contiene) => `//div[starts-with(@data-testid, "riga-")][.//*[contains(normalize-space(), "${contiene}")]]`,
    trova,
    async clicca(loc) {
      const e = await trova(loc);
      await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", e);
      await e.click();
    },
    /**
     * A press and release of the pointer at the middle of the element at the XPath, brought into view first. The
     * element the page has at that point must be the element or inside it: a notice or a header drawn over it fails
     * the test.
     */
    async premi(xpath) {
      // A notice (the opened project's) may lie over the lower right corner: it is dismissed, as a person would.
      await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
      const el = await trova(By.xpath(xpath));
      await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", el);
      await dueFotogrammi();
      const punto = await d.executeScript(
        `const r = arguments[0].getBoundingClientRect();
         const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
         const sopra = document.elementFromPoint(x, y);
         return { x, y, preso: sopra !== null && arguments[0].contains(sopra), sopra: sopra ? sopra.outerHTML.slice(0, 120) : "nothing" };`,
        el,
      );
      assert.ok(punto.preso, `${xpath}: the pointer would land on ${punto.sopra}`);
      await d.actions({ async: true }).move({ x: punto.x, y: punto.y, origin: Origin.VIEWPORT }).press().release().perform();
    },
    /** The package of the hub's last revision `revisione` lost from its folder, as a failed network copy leaves it. */
    perdiUltimoPackage(hub, revisione) {
      const applied = join(hub, "applied");
      const ultimo = readdirSync(applied).sort().at(-1);
      assert.match(ultimo, new RegExp(`^0+${revisione}_`));
      rmSync(join(applied, ultimo));
    },
    /**
     * From the Synchronization screen: Pull fails on the lost package, «Re-join from the hub file» runs, and its notice
     * begins with `inizio` and holds `contiene`. Gives the lines of «Last re-join».
     */
    async ripartiDallaSchermata(inizio, contiene) {
      const { xp, testo } = this;
      await this.clicca(xp(`//nav[@aria-label="Navigation sidebar"]//button[${testo("Synchronization")} or @aria-label="Synchronization"]`));
      await this.clicca(xp(`//button[${testo("Pull")}]`));
      await trova(xp(`//*[${testo("Pull preview failed")}]`));
      await this.clicca(xp(`//button[${testo("Re-join from the hub file")}]`));
      await trova(xp(`//*[starts-with(normalize-space(), "${inizio}") and contains(normalize-space(), "${contiene}")]`));
      const pannello = `//*[@data-testid="ultima-ripartenza"]`;
      await trova(xp(`${pannello}//li`));
      return Promise.all((await d.findElements(xp(`${pannello}//li`))).map(async (li) => (await li.getText()).replace(/\s+/g, " ")));
    },
    /** A picture taken once the page has painted what the checks just found. */
    async fotografa(nome) {
      await dueFotogrammi();
      await salvaScreenshot(d, nome);
    },
  };
}
