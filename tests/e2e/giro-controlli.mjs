// What the walk of every screen runs inside the page: a hook that records console errors, uncaught exceptions,
// rejected promises and failure notices from the moment it is installed, a counter of the bridge calls in flight
// (to know when a screen has finished loading), and the checker that looks at the visible screen for clipped or
// overlapping controls, clipped text, a page that scrolls sideways and placeholder texts.

/**
 * Installed through executeScript right after the page loads (WebKitWebDriver has no browser log API). The page is
 * one document for the whole walk, so the hook sees every screen; what happened before it was installed (the
 * start page, before any project is open) is outside it.
 */
export const INSTALLA_GANCIO = `
  if (window.__giro) return;
  const g = (window.__giro = { errori: [], avvisi: [], inVolo: 0, inviati: 0, cambi: 0, domande: 0, rispondiNo: false, premuto: null, cliccato: null, ultimoCambio: performance.now() });
  const testo = (x) => (x instanceof Error ? x.name + ": " + x.message : typeof x === "string" ? x : (() => { try { return JSON.stringify(x); } catch { return String(x); } })());
  const originale = console.error.bind(console);
  console.error = (...a) => { g.errori.push("console.error: " + a.map(testo).join(" ")); originale(...a); };
  window.addEventListener("error", (e) => g.errori.push("uncaught: " + (e.error ? testo(e.error) : e.message)));
  window.addEventListener("unhandledrejection", (e) => g.errori.push("unhandled rejection: " + testo(e.reason)));
  // The bridge is read afresh on every call, so wrapping its postMessage counts every command the screens send.
  const ponte = window.webkit.messageHandlers.core;
  const invia = ponte.postMessage.bind(ponte);
  ponte.postMessage = (m) => {
    // While the walk clicks a row's controls, a question the page puts in a message box of the system is answered
    // No, as a user who changes their mind: the box would stand outside the page, where the driver cannot answer it.
    if (g.rispondiNo && m && m.cmd === "shell:dialogo.messaggio") {
      g.domande++;
      g.ultimoCambio = performance.now();
      return Promise.resolve(JSON.stringify({ response: "no" }));
    }
    g.inVolo++;
    g.inviati++;
    g.ultimoCambio = performance.now();
    const fine = () => { g.inVolo--; g.ultimoCambio = performance.now(); g.fotogrammaDelCambio = g.fotogramma; };
    return invia(m).then((r) => { fine(); return r; }, (e) => { fine(); throw e; });
  };
  // The page's workers (a large reply fetched and inflated, a status date's figures computed) answer each request
  // with its id: a request in a worker counts as in flight, as a bridge call does.
  const inviaAlWorker = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (messaggio, ...resto) {
    const id = messaggio && messaggio.id;
    g.inVolo++;
    g.ultimoCambio = performance.now();
    const fine = (e) => {
      if (e.type === "message" && (!e.data || e.data.id !== id)) return;
      this.removeEventListener("message", fine);
      this.removeEventListener("error", fine);
      g.inVolo--;
      g.ultimoCambio = performance.now();
      g.fotogrammaDelCambio = g.fotogramma;
    };
    this.addEventListener("message", fine);
    this.addEventListener("error", fine);
    return inviaAlWorker.call(this, messaggio, ...resto);
  };
  // A short timer the page sets (a tooltip's delay, a debounced read, a value copied after typing) is work still to
  // come, as a bridge call is; the notices' seconds and the status bar's polls are not, and are left alone.
  const breviInAttesa = new Set();
  const setTimeoutDellaPagina = window.setTimeout.bind(window);
  const clearTimeoutDellaPagina = window.clearTimeout.bind(window);
  window.setTimeout = (fn, ms, ...resto) => {
    if (typeof fn !== "function" || Number(ms) > 1000) return setTimeoutDellaPagina(fn, ms, ...resto);
    const id = setTimeoutDellaPagina(() => {
      breviInAttesa.delete(id);
      fn(...resto);
    }, ms);
    breviInAttesa.add(id);
    return id;
  };
  window.clearTimeout = (id) => {
    breviInAttesa.delete(id);
    clearTimeoutDellaPagina(id);
  };
  g.breviInAttesa = breviInAttesa;
  // Frames drawn since the last change: the page has settled once one has gone by with nothing changed.
  g.fotogramma = 0;
  g.fotogrammaDelCambio = 0;
  const fotogramma = () => {
    g.fotogramma++;
    requestAnimationFrame(fotogramma);
  };
  requestAnimationFrame(fotogramma);
  // The target of the latest press and click of the pointer, seen before the page handles them, and whether it lay in
  // the control the walk aims at (judged then: the page may take the target out of the control while it handles it).
  window.addEventListener("pointerdown", (e) => { g.premuto = e.target; g.premutoSulBersaglio = !!g.bersaglio && g.bersaglio.contains(e.target); }, true);
  window.addEventListener("click", (e) => { g.cliccato = e.target; g.cliccatoSulBersaglio = !!g.bersaglio && g.bersaglio.contains(e.target); }, true);
  // Notices leave after four seconds: each one is recorded as it appears.
  new MutationObserver((lista) => {
    g.ultimoCambio = performance.now();
    g.fotogrammaDelCambio = g.fotogramma;
    g.cambi++;
    for (const m of lista)
      for (const n of m.addedNodes) {
        if (!(n instanceof HTMLElement)) continue;
        for (const el of [n, ...n.querySelectorAll('[role="status"], [role="alert"]')]) {
          const ruolo = el.getAttribute && el.getAttribute("role");
          if (ruolo === "status" || ruolo === "alert") g.avvisi.push({ ruolo, testo: el.innerText.replace(/\\s+/g, " ").trim() });
        }
      }
  }).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
  return true;
`;

/**
 * True once the page has nothing left to do: no bridge call or worker request in flight, no short timer pending, no
 * transition or animation running (a spinner's endless one aside), and three frames drawn since the last change. A
 * page that draws no frames (a window the system does not paint) settles as before, after `arguments[0]` ms with
 * nothing changed.
 */
export const QUIETE = `
  const g = window.__giro;
  if (g.inVolo > 0 || g.breviInAttesa.size > 0) return false;
  const inCorso = document.getAnimations().some((a) => a.playState === "running" && a.effect && a.effect.getComputedTiming().endTime !== Infinity);
  if (inCorso) return false;
  return g.fotogramma - g.fotogrammaDelCambio >= 3 || performance.now() - g.ultimoCambio > arguments[0];
`;

/** What keeps a page from settling, for the walk's report of a screen it checked as it stood. */
export const NON_QUIETE = `
  const g = window.__giro;
  const animazioni = document.getAnimations().filter((a) => a.playState === "running").map((a) => (a.animationName || a.transitionProperty || "animation") + " on " + (a.effect && a.effect.target ? a.effect.target.tagName.toLowerCase() + (a.effect.target.className ? "." + String(a.effect.target.className).split(/\\s+/)[0] : "") : "?"));
  return { inVolo: g.inVolo, timer: g.breviInAttesa.size, animazioni, msDalCambio: Math.round(performance.now() - g.ultimoCambio) };
`;

/** Takes the errors and notices recorded since the last call. */
export const RACCOGLI = `const g = window.__giro; const r = { errori: g.errori, avvisi: g.avvisi }; g.errori = []; g.avvisi = []; return r;`;

/**
 * The checker. Answers a list of faults, each a short sentence naming the element. What it deliberately leaves out:
 * - elements that are not rendered (display none, visibility hidden, zero size, aria-hidden subtrees, sr-only text);
 * - controls clipped by a container that scrolls (they are reached by scrolling it; a control merely scrolled away
 *   is not cut off);
 * - text that ellipsizes on purpose (text-overflow: ellipsis, line-clamp) and text inside a scrolling container;
 * - the notices corner, which sits on top of the screen by design and is cleared before each check.
 */
export const CONTROLLA_SCHERMATA = `
  const difetti = [];
  const V = { w: window.innerWidth, h: window.innerHeight };
  // With a dialog open, the dialog is what the user sees and works in: the screen behind it is not judged.
  const finestre = [...document.querySelectorAll('[role="dialog"], [role="alertdialog"]')];
  const ambito = finestre.length > 0 ? finestre[finestre.length - 1] : document.body;
  const nome = (el) => {
    const t = (el.getAttribute("aria-label") || el.innerText || el.value || el.getAttribute("placeholder") || el.title || "").replace(/\\s+/g, " ").trim().slice(0, 50);
    return el.tagName.toLowerCase() + (t ? ' "' + t + '"' : "");
  };
  const nascosto = (el) => {
    if (el.closest('[aria-hidden="true"], [hidden], .sr-only')) return true;
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) return true;
    for (let p = el; p; p = p.parentElement) {
      const st = getComputedStyle(p);
      if (st.display === "none" || st.visibility === "hidden" || Number(st.opacity) === 0) return true;
    }
    return false;
  };
  const scorre = (st) => ["auto", "scroll"].includes(st.overflowX) || ["auto", "scroll"].includes(st.overflowY);
  const taglia = (st) => st.overflowX !== "visible" || st.overflowY !== "visible";

  // 1. The page itself never scrolls sideways.
  const se = document.scrollingElement;
  if (se.scrollWidth > se.clientWidth + 1) difetti.push("the page scrolls sideways: " + se.scrollWidth + " > " + se.clientWidth);
  for (const el of [document.documentElement, document.body, document.getElementById("root")])
    if (el && el.scrollLeft > 0) difetti.push(el.tagName.toLowerCase() + " is scrolled sideways by " + el.scrollLeft + " px");

  // 2. Controls cut off by a container that does not scroll, or out of the window with nothing to scroll them in.
  const controlli = [...document.querySelectorAll('button, input:not([type="hidden"]), select, textarea, a[href], [role="button"], [role="tab"], [role="checkbox"], [role="combobox"], [role="switch"]')]
    .filter((el) => ambito.contains(el) && !el.closest("[data-giro-ignora]") && !nascosto(el));
  const visibili = [];
  const difettiCornici = new Set();
  for (const el of controlli) {
    const r = el.getBoundingClientRect();
    // Judged axis by axis: past a frame that scrolls along an axis, what must fit along that axis is the frame itself.
    let x = [r.left, r.right, el], y = [r.top, r.bottom, el];
    let tagliato = null;
    for (let p = el.parentElement; p && p !== document.body && !tagliato; p = p.parentElement) {
      const st = getComputedStyle(p);
      if (!taglia(st)) continue;
      const q = p.getBoundingClientRect();
      const sx = ["auto", "scroll"].includes(st.overflowX), sy = ["auto", "scroll"].includes(st.overflowY);
      if (!sx && (x[0] < q.left - 1 || x[1] > q.right + 1)) tagliato = [p, x[2]];
      else if (!sy && (y[0] < q.top - 1 || y[1] > q.bottom + 1)) tagliato = [p, y[2]];
      if (sx) x = [q.left, q.right, p];
      if (sy) y = [q.top, q.bottom, p];
    }
    if (!tagliato && (x[0] < -1 || x[1] > V.w + 1 || y[0] < -1 || y[1] > V.h + 1)) tagliato = [document.documentElement, x[1] > V.w + 1 || x[0] < -1 ? x[2] : y[2]];
    if (tagliato) {
      const [cornice, chi] = tagliato;
      const dove = cornice === document.documentElement ? "the window" : cornice.tagName.toLowerCase() + "." + String(cornice.className).split(" ").slice(0, 3).join(".");
      if (chi === el) difetti.push("control cut off by " + dove + ": " + nome(el));
      else difettiCornici.add("scrolling frame " + chi.tagName.toLowerCase() + "." + String(chi.className).split(" ").slice(0, 3).join(".") + " cut off by " + dove);
      continue;
    }
    // Visible now: its middle lies in the window and in every frame around it.
    const cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    let inVista = cx >= 0 && cy >= 0 && cx < V.w && cy < V.h;
    for (let p = el.parentElement; inVista && p && p !== document.body; p = p.parentElement) {
      if (!taglia(getComputedStyle(p))) continue;
      const q = p.getBoundingClientRect();
      if (cx < q.left || cx > q.right || cy < q.top || cy > q.bottom) inVista = false;
    }
    if (inVista) visibili.push(el);
  }

  difetti.push(...difettiCornici);

  // 3. A visible control covered at its middle by another control: overlapping controls.
  const interattivo = 'button, input, select, textarea, a[href], [role="button"], [role="tab"], [role="checkbox"], [role="combobox"], [role="switch"]';
  for (const el of visibili) {
    const r = el.getBoundingClientRect();
    const sopra = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (!sopra || el.contains(sopra) || sopra.contains(el)) continue;
    const altro = sopra.closest(interattivo);
    if (altro && !altro.contains(el) && !el.contains(altro) && !altro.closest("[data-giro-ignora]")) {
      // A control scrolled under a column that its own table keeps in view is reached by scrolling that table (the
      // pointer test clicks every one of them so): not an overlap.
      let fissa = null;
      for (let p = altro; p && !fissa && p !== document.body; p = p.parentElement) if (getComputedStyle(p).position === "sticky") fissa = p;
      const tabella = (x) => x.closest('table, [role="grid"]');
      if (fissa && !fissa.contains(el) && tabella(fissa) !== null && tabella(fissa) === tabella(el)) continue;
      difetti.push("overlapping controls: " + nome(el) + " lies under " + nome(altro));
    }
  }

  // 4. Text cut off: an element whose own text is wider than its box, in a box that hides the rest without an
  //    ellipsis; and a field whose value is wider than the field.
  for (const el of ambito.querySelectorAll("*")) {
    if (el.closest("[data-giro-ignora]")) continue;
    const tag = el.tagName;
    if (tag === "INPUT" && !["text", "number", "search", "email", "tel", "url", ""].includes(el.type)) continue;
    const proprio = tag === "INPUT" ? el.value !== "" : [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== "");
    if (!proprio || tag === "TEXTAREA" || tag === "SCRIPT" || tag === "STYLE" || tag === "OPTION" || tag === "SELECT") continue;
    if (el.scrollWidth <= el.clientWidth + 1 || el.clientWidth === 0) continue;
    const st = getComputedStyle(el);
    if (st.textOverflow === "ellipsis" || st.webkitLineClamp !== "none" && st.webkitLineClamp !== "") continue;
    if (tag !== "INPUT" && (!taglia(st) || scorre(st))) continue;
    if (nascosto(el)) continue;
    if (tag === "INPUT" && el === document.activeElement) continue;
    difetti.push((tag === "INPUT" ? "value wider than its field: " : "text cut off: ") + nome(el) + " (" + el.scrollWidth + " > " + el.clientWidth + ")");
  }

  // A field's hint is not part of its scroll width: it is measured with the field's own font.
  const righello = document.createElement("canvas").getContext("2d");
  for (const el of ambito.querySelectorAll("input[placeholder]")) {
    if (el.value !== "" || !el.placeholder || el.closest("[data-giro-ignora]") || nascosto(el)) continue;
    const st = getComputedStyle(el);
    righello.font = st.fontStyle + " " + st.fontWeight + " " + st.fontSize + " " + st.fontFamily;
    const spazio = el.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight);
    const largo = righello.measureText(el.placeholder).width;
    if (largo > spazio + 1) difetti.push("hint wider than its field: " + nome(el) + " (" + Math.ceil(largo) + " > " + Math.floor(spazio) + ")");
  }

  // A number field's figure shares the field with its spin buttons, which its scroll width does not count.
  const SPIN = 14;
  for (const el of ambito.querySelectorAll('input[type="number"]')) {
    if (el.value === "" || el.closest("[data-giro-ignora]") || nascosto(el) || el === document.activeElement) continue;
    const st = getComputedStyle(el);
    righello.font = st.fontStyle + " " + st.fontWeight + " " + st.fontSize + " " + st.fontFamily;
    const spazio = el.clientWidth - parseFloat(st.paddingLeft) - parseFloat(st.paddingRight) - SPIN;
    const largo = righello.measureText(el.value).width;
    if (largo > spazio + 1) difetti.push("figure runs into the spin buttons: " + nome(el) + " (" + Math.ceil(largo) + " > " + Math.floor(spazio) + ")");
  }

  // 5. Placeholders on an open project.
  const corpo = document.body.innerText;
  for (const t of ["not built yet", "coming soon", "Open or create a project", "arrives in later phases", "Available in a later phase"])
    if (corpo.toLowerCase().includes(t.toLowerCase())) difetti.push("placeholder text: " + t);
  return [...new Set(difetti)];
`;

/**
 * The rows of the visible screen that hold controls (a table's or grid's body rows, a board's cards, the items of a
 * list of buttons) and, in each, the controls a user clicks: answers { i, k, nome } for the k-th control of the i-th
 * row, so that the walk can find each one again after the screen has been reloaded.
 */
const RIGHE_E_CONTROLLI = `
  const RIGA = 'tbody tr, [role="row"]:not(:has([role="columnheader"])), [data-carta], li:has(> button)';
  const CONTROLLO = 'button, a[href], input[type="checkbox"], [role="checkbox"], [role="switch"]';
  const pannello = document.querySelector('[role="tabpanel"]');
  const mostrato = (el) => {
    if (el.closest('[aria-hidden="true"], [hidden], .sr-only')) return false;
    const r = el.getBoundingClientRect();
    if (r.width < 2 || r.height < 2) return false;
    for (let p = el; p; p = p.parentElement) {
      const st = getComputedStyle(p);
      if (st.display === "none" || st.visibility === "hidden") return false;
    }
    return true;
  };
  const tutte = pannello ? [...pannello.querySelectorAll(RIGA)].filter(mostrato) : [];
  // A row that opens or is chosen on a click (a version, a day) is a control itself.
  const controlliDi = (riga) => [
    ...(riga.hasAttribute("aria-expanded") || riga.hasAttribute("aria-selected") ? [riga] : []),
    ...[...riga.querySelectorAll(CONTROLLO)].filter((c) => c.closest(RIGA) === riga && !c.disabled && c.getAttribute("aria-disabled") !== "true" && mostrato(c)),
  ];
  // Of each table, list or board, the first three rows and the last one: every column's controls show in those.
  const gruppi = new Map();
  for (const r of tutte.filter((r) => controlliDi(r).length > 0)) {
    const g = r.parentElement.closest('table, [role="grid"], ul, [aria-label="Board columns"]') ?? pannello;
    if (!gruppi.has(g)) gruppi.set(g, []);
    gruppi.get(g).push(r);
  }
  const righe = [...gruppi.values()].flatMap((g) => [...new Set([g[0], g[1], g[2], g[g.length - 1]].filter(Boolean))]);
  const nomeDi = (el) => (el.getAttribute("aria-label") || el.innerText || el.title || "").replace(/\\s+/g, " ").trim().slice(0, 60);
  const trova = (i, k, nome) => {
    const el = righe[i] ? controlliDi(righe[i])[k] : undefined;
    return el && nomeDi(el) === nome ? el : null;
  };
`;

/** The text of every row of the visible screen, and the controls of the rows to click as { i, k, nome }. */
export const CONTROLLI_DI_RIGA = `${RIGHE_E_CONTROLLI}
  return {
    righe: tutte.map((r) => r.innerText.replace(/\\s+/g, " ").trim()),
    controlli: righe.flatMap((riga, i) => controlliDi(riga).map((c, k) => ({ i, k, nome: nomeDi(c) }))),
  };
`;

/**
 * Brings a row's control into view and answers the point at its middle, or why a pointer cannot click there: outside
 * the window, or covered by something else (a frame's edge, a sticky column, another control). Every frame around it
 * starts at its left edge, where it opens. A row's actions (the controls of its last cell) must be in reach from
 * there: the frames are scrolled only up or down to show them, never sideways. Any other control (a field in a wide
 * table, a card on a board) is scrolled into view as the page does it for the keyboard's focus. The control is kept,
 * so that the next press and click can be matched with it.
 */
export const PORTA_CONTROLLO_DI_RIGA = `${RIGHE_E_CONTROLLI}
  const [i, k, nome] = arguments;
  const el = trova(i, k, nome);
  if (!el) return { via: true };
  const riga = el.matches(RIGA) ? el : el.parentElement.closest(RIGA);
  const celle = [...riga.children].filter((c) => c.matches('td, th, [role="gridcell"]') && mostrato(c));
  const azione = celle.length > 1 && celle[celle.length - 1].contains(el);
  const laterali = [];
  for (let p = el.parentElement; p; p = p.parentElement) {
    const st = getComputedStyle(p);
    if (["auto", "scroll"].includes(st.overflowX)) laterali.push(p);
  }
  laterali.forEach((p) => (p.scrollLeft = 0));
  el.scrollIntoView({ block: "nearest", inline: "nearest" });
  if (azione) laterali.forEach((p) => (p.scrollLeft = 0));
  const r = el.getBoundingClientRect();
  const x = Math.round(r.left + r.width / 2), y = Math.round(r.top + r.height / 2);
  const dove = "x " + Math.round(r.left) + "–" + Math.round(r.right) + ", y " + Math.round(r.top) + "–" + Math.round(r.bottom);
  const cosa = azione ? "row action" : "row control";
  if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return { azione, fuori: cosa + " outside the " + innerWidth + "×" + innerHeight + " window at " + dove };
  const sopra = document.elementFromPoint(x, y);
  if (!sopra || !el.contains(sopra)) {
    const chi = sopra ? sopra.tagName.toLowerCase() + "." + String(sopra.className).split(" ").slice(0, 3).join(".") + ' "' + (sopra.innerText || "").trim().slice(0, 30) + '"' : "nothing";
    return { azione, fuori: cosa + " covered at its middle (" + dove + ") by " + chi };
  }
  window.__giro.bersaglio = el;
  return { azione, x, y };
`;

/**
 * What the page looks like before a click, to tell the click's effect afterwards: commands sent, changes of the
 * markup, dialogs open, the window's active tab, the answers left for file dialogs.
 */
export const STATO_PAGINA = `
  const g = window.__giro;
  return {
    inviati: g.inviati,
    cambi: g.cambi,
    domande: g.domande,
    dialoghi: document.querySelectorAll('[role="dialog"], [role="alertdialog"]').length,
    scheda: document.querySelector('[role="tab"][aria-selected="true"]')?.innerText.trim() ?? "",
    coda: (window.__orvanaRisposteDialoghi ?? []).length,
  };
`;

/**
 * After a click on the control kept by PORTA_CONTROLLO_DI_RIGA: whether the press and the click reached it, and what
 * it did compared with the state before (null while nothing has happened yet).
 */
export const ESITO_CLIC = `
  const [prima] = arguments;
  const g = window.__giro;
  const el = g.bersaglio;
  // A control the page draws anew on the press (a grid cell becoming the active one, a chevron turning) hands the
  // click to its new self: the press must reach it, and the click follow.
  const raggiunto = !!el && !!g.premuto && g.premutoSulBersaglio && !!g.cliccato && (g.cliccatoSulBersaglio || !el.isConnected);
  const dialoghi = document.querySelectorAll('[role="dialog"], [role="alertdialog"]').length;
  const scheda = document.querySelector('[role="tab"][aria-selected="true"]')?.innerText.trim() ?? "";
  const effetto =
    dialoghi > prima.dialoghi ? "a dialog opened"
    : g.domande > prima.domande ? "a question was asked"
    : (window.__orvanaRisposteDialoghi ?? []).length < prima.coda ? "a file dialog was asked for"
    : g.inviati > prima.inviati ? "a command was sent"
    : scheda !== prima.scheda ? "another tab opened"
    : g.cambi > prima.cambi ? "the screen changed"
    // An item of a list that is already the chosen one has nothing left to do on a click.
    : el && el.isConnected && el.matches('[aria-selected="true"], [aria-pressed="true"], [aria-current="true"], .bg-accent') ? "it is the chosen one already"
    : null;
  return { raggiunto, effetto };
`;
