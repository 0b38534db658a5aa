// The Gantt table's columns and their widths, kept in the web view's local storage between sessions.
import { useCallback, useRef, useState } from "react";

export const CHIAVE_COLONNE_GANTT = "orvana.gantt-colonne";

// WBS, name, start and finish fit together in the table pane's default share of a 1280-pixel window; a date needs
// 88 pixels to show whole in the table's small figures.
export const COLONNE_GANTT = [
  { id: "wbs", header: "WBS", larghezza: 56, minima: 40 },
  { id: "nome", header: "Name", larghezza: 210, minima: 120 },
  { id: "inizio", header: "Start", larghezza: 88, minima: 56 },
  { id: "fine", header: "Finish", larghezza: 88, minima: 56 },
  { id: "pred", header: "Predecessors", larghezza: 110, minima: 60 },
  { id: "pct", header: "%", larghezza: 48, minima: 36 },
] as const;

export type IdColonnaGantt = (typeof COLONNE_GANTT)[number]["id"];
export type LarghezzeGantt = Record<IdColonnaGantt, number>;

export const LARGHEZZE_PREDEFINITE = Object.fromEntries(COLONNE_GANTT.map((c) => [c.id, c.larghezza])) as LarghezzeGantt;

/** The stored widths over the defaults; what is not a readable width keeps its default. */
export function larghezzeDaTesto(testo: string | null): LarghezzeGantt {
  const risultato = { ...LARGHEZZE_PREDEFINITE };
  if (testo === null) return risultato;
  let letto: unknown;
  try {
    letto = JSON.parse(testo);
  } catch {
    return risultato;
  }
  if (typeof letto !== "object" || letto === null || Array.isArray(letto)) return risultato;
  for (const c of COLONNE_GANTT) {
    const v = (letto as Record<string, unknown>)[c.id];
    if (typeof v === "number" && Number.isFinite(v) && v > 0) risultato[c.id] = v;
  }
  return risultato;
}

/** A width dragged from its start by dx pixels, never below the column's minimum. */
export function larghezzaTrascinata(id: IdColonnaGantt, partenza: number, dx: number): number {
  const minima = COLONNE_GANTT.find((c) => c.id === id)?.minima ?? 0;
  return Math.max(minima, partenza + dx);
}

function leggi(): LarghezzeGantt {
  try {
    return larghezzeDaTesto(localStorage.getItem(CHIAVE_COLONNE_GANTT));
  } catch {
    return { ...LARGHEZZE_PREDEFINITE };
  }
}

/** The widths, a setter for a drag in progress, and the save that runs when the drag ends. */
export function usaLarghezzeColonneGantt(): [LarghezzeGantt, (id: IdColonnaGantt, larghezza: number) => void, () => void] {
  const [larghezze, setLarghezze] = useState(leggi);
  const attuali = useRef(larghezze);
  attuali.current = larghezze;
  const imposta = useCallback((id: IdColonnaGantt, larghezza: number) => {
    setLarghezze((prima) => ({ ...prima, [id]: larghezza }));
  }, []);
  const salva = useCallback(() => {
    try {
      localStorage.setItem(CHIAVE_COLONNE_GANTT, JSON.stringify(attuali.current));
    } catch {
      // Without storage the widths simply last until the screen closes.
    }
  }, []);
  return [larghezze, imposta, salva];
}
