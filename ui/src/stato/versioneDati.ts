import { create } from "zustand";

/**
 * Two counters per window. `versione`: raising it makes every mounted data hook load again (the refresh key, a pull,
 * a Gantt edit). `modifiche`: raised after every change a screen makes through the core; what is shared between
 * screens (the monitoring reply, the context bar's lists) is read again, while the screen that made the change
 * reloads only what it shows itself.
 */
export const storeVersioneDati = create<{ versione: number; modifiche: number; aggiorna: () => void; segnaModifica: () => void }>()(
  (set) => ({
    versione: 0,
    modifiche: 0,
    aggiorna: () => set((s) => ({ versione: s.versione + 1 })),
    segnaModifica: () => set((s) => ({ modifiche: s.modifiche + 1 })),
  }),
);
