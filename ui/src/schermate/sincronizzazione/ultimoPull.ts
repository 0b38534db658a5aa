import { create } from "zustand";
import type { EsitoPull } from "./modello";

/**
 * What the last pull of this window renumbered, removed or did not apply, with the project it was made on. It lives
 * outside the screen so that it can still be read after a visit to another screen, until the next pull replaces it.
 * Nothing of it is stored on disk.
 */
export const storeUltimoPull = create<{
  percorso: string | null;
  esito: EsitoPull | null;
  registra: (percorso: string, esito: EsitoPull) => void;
}>()((set) => ({
  percorso: null,
  esito: null,
  registra: (percorso, esito) => set({ percorso, esito }),
}));

/** The last pull's outcome on the project at `percorso`, or null when the last pull was made on another one. */
export const usaUltimoPull = (percorso: string | null) =>
  storeUltimoPull((s) => (percorso !== null && s.percorso === percorso ? s.esito : null));
