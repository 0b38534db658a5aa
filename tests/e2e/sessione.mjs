// Starts WebKitWebDriver and a session on the real executable, which the driver launches with --automation.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { mkdirSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, until, By } from "selenium-webdriver";

export { By, until };

export const ESEGUIBILE = process.env.ORVANA_EXE ?? join(dirname(fileURLToPath(import.meta.url)), "../../build/orvana");
/** The executable that also carries the test-only pages (built by `make build`). */
export const ESEGUIBILE_PROVA = process.env.ORVANA_EXE_PROVA ?? join(dirname(fileURLToPath(import.meta.url)), "../../build/orvana-prova");
export const CARTELLA_SCREENSHOT = join(dirname(fileURLToPath(import.meta.url)), "screenshots");

function portaLibera() {
  return new Promise((risolvi, rifiuta) => {
    const s = createServer();
    s.once("error", rifiuta);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => risolvi(port));
    });
  });
}

async function attendiDriver(porta, processo) {
  const scadenza = Date.now() + 15000;
  while (Date.now() < scadenza) {
    if (processo.exitCode !== null) throw new Error(`WebKitWebDriver ended with status ${processo.exitCode}`);
    try {
      const r = await fetch(`http://127.0.0.1:${porta}/status`);
      if (r.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("WebKitWebDriver did not start within 15 s");
}

/** Opens a session on a fresh instance of the application, with the main window on the application page. */
export async function apriSessione({ pagina = "index.html", eseguibile = ESEGUIBILE } = {}) {
  const porta = await portaLibera();
  const driverProc = spawn("WebKitWebDriver", [`--port=${porta}`, "--host=127.0.0.1"], { stdio: ["ignore", "ignore", "inherit"] });
  await attendiDriver(porta, driverProc);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${porta}`)
    .withCapabilities({
      browserName: "orvana",
      "webkitgtk:browserOptions": { binary: eseguibile, args: ["--automation"] },
    })
    .build();
  await driver.get(`app://localhost/${pagina}`);
  await driver.wait(until.elementLocated(By.css("#root > *")), 15000);
  return {
    driver,
    async chiudi() {
      try {
        await driver.quit();
      } finally {
        driverProc.kill();
      }
    },
  };
}

/**
 * Calls the core through the page's bridge exactly as the web application does: a large reply is fetched from the
 * address the shell answers with, and inflated when it comes gzip-compressed.
 */
export async function invocaDallaPagina(driver, nome, argomenti = {}) {
  return driver.executeAsyncScript(
    `const [nome, args, fine] = arguments;
     const testo = async (t) => {
       if (t === null || typeof t !== "object" || typeof t.risposta !== "string") return t;
       const r = await fetch(t.risposta, { cache: "no-store" });
       if (!r.ok) throw new Error("reply not fetched: " + r.status);
       return t.gzip ? new Response(r.body.pipeThrough(new DecompressionStream("gzip"))).text() : r.text();
     };
     const errore = (e) => fine({ errore: e && e.message !== undefined ? e.message : String(e) });
     window.webkit.messageHandlers.core.postMessage({ cmd: nome, args })
       .then((t) => testo(t).then((x) => fine({ ok: JSON.parse(x) }), errore), errore);`,
    nome,
    argomenti,
  );
}

export async function salvaScreenshot(driver, nome) {
  mkdirSync(CARTELLA_SCREENSHOT, { recursive: true });
  const png = await driver.takeScreenshot();
  const { writeFileSync } = await import("node:fs");
  writeFileSync(join(CARTELLA_SCREENSHOT, `${nome}.png`), Buffer.from(png, "base64"));
}
