// Starts WebKitWebDriver and a session on the real executable, which the driver launches with --automation.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, until, By, error } from "selenium-webdriver";
import { INSTALLA_GANCIO, QUIETE } from "./giro-controlli.mjs";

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

/**
 * WebKitWebDriver answers a search with "stale element" when a node it matched is removed by the page before the
 * driver has made its handle, which React does all the time while a screen reloads. On a loaded machine it may also
 * get no readable answer from the page at all while the page is busy ("Could not parse element info", "Could not
 * retrieve element info"): the search ran or did not, and changed nothing either way. The search itself is sound to
 * run again on the page as it now stands, so the search for all matches (which the waits for an element are built
 * on) tries again a few times. (The single search keeps its own promise type, whose element methods callers chain.)
 */
const RISPOSTA_ILLEGGIBILE = /Could not (parse|retrieve) element info/;

function daRitentare(e) {
  return e instanceof error.StaleElementReferenceError || (e instanceof error.WebDriverError && RISPOSTA_ILLEGGIBILE.test(e.message ?? ""));
}

function ritentaSuNodoStaccato(driver) {
  const originale = driver.findElements.bind(driver);
  driver.findElements = async (...argomenti) => {
    for (let tentativo = 1; ; tentativo++) {
      try {
        return await originale(...argomenti);
      } catch (e) {
        if (!daRitentare(e) || tentativo >= 8) throw e;
        // A page too busy to answer is given a moment before it is asked again.
        if (!(e instanceof error.StaleElementReferenceError)) await new Promise((r) => setTimeout(r, 250 * tentativo));
      }
    }
  };
}

/**
 * A wait's time is a ceiling for a condition, never a budget: a loaded machine draws a screen or finishes a command
 * many times slower than an idle one, and a test must still pass there. Every wait of a session therefore allows at
 * least this long, whatever shorter figure a test names; only a condition that never comes costs the whole of it.
 */
const ATTESA_MINIMA_MS = 30000;

function attesaSenzaFretta(driver) {
  const originale = driver.wait.bind(driver);
  driver.wait = (condizione, ms, ...resto) => originale(condizione, Math.max(ms ?? 0, ATTESA_MINIMA_MS), ...resto);
  // For a step that is tried again when it did not take (a drag the page missed, a field wiped while it loaded): the
  // short wait only decides when to try again, and the last try still waits in full.
  driver.attesaPrimaDiRiprovare = originale;
}

/**
 * The processes a session started: WebKitWebDriver, the program it launched and everything under them (the web,
 * network and sandbox processes). Read from /proc: a process is found through its parent.
 */
function processi() {
  const tutti = new Map();
  for (const nome of readdirSync("/proc")) {
    if (!/^\d+$/.test(nome)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${nome}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    // "pid (comm) state ppid …": the name may hold spaces and parentheses, the fields follow the last ")".
    const chiusa = stat.lastIndexOf(")");
    const campi = stat.slice(chiusa + 2).split(" ");
    tutti.set(Number(nome), { pid: Number(nome), ppid: Number(campi[1]), nome: stat.slice(stat.indexOf("(") + 1, chiusa) });
  }
  return tutti;
}

/** Every process below the given ones, found by parent, each with its name. */
export function discendenti(radici) {
  const tutti = [...processi().values()];
  const trovati = [];
  const visti = new Set(radici);
  const coda = [...radici];
  while (coda.length) {
    const padre = coda.shift();
    for (const p of tutti) {
      if (p.ppid === padre && !visti.has(p.pid)) {
        visti.add(p.pid);
        trovati.push(p);
        coda.push(p.pid);
      }
    }
  }
  return trovati;
}

/** True while the process exists and is not a zombie waiting for its parent. */
export function vivo(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat[stat.lastIndexOf(")") + 2] !== "Z";
  } catch {
    return false;
  }
}

/**
 * WebKitGTK's automation takes a screenshot at the page's next presentation to the screen. Without GL compositing
 * (the way the window draws where the display's GL is drawn by the CPU, as under Xvfb) a page with nothing left to
 * redraw never presents again, and the screenshot would wait for ever. So while it waits the page is asked to redraw:
 * a transparent outline on the body, toggled, which changes no pixel; once the screenshot is in, the outline goes.
 */
const RIDISEGNA = `document.body.style.outline = document.body.style.outline ? "" : "1px solid transparent";`;

function scattiCheArrivano(driver) {
  const originale = driver.takeScreenshot.bind(driver);
  driver.takeScreenshot = async () => {
    let arrivato = false;
    const scatto = originale().finally(() => {
      arrivato = true;
    });
    while (!arrivato) {
      await Promise.race([scatto.catch(() => {}), new Promise((r) => setTimeout(r, 100))]);
      if (!arrivato) await driver.executeScript(RIDISEGNA).catch(() => {});
    }
    await driver.executeScript(`document.body.style.outline = "";`).catch(() => {});
    return scatto;
  };
}

/** What the shell writes on standard error when a window's web process ends (app/shell/finestre.cpp). */
const PROCESSO_WEB_FINITO = /the web process of window "([^"]*)" ended \(([^)]*)\)/;

/** The error every command of a session meets once its window is gone: the file's tests fail at once with it. */
export class FinestraPerduta extends Error {}

/** Sessions still open in this test file: whatever way the file ends, their processes end with it. */
const sessioniAperte = new Set();
process.on("exit", () => {
  for (const s of sessioniAperte) s.terminaSubito();
});
for (const [segnale, numero] of [["SIGTERM", 15], ["SIGINT", 2], ["SIGHUP", 1]]) {
  process.on(segnale, () => {
    for (const s of sessioniAperte) s.terminaSubito();
    process.exit(128 + numero);
  });
}

/** Opens a session on a fresh instance of the application, with the main window on the application page. */
export async function apriSessione({ pagina = "index.html", eseguibile = ESEGUIBILE } = {}) {
  const porta = await portaLibera();
  // The driver's standard error comes through a pipe of this file (and is copied to its standard error): a process
  // left behind by a window that died must never hold the test runner's own pipe open, which would keep the whole
  // run waiting for it.
  const driverProc = spawn("WebKitWebDriver", [`--port=${porta}`, "--host=127.0.0.1"], { stdio: ["ignore", "ignore", "pipe"] });
  const stato = { perduta: null, chiusa: false, programma: null };
  let segnalaPerdita;
  const perdita = new Promise((_, rifiuta) => {
    segnalaPerdita = rifiuta;
  });
  perdita.catch(() => {});
  const perdi = (frase) => {
    if (stato.perduta || stato.chiusa) return;
    stato.perduta = frase;
    process.stderr.write(`\n${frase}\n`);
    segnalaPerdita(new FinestraPerduta(frase));
  };
  let righe = "";
  driverProc.stderr.on("data", (pezzo) => {
    process.stderr.write(pezzo);
    righe = (righe + pezzo.toString("utf8")).slice(-4096);
    const m = PROCESSO_WEB_FINITO.exec(righe);
    if (m) perdi(`The window "${m[1]}" died: its web process ended (${m[2]}), so this file's tests cannot go on.`);
  });
  driverProc.stderr.unref();
  driverProc.on("exit", (codice, segnale) => perdi(`WebKitWebDriver ended (${segnale ?? `status ${codice}`}): the session with the window is lost.`));
  const sessione = {
    driver: null,
    /** The processes of this session now, each with its name (WebKitWebProcess, WebKitNetworkProcess, …). */
    processi() {
      const sotto = discendenti([driverProc.pid]);
      // The program stays ours when the driver has gone and left it to init.
      if (stato.programma && !sotto.some((p) => p.pid === stato.programma) && vivo(stato.programma)) {
        sotto.push({ pid: stato.programma, ppid: 1, nome: "programma" }, ...discendenti([stato.programma]));
      }
      return sotto;
    },
    /** Kills at once, without asking, every process this session started (for the file's last moments). */
    terminaSubito() {
      for (const p of [...sessione.processi(), { pid: driverProc.pid }]) {
        try {
          process.kill(p.pid, "SIGKILL");
        } catch {
          /* already gone */
        }
      }
    },
    async chiudi() {
      sessioniAperte.delete(sessione);
      stato.chiusa = true;
      clearInterval(sorveglianza);
      try {
        // A window that still answers is closed by its driver; a lost one is not waited for.
        if (!stato.perduta && sessione.driver) {
          let scaduto;
          await Promise.race([
            sessione.driver.quit().catch(() => {}),
            new Promise((r) => (scaduto = setTimeout(r, 30000))),
          ]);
          clearTimeout(scaduto);
        }
      } finally {
        // Whatever the driver did, nothing the session started outlives it.
        const rimasti = [...sessione.processi(), { pid: driverProc.pid }];
        for (const p of rimasti) {
          try {
            process.kill(p.pid, "SIGKILL");
          } catch {
            /* already gone */
          }
        }
        // A killed process is gone once the kernel has torn it down; one stuck there is named, not waited for.
        for (let giri = 0; rimasti.some((p) => vivo(p.pid)); giri++) {
          if (giri === 1200) {
            process.stderr.write(`processes still there after SIGKILL: ${rimasti.filter((p) => vivo(p.pid)).map((p) => p.pid).join(", ")}\n`);
            break;
          }
          await new Promise((r) => setTimeout(r, 50));
        }
      }
    },
  };
  sessioniAperte.add(sessione);
  // The program under the driver, once the driver has launched it: when it ends on its own the session is lost.
  const sorveglianza = setInterval(() => {
    if (!stato.programma) {
      const programma = discendenti([driverProc.pid]).find((p) => p.nome !== "WebKitWebDriver" && p.ppid === driverProc.pid);
      if (programma) stato.programma = programma.pid;
    } else if (!vivo(stato.programma)) {
      perdi("The program under test ended while its window was in use: the session with the window is lost.");
    }
  }, 250);
  sorveglianza.unref();
  try {
    await attendiDriver(porta, driverProc);
    const driver = await new Builder()
      .usingServer(`http://127.0.0.1:${porta}`)
      .withCapabilities({
        browserName: "orvana",
        "webkitgtk:browserOptions": { binary: eseguibile, args: ["--automation"] },
      })
      .build();
    // Every command goes through execute: once the window is lost, each one fails at once with the sentence that
    // says so, and one already waiting for an answer stops waiting.
    const esegui = driver.execute.bind(driver);
    driver.execute = (comando) => {
      if (stato.perduta) return Promise.reject(new FinestraPerduta(stato.perduta));
      return Promise.race([esegui(comando), perdita]);
    };
    sessione.driver = driver;
    scattiCheArrivano(driver);
    ritentaSuNodoStaccato(driver);
    attesaSenzaFretta(driver);
    await driver.get(`app://localhost/${pagina}`);
    await driver.wait(until.elementLocated(By.css("#root > *")), 15000);
    return sessione;
  } catch (e) {
    await sessione.chiudi();
    throw e;
  }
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

/** The element at an XPath, or an error naming the path (for the helpers below, which act through the page). */
const PRIMO_DA_XPATH = `const el = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;`;

/** Waits until something stands at the XPath: on a loaded machine a screen or a tab draws its content late. */
function attendiXpath(driver, xpath) {
  return driver.wait(until.elementLocated(By.xpath(xpath)), 60000, `nothing at ${xpath}`);
}

/**
 * Sets a React field's value natively and fires the event React listens to, as typing or choosing would end up:
 * inputs, text areas and selects alike.
 */
export async function scriviCampo(driver, xpath, valore) {
  await attendiXpath(driver, xpath);
  return driver.executeScript(
    `${PRIMO_DA_XPATH}
     if (!el) throw new Error("no field at " + arguments[0]);
     const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype
       : el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(el, arguments[1]);
     el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));`,
    xpath,
    valore,
  );
}

/** A click on whatever is at the XPath, brought into view first (it may sit past a table's edge or under a notice). */
export async function cliccaXpath(driver, xpath) {
  await attendiXpath(driver, xpath);
  return driver.executeScript(
    `${PRIMO_DA_XPATH}
     if (!el) throw new Error("nothing to click at " + arguments[0]);
     el.scrollIntoView({ block: "center", inline: "center" });
     el.click();`,
    xpath,
  );
}

/** Opens a project file through File ▸ Open project… and signs in on its login page. */
export async function apriProgettoEAccedi(driver, percorso, utente, password) {
  await driver.executeScript("window.__orvanaRisposteDialoghi = [arguments[0]]", percorso);
  await driver.findElement(By.xpath(`//nav[@aria-label="Menu bar"]//button[normalize-space()="File"]`)).click();
  await (await driver.wait(until.elementLocated(By.xpath(`//*[@role="menuitem"][.//span[normalize-space()="Open project…"]]`)), 10000)).click();
  await accedi(driver, utente, password);
}

/** Signs in on the login page that is showing. */
export async function accedi(driver, utente, password) {
  const identificativo = await driver.wait(until.elementLocated(By.css('input[autocomplete="username"]')), 10000);
  await identificativo.sendKeys(utente);
  const { Key } = await import("selenium-webdriver");
  await driver.findElement(By.css('input[type="password"]')).sendKeys(password, Key.ENTER);
  await driver.wait(until.elementLocated(By.css('nav[aria-label="Navigation sidebar"]')), 10000);
}

/**
 * A drag with the primary button, as a user's hand does it: press on the handle, move in steps (past the activation
 * threshold of the drag-and-drop library), release. `inBasso` aims near the target's bottom edge (a column's empty
 * area) instead of its centre.
 *
 * The page is let to handle each step before the next: the library picks the drop target in a render that follows
 * the move, and hands the drop the target of the last render it made. Sent in one burst, on a loaded machine the
 * release could be handled before the render of the last moves, and the card would land where the pointer was
 * earlier. So after the press and after each move the helper waits until the page has drawn two frames since.
 */
export async function trascina(driver, maniglia, bersaglio, { inBasso = false } = {}) {
  const { Origin } = await import("selenium-webdriver");
  // A drag starts on a page at rest: no command in flight (the reload after an earlier drop is in) and nothing
  // sortable still sliding into its place, so the places measured here are the places drawn.
  await driver.executeScript(INSTALLA_GANCIO);
  await driver.wait(
    async () =>
      (await driver.executeScript(QUIETE, 300)) &&
      (await driver.executeScript(
        `return [...document.querySelectorAll('[aria-roledescription="sortable"], [data-colonna], [data-carta]')].every((e) => !e.style.transform || e.style.transform === "none");`,
      )),
    30000,
    "the page settles before the drag",
  );
  const riquadro = (el) =>
    driver.executeScript(`const r = arguments[0].getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`, el);
  const dopoDueFotogrammi = () =>
    driver.executeAsyncScript(
      "const fine = arguments[arguments.length - 1]; setTimeout(() => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(fine, 0))), 0);",
    );
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center', inline: 'nearest' })", maniglia);
  const da = await riquadro(maniglia);
  const a = await riquadro(bersaglio);
  const x0 = Math.round(da.x + da.width / 2);
  const y0 = Math.round(da.y + da.height / 2);
  const x1 = Math.round(a.x + a.width / 2);
  const y1 = Math.round(inBasso ? a.y + a.height - 24 : a.y + a.height / 2);
  await driver.actions({ async: true }).move({ x: x0, y: y0, origin: Origin.VIEWPORT }).press().perform();
  // The button stays down between the steps, as a hand holds it.
  await dopoDueFotogrammi();
  const passi = 12;
  for (let i = 1; i <= passi; i++) {
    const x = Math.round(x0 + ((x1 - x0) * i) / passi);
    const y = Math.round(y0 + ((y1 - y0) * i) / passi);
    await driver.actions({ async: true }).move({ x, y, origin: Origin.VIEWPORT, duration: 30 }).perform();
    await dopoDueFotogrammi();
  }
  // The pointer rests on the target a moment, as a hand does before letting go: one more move on the spot, handled.
  await driver.actions({ async: true }).move({ x: x1, y: y1, origin: Origin.VIEWPORT }).perform();
  await dopoDueFotogrammi();
  await driver.actions({ async: true }).release().perform();
}
