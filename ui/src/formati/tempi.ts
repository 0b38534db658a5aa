// Timings of the costly steps of large screens, written to the console (ORVANA_CONSOLE=1 sends it to standard
// output) when the page sets `window.__orvanaTempi = true`: how the grid, the Gantt and the Dashboard spend their
// first second is measured in the real window, not guessed.
declare global {
  interface Window {
    __orvanaTempi?: boolean;
  }
}

/** True when the page asked for timings. */
export function tempiAttivi(): boolean {
  return attivi();
}

function attivi(): boolean {
  return typeof window !== "undefined" && window.__orvanaTempi === true;
}

/** Runs `fn` and, when timings are on, logs how long it took. */
export function misura<T>(etichetta: string, fn: () => T): T {
  if (!attivi()) return fn();
  const t0 = performance.now();
  try {
    return fn();
  } finally {
    console.log(`[tempi] ${etichetta}: ${(performance.now() - t0).toFixed(1)} ms`);
  }
}

/** Logs a moment, in ms since the page loaded, when timings are on. */
export function segna(etichetta: string): void {
  if (attivi()) console.log(`[tempi] ${etichetta} @ ${performance.now().toFixed(1)} ms`);
}
