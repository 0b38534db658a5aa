import { create } from "zustand";

/**
 * Three counters per window. `versione`: raising it makes every mounted data hook load again (the refresh key, a
 * pull, a Gantt edit). `modifiche`: raised after every change a screen makes through the core; what is shared between
 * screens (the EVM figures, the context bar's lists) is read again, while the screen that made the change reloads
 * only what it shows itself. `problemi`: raised when the data-quality register has changed (a recalculation, an
 * issue accepted or reopened, the checks run on their own after a change): the status bar's count and the Data
 * quality screen read it again.
 */
export const storeVersioneDati = create<{
  versione: number;
  modifiche: number;
  problemi: number;
  aggiorna: () => void;
  segnaModifica: () => void;
  segnaProblemi: () => void;
}>()((set) => ({
  versione: 0,
  modifiche: 0,
  problemi: 0,
  aggiorna: () => set((s) => ({ versione: s.versione + 1 })),
  segnaModifica: () => set((s) => ({ modifiche: s.modifiche + 1 })),
  segnaProblemi: () => set((s) => ({ problemi: s.problemi + 1 })),
}));
