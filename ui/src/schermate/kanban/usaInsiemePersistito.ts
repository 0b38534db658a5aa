import { useCallback, useState } from "react";

export const CHIAVE_COLONNE_COLLASSATE = "orvana.kanban-colonne-collassate";
export const CHIAVE_CARD_COLLASSATE = "orvana.kanban-card-collassate";

/** The stored ids: a missing key, unreadable storage or anything but an array of integers gives the empty set. */
export function leggiInsieme(chiave: string): Set<number> {
  try {
    const v: unknown = JSON.parse(localStorage.getItem(chiave) ?? "[]");
    return new Set(Array.isArray(v) ? v.filter((x): x is number => Number.isInteger(x)) : []);
  } catch {
    return new Set();
  }
}

function scrivi(chiave: string, insieme: Set<number>): void {
  try {
    localStorage.setItem(chiave, JSON.stringify([...insieme]));
  } catch {
    // A full or disabled storage only loses the preference.
  }
}

export interface InsiemePersistito {
  ids: Set<number>;
  alterna: (id: number) => void;
  sostituisci: (ids: readonly number[]) => void;
  svuota: () => void;
}

/**
 * A set of row ids kept in local storage across restarts, read once when the view first shows and written whole
 * after every change. Keyed by row id only, so it is shared by every board and project.
 */
export function usaInsiemePersistito(chiave: string): InsiemePersistito {
  const [ids, setIds] = useState<Set<number>>(() => leggiInsieme(chiave));
  const aggiorna = useCallback(
    (f: (prima: Set<number>) => Set<number>) =>
      setIds((prima) => {
        const dopo = f(prima);
        scrivi(chiave, dopo);
        return dopo;
      }),
    [chiave],
  );
  const alterna = useCallback(
    (id: number) =>
      aggiorna((prima) => {
        const dopo = new Set(prima);
        if (!dopo.delete(id)) dopo.add(id);
        return dopo;
      }),
    [aggiorna],
  );
  const sostituisci = useCallback((nuovi: readonly number[]) => aggiorna(() => new Set(nuovi)), [aggiorna]);
  const svuota = useCallback(() => aggiorna(() => new Set()), [aggiorna]);
  return { ids, alterna, sostituisci, svuota };
}
