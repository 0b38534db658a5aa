// One load of `dati_monitoraggio` per project and data version, shared by every screen that shows EVM figures.
// On a 50,000-task project with a hundred snapshots the reply is about 70 MB: loading and parsing it once per screen
// (the task grid, the Gantt and the Dashboard each asked for it) cost seconds at every click. The core answers one
// command at a time, so the load is also held back until the screen's own lists have been answered and painted:
// asked at mount, it would delay them by the whole reply's build and parse.
import { comandoGrezzo, inVolo } from "@/ponte/shell";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";
import type { DatiMonitoraggio } from "./vistaMonitoraggio";

interface Voce {
  percorso: string;
  versione: number;
  modifiche: number;
  promessa: Promise<DatiMonitoraggio>;
}

let voce: Voce | null = null;

// A project closed or changed leaves nothing behind: the same path opened again is read afresh.
storeProgetto.subscribe((s, prima) => {
  if (s.percorso !== prima.percorso) voce = null;
});

/**
 * Resolves once no command is waiting for the core and the page has painted a frame since; after three seconds at
 * most, so that a dialog left open or a long import does not hold the figures back for good.
 */
export function dopoIlDisegno(): Promise<void> {
  const limite = performance.now() + 3000;
  return new Promise((risolvi) => {
    const prova = () => {
      if (inVolo() > 0 && performance.now() < limite) {
        setTimeout(prova, 16);
        return;
      }
      // The answers of the screen's lists are rendered in a task of their own; a frame after them, and a task
      // after that frame, the first content is on screen.
      requestAnimationFrame(() => setTimeout(() => (inVolo() > 0 && performance.now() < limite ? prova() : risolvi()), 0));
    };
    setTimeout(prova, 0);
  });
}

/**
 * The reply for the open project at the current data version, loaded once and shared. A change made since (a
 * progress approved, a budget saved) makes the next screen that asks load it again: kept, it showed the figures of
 * before the change until the user pressed F5.
 */
export function caricaMonitoraggio(percorso: string): Promise<DatiMonitoraggio> {
  const { versione, modifiche } = storeVersioneDati.getState();
  if (voce !== null && voce.percorso === percorso && voce.versione === versione && voce.modifiche === modifiche) {
    return voce.promessa;
  }
  const nuova: Voce = {
    percorso,
    versione,
    modifiche,
    promessa: comandoGrezzo<DatiMonitoraggio>("dati_monitoraggio", { percorso }),
  };
  voce = nuova;
  // A failed load is not kept: the next screen or refresh asks again.
  nuova.promessa.catch(() => {
    if (voce === nuova) voce = null;
  });
  return nuova.promessa;
}

/** Forgets the shared reply (tests). */
export function dimenticaMonitoraggio(): void {
  voce = null;
}
