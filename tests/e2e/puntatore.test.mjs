// Every button and field of every table and grid takes a real pointer click at 1280×800 with the sidebar expanded,
// on a project with realistic data. Each control is brought into view the way the page itself does it (as the
// keyboard's focus or a search would: the nearest scroll that shows it), once with its table scrolled to the far left
// and once to the far right, and then clicked with the driver's pointer at its middle: the press must land on the
// control, not on a column kept in view beside it, a sticky header above it, or outside the window. The page hears
// the press and the click but acts on neither, so no approval or deletion runs.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Origin } from "selenium-webdriver";
import { apriProgettoEAccedi, apriSessione, salvaScreenshot, ESEGUIBILE, By, until } from "./sessione.mjs";
import { percorsoInvoke } from "./generatore.mjs";
import { costruisciProgetto } from "./giro-dati.mjs";
import { INSTALLA_GANCIO, QUIETE } from "./giro-controlli.mjs";

const cartella = mkdtempSync(join(tmpdir(), "orvana-puntatore-"));
const PROGETTO = join(cartella, "Residenza Le Querce.evmproj");

// The screens whose content is a table or a grid of controls, and the tab inside the screen where there is one.
const SCHERMATE = [
  { titolo: "Progress" },
  { titolo: "Approvals" },
  { titolo: "Data quality" },
  { titolo: "WBS" },
  { titolo: "Tasks and resources" },
  { titolo: "Tasks and resources", linguetta: "Resources" },
  { titolo: "Tasks and resources", linguetta: "Assignments" },
  { titolo: "Buffer and reserves" },
  { titolo: "Cost governance" },
  { titolo: "Baseline and change requests" },
  { titolo: "Baseline and change requests", linguetta: "Change request" },
  { titolo: "Baseline and change requests", linguetta: "Scope" },
  { titolo: "Punch List" },
  { titolo: "Open Points" },
  { titolo: "Daily Report" },
  { titolo: "Version history" },
  { titolo: "User scopes" },
];

/**
 * In the page: hears the pointer's press and the click on the window before anything else, keeps the press's target
 * and lets nothing act on them (the press still focuses a field).
 */
const ASCOLTA = `
  if (window.__puntatore) return;
  const p = (window.__puntatore = { attivo: false, premuto: null, cliccato: null });
  const ferma = (e) => {
    if (!p.attivo) return;
    if (e.type === "pointerdown") p.premuto = e.target;
    if (e.type === "click") p.cliccato = e.target;
    e.stopImmediatePropagation();
    if (e.type === "click" || e.type === "mousedown") e.preventDefault();
  };
  for (const t of ["pointerdown", "mousedown", "pointerup", "mouseup", "click"]) window.addEventListener(t, ferma, true);
`;

/**
 * The tables and grids on screen and, in each, the rows whose controls are checked: the header, the first two rows and
 * the last one drawn (every column's controls show in those rows). A control is named by its table, its row's key and
 * its place in the row, and found again by these after every scroll: a grid that redraws its rows replaces elements.
 */
const TROVA = `
  const controllo = 'button, input:not([type="hidden"]), select, textarea, [role="checkbox"], [role="combobox"]';
  const pannello = document.querySelector('[role="tabpanel"]');
  const tabelle = [...pannello.querySelectorAll('table, [role="grid"]')].filter((t) => !t.parentElement.closest('table, [role="grid"]'));
  const visibile = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) return false;
    for (let x = el; x; x = x.parentElement) {
      const st = getComputedStyle(x);
      if (st.display === "none" || st.visibility === "hidden") return false;
    }
    return true;
  };
  const righe = (t) => [...t.querySelectorAll('tr, [role="row"]')].filter((r) => r.querySelector(controllo));
  const chiave = (r, i) => r.getAttribute("aria-rowindex") ?? r.getAttribute("data-uid") ?? r.getAttribute("data-voce") ?? "#" + i;
  const controlliDi = (r) => [...r.querySelectorAll(controllo)].filter(visibile);
  const trova = ({ t, r, k }) => {
    const tabella = tabelle[t];
    if (!tabella) return null;
    const riga = righe(tabella).find((x, i) => chiave(x, i) === r);
    return riga ? controlliDi(riga)[k] ?? null : null;
  };
`;

const CONTROLLI = `${TROVA}
  const esito = [];
  tabelle.forEach((tabella, t) => {
    const tutte = righe(tabella);
    const scelte = new Set([tutte[0], tutte[1], tutte[2], tutte[tutte.length - 1]].filter(Boolean));
    tutte.forEach((riga, i) => {
      if (!scelte.has(riga)) return;
      controlliDi(riga).forEach((el, k) => {
        const nome = el.getAttribute("aria-label") || el.innerText || el.value || el.placeholder || el.title || "";
        esito.push({ t, r: chiave(riga, i), k, nome: el.tagName.toLowerCase() + ' "' + nome.replace(/\\s+/g, " ").trim().slice(0, 60) + '"' });
      });
    });
  });
  return esito;
`;

/**
 * Scrolls every frame around the control to its start or its end, then brings the control into view as the page
 * does, and answers the point of its middle (null when it is not in the window at all, "gone" when it was not found).
 */
const PORTA_IN_VISTA = `${TROVA}
  const [descrittore, verso] = arguments;
  let el = trova(descrittore);
  if (!el) return "gone";
  for (let p = el.parentElement; p; p = p.parentElement) {
    const st = getComputedStyle(p);
    if (["auto", "scroll"].includes(st.overflowX)) p.scrollLeft = verso === "fine" ? p.scrollWidth : 0;
  }
  el = trova(descrittore);
  if (!el) return "gone";
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
  const r = el.getBoundingClientRect();
  const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return null;
  window.__puntatore.premuto = null;
  window.__puntatore.cliccato = null;
  window.__puntatore.attivo = true;
  return { x, y, disabilitato: el.disabled === true || el.getAttribute("aria-disabled") === "true" };
`;

/**
 * Whether the press (and the click) reached the control. A disabled control hears no click and may let the pointer
 * through to what holds it: the pointer must then land on the control or on something around it, never on a cell,
 * header or frame drawn over it.
 */
const PRESO = `${TROVA}
  const [descrittore, x, y, disabilitato] = arguments;
  const el = trova(descrittore);
  const p = window.__puntatore;
  p.attivo = false;
  if (!el) return "gone";
  if (disabilitato) {
    const sopra = document.elementFromPoint(x, y);
    return sopra !== null && (el.contains(sopra) || sopra.contains(el));
  }
  // The row redrawn between the press and this check (the grid's figures arriving late): the press reached an element
  // the page has since replaced, and says nothing either way.
  if ((p.premuto !== null && !p.premuto.isConnected) || (p.cliccato !== null && !p.cliccato.isConnected)) return "redrawn";
  return p.premuto !== null && el.contains(p.premuto) && p.cliccato !== null && el.contains(p.cliccato);
`;

const SOPRA = `const el = document.elementFromPoint(arguments[0], arguments[1]);
  return el ? el.tagName.toLowerCase() + "." + String(el.className).split(" ").slice(0, 4).join(".") + ' "' + (el.innerText || "").trim().slice(0, 30) + '"' : "nothing";`;

describe("at 1280×800 with the sidebar expanded, every control of every table takes a real pointer click", () => {
  let s;
  let d;
  const xp = (x) => By.xpath(x);
  const trova = (loc, ms = 15000) => d.wait(until.elementLocated(loc), ms);
  const quiete = async () => {
    try {
      await d.wait(() => d.executeScript(QUIETE, 300), 15000);
    } catch {
      /* checked as it stands */
    }
  };

  before(async () => {
    await costruisciProgetto(PROGETTO, percorsoInvoke(ESEGUIBILE), cartella);
    s = await apriSessione();
    d = s.driver;
    await d.manage().window().setRect({ x: 0, y: 0, width: 1280, height: 800 });
    const [iw, ih] = await d.executeScript("return [innerWidth, innerHeight]");
    if (iw !== 1280 || ih !== 800) await d.manage().window().setRect({ x: 0, y: 0, width: 2560 - iw, height: 1600 - ih });
    // A layout kept from another test may have the sidebar collapsed or tabs open.
    await d.executeScript("localStorage.clear(); location.reload()");
    await trova(By.css("#root > *"));
    await d.executeScript(INSTALLA_GANCIO);
    await d.executeScript(ASCOLTA);
    await apriProgettoEAccedi(d, PROGETTO, "carla", "carla-2026");
    await quiete();
  });

  after(async () => {
    await s?.chiudi();
    rmSync(cartella, { recursive: true, force: true });
  });

  test("the window is 1280×800 and the sidebar is expanded", async () => {
    assert.deepEqual(await d.executeScript("return [innerWidth, innerHeight]"), [1280, 800]);
    const larghezza = await d.executeScript(`return document.querySelector('nav[aria-label="Navigation sidebar"]').getBoundingClientRect().width`);
    assert.ok(larghezza > 150, `sidebar ${larghezza} px wide`);
  });

  for (const sch of SCHERMATE) {
    const nome = sch.linguetta ? `${sch.titolo} ▸ ${sch.linguetta}` : sch.titolo;
    test(nome, async (t) => {
      // Each screen starts alone in the window, whatever the one before left open.
      t.after(() => d.executeScript(`document.querySelectorAll('[role="tab"] button[aria-label^="Close "]').forEach((b) => b.click())`));
      await (await trova(xp(`//nav[@aria-label="Navigation sidebar"]//button[normalize-space()="${sch.titolo}"]`))).click();
      await trova(xp(`//*[@role="tab"][@aria-selected="true"][normalize-space()="${sch.titolo}"]`));
      if (sch.linguetta) {
        const l = await trova(xp(`(//*[@role="tabpanel"])[1]//*[@role="tab"][normalize-space()="${sch.linguetta}"]`));
        await l.click();
        await d.wait(async () => (await l.getAttribute("aria-selected")) === "true", 5000);
      }
      // The screen's data are in: its tables have their rows.
      await d.wait(
        () => d.executeScript(`${TROVA} return tabelle.some((t) => t.querySelectorAll('tbody tr, [role="row"]').length > 1);`),
        20000,
        `${nome}: no table with rows`,
      );
      await quiete();
      await d.executeScript(`document.querySelectorAll('button[aria-label="Dismiss notification"]').forEach((b) => b.click())`);
      const controlli = await d.executeScript(CONTROLLI);
      const mancati = [];
      for (const c of controlli) {
        for (const verso of ["inizio", "fine"]) {
          const lato = verso === "inizio" ? "left" : "right";
          // A press on a row the page redrew meanwhile proves nothing: the control is brought into view and pressed again.
          for (let tentativo = 1; ; tentativo++) {
            const punto = await d.executeScript(PORTA_IN_VISTA, c, verso);
            if (punto === "gone") break; // a row redrawn away: its twin in the next row is checked
            if (punto === null) {
              mancati.push(`${c.nome} (from the ${lato}): outside the window`);
              break;
            }
            if (!punto.disabilitato) {
              await d.actions({ async: true }).move({ x: punto.x, y: punto.y, origin: Origin.VIEWPORT }).press().release().perform();
            }
            const preso = await d.executeScript(PRESO, c, punto.x, punto.y, punto.disabilitato);
            if (preso === "redrawn" && tentativo < 5) continue;
            if (preso !== true && preso !== "gone") mancati.push(`${c.nome} (from the ${lato}): the press landed on ${await d.executeScript(SOPRA, punto.x, punto.y)}`);
            break;
          }
        }
      }
      await salvaScreenshot(d, `puntatore-${nome.toLowerCase().replace(/[^a-z0-9]+/g, "-")}`);
      t.diagnostic(`${controlli.length} controls, each clicked from both sides`);
      assert.deepEqual(mancati, [], `${nome}: ${controlli.length} controls`);
    });
  }
});
