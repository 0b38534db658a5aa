import { create } from "zustand";
import type { DatiWorkbookCompleti } from "./tipi";

export type FiltroGravita = "tutti" | "critico" | "avviso" | "info";

interface StatoAnteprimaWorkbook {
  aperto: boolean;
  origine: string | null;
  dati: DatiWorkbookCompleti | null;
  /** The severity filter outlives the dialog: reopening keeps the choice. */
  filtro: FiltroGravita;
  apri: (v: { origine: string; dati: DatiWorkbookCompleti }) => void;
  chiudi: () => void;
  impostaFiltro: (f: FiltroGravita) => void;
}

/** One preview at a time: a new one replaces the previous. Not persisted. */
export const storeAnteprimaWorkbook = create<StatoAnteprimaWorkbook>((set) => ({
  aperto: false,
  origine: null,
  dati: null,
  filtro: "tutti",
  apri: ({ origine, dati }) => set({ aperto: true, origine, dati }),
  chiudi: () => set({ aperto: false, origine: null, dati: null }),
  impostaFiltro: (filtro) => set({ filtro }),
}));
