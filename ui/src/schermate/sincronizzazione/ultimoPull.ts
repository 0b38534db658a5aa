import { create } from "zustand";
import type { EsitoPull, EsitoRipartenza } from "./modello";

/**
 * What the last pull of this window renumbered, removed or did not apply, or what its last re-join from the hub file
 * renumbered and merged, with the project it was made on. It lives outside the screen so that it can still be read
 * after a visit to another screen, until the next pull or re-join replaces it: at most one of the two is held.
 * Nothing of it is stored on disk.
 */
export const storeUltimoPull = create<{
  percorso: string | null;
  esito: EsitoPull | null;
  ripartenza: EsitoRipartenza | null;
  registra: (percorso: string, esito: EsitoPull) => void;
  registraRipartenza: (percorso: string, ripartenza: EsitoRipartenza) => void;
}>()((set) => ({
  percorso: null,
  esito: null,
  ripartenza: null,
  registra: (percorso, esito) => set({ percorso, esito, ripartenza: null }),
  registraRipartenza: (percorso, ripartenza) => set({ percorso, esito: null, ripartenza }),
}));

/** The last pull's outcome on the project at `percorso`, or null when the last pull was made on another one. */
export const usaUltimoPull = (percorso: string | null) =>
  storeUltimoPull((s) => (percorso !== null && s.percorso === percorso ? s.esito : null));

/** Likewise the last re-join's, when a re-join came after the last pull. */
export const usaUltimaRipartenza = (percorso: string | null) =>
  storeUltimoPull((s) => (percorso !== null && s.percorso === percorso ? s.ripartenza : null));
