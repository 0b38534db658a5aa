// The room a scrolling table keeps free at its edges when the browser scrolls something into view (a focused field, a
// search, a keyboard move): its sticky header on top and its columns kept in view at the left and the right. Without
// it a field scrolled in from the other side stops under a sticky column, and a click on it lands on that column.
import { useCallback, useRef } from "react";

interface Margini {
  sopra: number;
  destra: number;
  sotto: number;
  sinistra: number;
}

/** The extent of the sticky cells of `contenitore`, measured against its own box. */
export function misuraMargini(contenitore: HTMLElement): Margini {
  const box = contenitore.getBoundingClientRect();
  const m: Margini = { sopra: 0, destra: 0, sotto: 0, sinistra: 0 };
  // The sticky cells of the header row and of the first body row tell the columns; the header and the footer their
  // own height.
  const celle = contenitore.querySelectorAll<HTMLElement>(
    "thead tr:first-child > *, tbody tr:first-child > *, tfoot tr:first-child > *",
  );
  for (const c of celle) {
    const st = getComputedStyle(c);
    if (st.position !== "sticky") continue;
    const r = c.getBoundingClientRect();
    if (st.left !== "auto") m.sinistra = Math.max(m.sinistra, r.right - box.left);
    if (st.right !== "auto") m.destra = Math.max(m.destra, box.right - r.left);
  }
  // A header kept on top, or a footer kept at the bottom, takes its whole height.
  const fissa = (parte: Element | null, lato: "top" | "bottom") =>
    parte !== null &&
    [...parte.querySelectorAll<HTMLElement>("th, td")].some((c) => {
      const st = getComputedStyle(c);
      return st.position === "sticky" && st[lato] !== "auto";
    });
  const testata = contenitore.querySelector("thead");
  if (fissa(testata, "top")) m.sopra = (testata as HTMLElement).getBoundingClientRect().height;
  const piede = contenitore.querySelector("tfoot");
  if (fissa(piede, "bottom")) m.sotto = (piede as HTMLElement).getBoundingClientRect().height;
  return m;
}

/**
 * A ref for a table's scrolling frame that keeps its scroll padding equal to its sticky parts, measured again whenever
 * the frame or the table changes size (data arriving, a column widening, the window resized).
 */
export function usaMarginiScorrimento<T extends HTMLElement>(): (el: T | null) => void {
  const osservatore = useRef<ResizeObserver | null>(null);
  return useCallback((el: T | null) => {
    osservatore.current?.disconnect();
    osservatore.current = null;
    if (el === null || typeof ResizeObserver === "undefined") return;
    const aggiorna = () => {
      const m = misuraMargini(el);
      el.style.scrollPadding = `${m.sopra}px ${m.destra}px ${m.sotto}px ${m.sinistra}px`;
    };
    const o = new ResizeObserver(aggiorna);
    o.observe(el);
    for (const figlio of el.children) o.observe(figlio);
    osservatore.current = o;
    aggiorna();
  }, []);
}
