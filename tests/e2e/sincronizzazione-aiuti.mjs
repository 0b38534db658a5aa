// What the synchronisation tests share: commands sent through the page's bridge to either copy (the window's own
// or the other computer's), and finding and clicking by XPath with the waits the screens need.
import assert from "node:assert/strict";
import { invocaDallaPagina, By, until } from "./sessione.mjs";

export function aiutiSincronizzazione(d) {
  const trova = (loc) => d.wait(until.elementLocated(loc), 10000);
  return {
    /** A command on the copy at `percorso`; its error fails the test with the command's name. */
    async comando(percorso, nome, args = {}) {
      const r = await invocaDallaPagina(d, nome, { percorso, ...args });
      assert.ok(!("errore" in r), `${nome}: ${r.errore}`);
      return r.ok;
    },
    xp: (x) => By.xpath(x),
    testo: (t) => `normalize-space()="${t}"`,
    trova,
    async clicca(loc) {
      const e = await trova(loc);
      await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", e);
      await e.click();
    },
  };
}
