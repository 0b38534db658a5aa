import { create } from "zustand";
import { persist } from "zustand/middleware";
import { archivioLocale } from "./archivio";
import { fondiControllato, numeroTra, testo } from "./persistenza";

export const CHIAVE_ASPETTO = "orvana.preferenze-aspetto";
export const SCALA_MIN = 0.8;
export const SCALA_MAX = 1.4;

export interface StatoAspetto {
  /** "chiaro" or "scuro"; any other stored text reads as light. */
  theme: string;
  fontScale: number;
  setTheme: (tema: string) => void;
  toggleTheme: () => void;
  setFontScale: (x: number) => void;
}

type Salvato = Pick<StatoAspetto, "theme" | "fontScale">;

export function limitaScala(x: number): number {
  // Rounded to hundredths so that ten steps of 0.1 land exactly on the bounds.
  const r = Math.round(x * 100) / 100;
  return Math.min(SCALA_MAX, Math.max(SCALA_MIN, Number.isFinite(r) ? r : 1));
}

export const storeAspetto = create<StatoAspetto>()(
  persist(
    (set) => ({
      theme: "chiaro",
      fontScale: 1,
      setTheme: (tema) => set({ theme: tema }),
      toggleTheme: () => set((s) => ({ theme: s.theme === "chiaro" ? "scuro" : "chiaro" })),
      setFontScale: (x) => set({ fontScale: limitaScala(x) }),
    }),
    {
      name: CHIAVE_ASPETTO,
      version: 0,
      storage: archivioLocale<Salvato>(),
      partialize: (s): Salvato => ({ theme: s.theme, fontScale: s.fontScale }),
      // A scale outside the setter's range would leave the window unreadable, so it counts as damaged.
      merge: (salvato, attuale) =>
        fondiControllato(salvato, attuale, (v, a) => ({
          theme: testo(v.theme, a.theme),
          fontScale: numeroTra(v.fontScale, SCALA_MIN, SCALA_MAX, a.fontScale),
        })),
    },
  ),
);

/** Puts an appearance on the page: the theme attribute and the root font size, from which every rem scales. */
export function applicaAspetto(tema: string, fontScale: number): void {
  const radice = document.documentElement;
  radice.setAttribute("data-theme", tema === "scuro" ? "dark" : "light");
  radice.style.fontSize = `${fontScale * 100}%`;
}
