import { create } from "zustand";

export interface Notifica {
  id: string;
  title: string;
  description?: string;
}

export const DURATA_NOTIFICA_MS = 4000;

interface StatoToast {
  toasts: Notifica[];
  push: (notifica: Omit<Notifica, "id">) => string;
  dismiss: (id: string) => void;
}

function nuovoId(): string {
  return `toast-${Date.now()}-${Math.random().toString(36).slice(3, 8)}`;
}

/** The window's notices, oldest first; each leaves on its own after four seconds unless dismissed earlier. */
export const storeToast = create<StatoToast>()((set) => ({
  toasts: [],
  push: (notifica) => {
    const id = nuovoId();
    set((s) => ({ toasts: [...s.toasts, { ...notifica, id }] }));
    // The timer of a notice closed by hand finds no id and changes nothing.
    setTimeout(() => storeToast.getState().dismiss(id), DURATA_NOTIFICA_MS);
    return id;
  },
  dismiss: (id) =>
    set((s) => (s.toasts.some((t) => t.id === id) ? { toasts: s.toasts.filter((t) => t.id !== id) } : s)),
}));
