import { create } from "zustand";

/** One counter per window: raising it makes every mounted data hook load again. */
export const storeVersioneDati = create<{ versione: number; aggiorna: () => void }>()((set) => ({
  versione: 0,
  aggiorna: () => set((s) => ({ versione: s.versione + 1 })),
}));
