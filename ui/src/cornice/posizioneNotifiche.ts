// Where the window's notices stand. Their place is the bottom-right corner, 1rem from both edges; a notice there
// lies over whatever the screen draws in that corner (the last row's actions of a long table, the status bar's
// buttons), and for its four seconds the user could neither see nor reach those controls. So the stack stands at the
// place nearest the corner where it covers no control the user can see, and stays there while that holds.

export interface Rettangolo {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Posto {
  left: number;
  top: number;
}

/** The notices keep 1rem from the window's edges. */
export const MARGINE_NOTIFICHE = 16;
/** Space kept between a notice and a control beside it, so that the two never touch. */
export const DISTACCO_NOTIFICHE = 4;
/** The places tried lie on a grid of this pitch: finer would move the stack by amounts nobody sees. */
const PASSO = 8;

/** What the window's notices answer to as controls: what the user clicks, types into or chooses from. */
export const SELETTORE_CONTROLLI = [
  "button",
  'input:not([type="hidden"])',
  "select",
  "textarea",
  "a[href]",
  '[role="button"]',
  '[role="tab"]',
  '[role="checkbox"]',
  '[role="radio"]',
  '[role="combobox"]',
  '[role="switch"]',
  '[role="slider"]',
  '[role="menuitem"]',
  '[role="option"]',
  '[role="link"]',
  // Why a field refuses its figure, under the field: the user must read it where it stands.
  "[data-motivo-campo]",
].join(", ");

export function siToccano(a: Rettangolo, b: Rettangolo): boolean {
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

function rettangolo(p: Posto, larghezza: number, altezza: number): Rettangolo {
  return { left: p.left, top: p.top, right: p.left + larghezza, bottom: p.top + altezza };
}

function coperti(r: Rettangolo, ostacoli: readonly Rettangolo[]): number {
  let n = 0;
  for (const o of ostacoli) if (siToccano(r, o)) n++;
  return n;
}

/** The corner the notices belong to: bottom right, 1rem from both edges. */
export function angoloNotifiche(larghezza: number, altezza: number, finestra: { w: number; h: number }): Posto {
  return {
    left: Math.max(MARGINE_NOTIFICHE, finestra.w - MARGINE_NOTIFICHE - larghezza),
    top: Math.max(MARGINE_NOTIFICHE, finestra.h - MARGINE_NOTIFICHE - altezza),
  };
}

let ultimiCandidati: { chiave: string; posti: Posto[] } | null = null;

/**
 * The places on the grid between the top-left limit and the corner, nearest the corner first; equal distances keep
 * the order of the grid (right to left, bottom to top). Kept for the next call: the stack and the window seldom
 * change size while notices show.
 */
function candidatiDa(angolo: Posto, minX: number, minY: number): Posto[] {
  const chiave = `${angolo.left}|${angolo.top}|${minX}|${minY}`;
  if (ultimiCandidati?.chiave === chiave) return ultimiCandidati.posti;
  const candidati: { p: Posto; d: number }[] = [];
  for (let x = angolo.left; x >= minX; x -= PASSO) {
    for (let y = angolo.top; y >= minY; y -= PASSO) {
      const dx = angolo.left - x;
      const dy = angolo.top - y;
      candidati.push({ p: { left: x, top: y }, d: dx * dx + dy * dy });
    }
  }
  candidati.sort((a, b) => a.d - b.d);
  ultimiCandidati = { chiave, posti: candidati.map((c) => c.p) };
  return ultimiCandidati.posti;
}

/**
 * The place for a stack of notices of the given size. The place it has now is kept while it covers no control, so a
 * notice does not wander while the user reads it; otherwise the free place nearest the corner is taken (the corner
 * first). The controls are widened by the gap a notice keeps from them. When every place covers something, the one
 * that covers the fewest controls, the nearest the corner among those.
 */
export function postoLibero({
  larghezza,
  altezza,
  finestra,
  controlli,
  attuale,
}: {
  larghezza: number;
  altezza: number;
  finestra: { w: number; h: number };
  controlli: readonly Rettangolo[];
  attuale: Posto | null;
}): Posto {
  const ostacoli = controlli.map((c) => ({
    left: c.left - DISTACCO_NOTIFICHE,
    top: c.top - DISTACCO_NOTIFICHE,
    right: c.right + DISTACCO_NOTIFICHE,
    bottom: c.bottom + DISTACCO_NOTIFICHE,
  }));
  const angolo = angoloNotifiche(larghezza, altezza, finestra);
  const minX = Math.min(MARGINE_NOTIFICHE, angolo.left);
  const minY = Math.min(MARGINE_NOTIFICHE, angolo.top);
  const dentro = (p: Posto) => p.left >= minX && p.top >= minY && p.left <= angolo.left && p.top <= angolo.top;
  if (attuale !== null && dentro(attuale) && coperti(rettangolo(attuale, larghezza, altezza), ostacoli) === 0) return attuale;

  let migliore: { p: Posto; n: number } | null = null;
  for (const p of candidatiDa(angolo, minX, minY)) {
    const n = coperti(rettangolo(p, larghezza, altezza), ostacoli);
    if (n === 0) return p;
    if (migliore === null || n < migliore.n) migliore = { p, n };
  }
  return migliore?.p ?? angolo;
}

/**
 * The boxes of the controls the user can see: each cut to every frame around it that hides what overflows it and to
 * the window, leaving out what is not drawn (display none, visibility hidden, a subtree hidden from the user, as the
 * page behind a modal dialog is) and whatever lies inside `esclusa` (the notices themselves).
 */
export function controlliVisibili(documento: Document, esclusa: Element | null): Rettangolo[] {
  const finestra = documento.defaultView;
  if (!finestra) return [];
  const vista: Rettangolo = { left: 0, top: 0, right: finestra.innerWidth, bottom: finestra.innerHeight };
  // The visible box that each element leaves to its content, computed once per element for the whole pass.
  const ritagli = new Map<Element, Rettangolo | null>();
  const ritaglioDi = (el: Element | null): Rettangolo | null => {
    if (el === null || el === documento.body || el === documento.documentElement) return vista;
    const noto = ritagli.get(el);
    if (noto !== undefined) return noto;
    let r = ritaglioDi(el.parentElement);
    if (r !== null) {
      const st = finestra.getComputedStyle(el);
      if (st.display === "none" || st.visibility === "hidden") r = null;
      else if (st.overflowX !== "visible" || st.overflowY !== "visible") {
        const b = el.getBoundingClientRect();
        const tagliaX = st.overflowX !== "visible";
        const tagliaY = st.overflowY !== "visible";
        r = {
          left: tagliaX ? Math.max(r.left, b.left) : r.left,
          right: tagliaX ? Math.min(r.right, b.right) : r.right,
          top: tagliaY ? Math.max(r.top, b.top) : r.top,
          bottom: tagliaY ? Math.min(r.bottom, b.bottom) : r.bottom,
        };
      }
    }
    ritagli.set(el, r);
    return r;
  };
  const esito: Rettangolo[] = [];
  for (const el of documento.querySelectorAll(SELETTORE_CONTROLLI)) {
    // A field's reason is kept out of the accessible tree only because its field reads it out as its description:
    // it is hidden from the user when what holds it is.
    const nascosto = (el.hasAttribute("data-motivo-campo") ? el.parentElement : el)?.closest('[aria-hidden="true"], [hidden]');
    if (esclusa?.contains(el) || nascosto) continue;
    const st = finestra.getComputedStyle(el);
    if (st.display === "none" || st.visibility === "hidden") continue;
    const ritaglio = ritaglioDi(el.parentElement);
    if (ritaglio === null) continue;
    const b = el.getBoundingClientRect();
    const r = {
      left: Math.max(b.left, ritaglio.left),
      top: Math.max(b.top, ritaglio.top),
      right: Math.min(b.right, ritaglio.right),
      bottom: Math.min(b.bottom, ritaglio.bottom),
    };
    if (r.right - r.left >= 2 && r.bottom - r.top >= 2) esito.push(r);
  }
  return esito;
}
