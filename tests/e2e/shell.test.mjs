import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { apriSessione, invocaDallaPagina, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";

describe("the application shell", () => {
  let s;
  before(async () => {
    s = await apriSessione();
  });
  after(async () => {
    await s?.chiudi();
  });

  test("the window main opens with the title Orvana and the page renders", async () => {
    assert.equal(await s.driver.getTitle(), "Orvana");
    const rect = await s.driver.manage().window().getRect();
    assert.equal(rect.width, 800);
    assert.equal(rect.height, 600);
    const lang = await s.driver.executeScript("return document.documentElement.lang");
    assert.equal(lang, "it");
    await salvaScreenshot(s.driver, "main");
  });

  test("versione_app answers 2.3.0 through the bridge, whatever arguments come with it", async () => {
    assert.deepEqual(await invocaDallaPagina(s.driver, "versione_app"), { ok: "2.3.0" });
    assert.deepEqual(await invocaDallaPagina(s.driver, "versione_app", { percorso: "/x", extra: 1 }), { ok: "2.3.0" });
  });

  test("an unknown command is rejected with a sentence that names it", async () => {
    const r = await invocaDallaPagina(s.driver, "Versione_app");
    assert.ok(r.errore, "expected a rejection");
    assert.match(r.errore, /Versione_app/);
  });

  test("a bad argument is rejected before anything runs", async () => {
    const r = await invocaDallaPagina(s.driver, "leggi_testo", { percorso: 3 });
    assert.match(r.errore, /`percorso`/);
    assert.match(r.errore, /`leggi_testo`/);
  });

  test("the app scheme serves the bundle and falls back to the application page", async () => {
    const esito = await s.driver.executeAsyncScript(`
      const fine = arguments[0];
      Promise.all([fetch("/branding/favicon.png"), fetch("/una/pagina/che/non/esiste")])
        .then(async ([png, html]) => fine({ png: png.status + " " + png.headers.get("content-type"),
                                             html: html.status + " " + html.headers.get("content-type"),
                                             testo: (await html.text()).includes('id="root"') }),
              (e) => fine({ errore: String(e) }));`);
    assert.deepEqual(esito, { png: "200 image/png", html: "200 text/html", testo: true });
  });

  test("the shell refuses a window label outside the application's patterns", async () => {
    const r = await invocaDallaPagina(s.driver, "shell:finestra.crea", { label: "Scheda-x", url: "index.html", title: "x", width: 300, height: 200 });
    assert.match(r.errore, /Scheda-x/);
    const l = await invocaDallaPagina(s.driver, "shell:link.apri", { url: "file:///etc/passwd" });
    assert.match(l.errore, /non consentito/);
  });

  test("the view never leaves the application's scheme", async () => {
    await s.driver.executeScript(`
      const a = document.createElement("a");
      a.id = "esterno"; a.href = "https://example.org/"; a.target = "_blank"; a.textContent = "fuori";
      document.body.appendChild(a);`);
    await s.driver.findElement(By.id("esterno")).click();
    await s.driver.executeScript('window.location.href = "https://example.org/altro";');
    await new Promise((r) => setTimeout(r, 300));
    assert.match(await s.driver.getCurrentUrl(), /^app:\/\/localhost\//);
    assert.equal((await s.driver.getAllWindowHandles()).length, 1);
    await s.driver.executeScript('document.getElementById("esterno").remove();');
  });

  test("a detached window opens with its query keys and talks to the same core", async () => {
    const principale = await s.driver.getWindowHandle();
    const etichetta = `scheda-gantt-${Date.now()}`;
    const titolo = "Gantt & piano #1 è";
    const r = await invocaDallaPagina(s.driver, "shell:finestra.crea", {
      label: etichetta,
      url: `index.html?screen=gantt&titolo=${encodeURIComponent(titolo)}`,
      title: titolo,
      width: 1100,
      height: 720,
    });
    assert.deepEqual(r, { ok: null });
    await s.driver.wait(async () => (await s.driver.getAllWindowHandles()).length === 2, 10000);
    const altra = (await s.driver.getAllWindowHandles()).find((h) => h !== principale);
    await s.driver.switchTo().window(altra);
    await s.driver.wait(until.elementLocated(By.css("#root > *")), 15000);
    const query = await s.driver.executeScript("return Object.fromEntries(new URLSearchParams(location.search))");
    assert.deepEqual(query, { screen: "gantt", titolo });
    const rect = await s.driver.manage().window().getRect();
    assert.equal(rect.width, 1100);
    assert.equal(rect.height, 720);
    assert.deepEqual(await invocaDallaPagina(s.driver, "versione_app"), { ok: "2.3.0" });
    await salvaScreenshot(s.driver, "scheda");
    await s.driver.close();
    await s.driver.switchTo().window(principale);
  });
});

describe("the command line", () => {
  const radice = join(dirname(fileURLToPath(import.meta.url)), "../..");
  /** Runs the executable on the test's display; a run that opens a window instead of answering is ended. */
  const esegui = (argomenti) =>
    new Promise((risolvi) => {
      const p = spawn(ESEGUIBILE, argomenti, { stdio: ["ignore", "pipe", "pipe"] });
      let uscita = "";
      let errori = "";
      p.stdout.on("data", (d) => (uscita += d));
      p.stderr.on("data", (d) => (errori += d));
      const limite = setTimeout(() => p.kill("SIGKILL"), 20000);
      p.on("close", (codice, segnale) => {
        clearTimeout(limite);
        risolvi({ codice, segnale, uscita, errori });
      });
    });

  test("--help and -h print the usage, every option and environment variable the README names, and exit", async () => {
    // The README's paragraph on the environment the application reads (the rest of it names the tests' own, too).
    const testo = readFileSync(join(radice, "README.md"), "utf8");
    const inizio = testo.indexOf("Environment variables the application reads");
    const readme = testo.slice(inizio, testo.indexOf("\n\n", inizio));
    assert.ok(inizio >= 0, "the README names the environment the application reads");
    // What the program reads itself, found in its sources, besides what the README promises.
    const sorgenti = ["app/shell/finestre.cpp", "app/shell/grafica.cpp", "evm-db/auth/utente_default.cpp"].map((f) => readFileSync(join(radice, f), "utf8")).join("\n");
    const variabili = (t) => new Set(t.match(/ORVANA_[A-Z_]+/g));
    const attese = new Set([...variabili(readme), ...[...sorgenti.matchAll(/getenv\("(ORVANA_[A-Z_]+)"\)/g)].map((m) => m[1])]);
    for (const opzione of ["--help", "-h"]) {
      const r = await esegui([opzione]);
      assert.equal(r.segnale, null, `${opzione} ended by itself (a window was opened instead)`);
      assert.equal(r.codice, 0, r.errori);
      assert.match(r.uscita, /^Usage: orvana/);
      for (const o of ["--help", "--version", "--automation"]) assert.ok(r.uscita.includes(o), `${opzione} names ${o}`);
      assert.deepEqual([...variabili(r.uscita)].sort(), [...attese].sort());
    }
  });

  test("--version prints the version and exits", async () => {
    const r = await esegui(["--version"]);
    assert.equal(r.codice, 0);
    assert.equal(r.uscita, "Orvana 2.3.0\n");
  });
});
