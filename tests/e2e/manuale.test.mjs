// The user manual and the About page, opened the way a user opens them: from the Help menu and the palette.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { Key } from "selenium-webdriver";
import { apriSessione, salvaScreenshot, By, until } from "./sessione.mjs";

describe("the manual and the About page", () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const testo = (t) => `normalize-space(.)=${JSON.stringify(t)}`;
  const trova = (loc, ms = 10000) => d.wait(until.elementLocated(loc), ms);

  before(async () => {
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ width: 1280, height: 800 });
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css('nav[aria-label="Navigation sidebar"]'), 15000);
  });
  after(async () => {
    await s?.chiudi();
  });

  test("Help → Guide opens the manual with its title and table of contents", async () => {
    await (await trova(xp(`//nav[@aria-label='Menu bar']//button[${testo("Help")}]`))).click();
    await (await trova(xp(`//*[@role='menuitem'][.//span[${testo("Guide")}]]`))).click();
    const titolo = await trova(xp(`//h1[${testo("User Manual — Orvana")}]`));
    assert.ok(await titolo.isDisplayed());
    const capitoli = await d.executeScript("return document.querySelectorAll('article h2').length");
    assert.ok(capitoli >= 35, `expected the 35 chapters, found ${capitoli}`);
    await new Promise((r) => setTimeout(r, 500));
    await salvaScreenshot(d, "guida");
  });

  test("the synchronisation chapter says what a re-join keeps and asks", async () => {
    const p = await trova(xp("//article//p[contains(., 'the hub holds yours and the question closes')]"));
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", p);
    const testoP = await p.getText();
    assert.match(testoP, /becomes the question on that record, naming the card/);
    assert.match(testoP, /keeps that copy's values where you changed nothing since/);
    assert.match(testoP, /when the pull deletes the card's task: it is asked once, on the task/);
    await new Promise((r) => setTimeout(r, 500));
    await salvaScreenshot(d, "guida-ripartenza");
  });

  test("the synchronisation chapter says how numbers taken on two copies move on", async () => {
    const p = await trova(xp("//article//p[contains(., 'Numbers taken on both copies.')]"));
    await d.executeScript("arguments[0].scrollIntoView({ block: 'center' })", p);
    assert.match(await p.getText(), /they keep their order among themselves/);
    await new Promise((r) => setTimeout(r, 500));
    await salvaScreenshot(d, "guida-numeri");
  });

  test("the palette opens About, which shows the version the core reports", async () => {
    await d.actions().keyDown(Key.CONTROL).sendKeys("k").keyUp(Key.CONTROL).perform();
    const cerca = await trova(By.css("[cmdk-input]"));
    await cerca.sendKeys("About");
    await cerca.sendKeys(Key.ENTER);
    await d.wait(
      async () => (await d.executeScript("return document.body.innerText")).includes("Version 2.3.0"),
      10000,
      "the About page shows Version 2.3.0",
    );
    await new Promise((r) => setTimeout(r, 500));
    await salvaScreenshot(d, "about");
  });
});
