// Every window of the program has its own page, and so its own data counters: a change made in the main window
// would reach a detached Dashboard only at its next refresh. Each window therefore tells the others, over a
// broadcast channel of the shared web context, when its counters move, and a window with the same project open
// reloads what it shows. A relayed signal is never relayed again, so two windows cannot keep waking each other.
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";

export const NOME_CANALE = "orvana.dati";

/** What a window says: which of its counters moved, for which project. */
export interface SegnaleDati {
  percorso: string;
  contatore: "dati" | "problemi";
}

/** The part of a BroadcastChannel used here; tests pass a stand-in. */
export interface CanaleFinestre {
  postMessage(messaggio: SegnaleDati): void;
  onmessage: ((e: MessageEvent<unknown>) => void) | null;
  close(): void;
}

function segnale(x: unknown): SegnaleDati | null {
  if (typeof x !== "object" || x === null) return null;
  const { percorso, contatore } = x as Record<string, unknown>;
  if (typeof percorso !== "string" || (contatore !== "dati" && contatore !== "problemi")) return null;
  return { percorso, contatore };
}

/**
 * Relays this window's changes to the other windows and takes theirs: data changed elsewhere (a saved edit, a pull,
 * a refresh) reloads every mounted screen here, as the refresh key does; a register changed elsewhere reloads the
 * counts of issues. Signals of another project are ignored. Answers the stop; without a channel, nothing happens.
 */
export function avviaSegnaliFinestre(canale: CanaleFinestre | null = apriCanale()): () => void {
  if (canale === null) return () => {};
  let daFuori = false;
  const smetti = storeVersioneDati.subscribe((ora, prima) => {
    if (daFuori) return;
    const percorso = storeProgetto.getState().percorso;
    if (percorso === null) return;
    if (ora.versione !== prima.versione || ora.modifiche !== prima.modifiche) canale.postMessage({ percorso, contatore: "dati" });
    if (ora.problemi !== prima.problemi) canale.postMessage({ percorso, contatore: "problemi" });
  });
  canale.onmessage = (e) => {
    const s = segnale(e.data);
    if (s === null || s.percorso !== storeProgetto.getState().percorso) return;
    daFuori = true;
    try {
      const v = storeVersioneDati.getState();
      if (s.contatore === "dati") v.aggiorna();
      else v.segnaProblemi();
    } finally {
      daFuori = false;
    }
  };
  return () => {
    smetti();
    canale.onmessage = null;
    canale.close();
  };
}

function apriCanale(): CanaleFinestre | null {
  return typeof BroadcastChannel === "undefined" ? null : (new BroadcastChannel(NOME_CANALE) as unknown as CanaleFinestre);
}
