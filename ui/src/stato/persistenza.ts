// Checks for what comes back from local storage. The stored items are written by every window and survive updates
// of the program, so a field of the wrong shape falls back to its default instead of reaching the screens.

export function oggettoSemplice(x: unknown): x is Record<string, unknown> {
  return typeof x === "object" && x !== null && !Array.isArray(x);
}

export function booleano(x: unknown, predefinito: boolean): boolean {
  return typeof x === "boolean" ? x : predefinito;
}

export function testo(x: unknown, predefinito: string): string {
  return typeof x === "string" ? x : predefinito;
}

export function testoONull(x: unknown): string | null {
  return typeof x === "string" ? x : null;
}

export function numeroTra(x: unknown, min: number, max: number, predefinito: number): number {
  return typeof x === "number" && Number.isFinite(x) && x >= min && x <= max ? x : predefinito;
}

/**
 * Lays the stored state over the current one: `controlla` returns the persisted fields, each the stored value when
 * its shape is right and the default otherwise. Extra stored keys are carried along, but never over a key the store
 * has: a stored "toggleSidebar" must not replace the action.
 */
export function fondiControllato<T extends object>(
  salvato: unknown,
  attuale: T,
  controlla: (salvato: Record<string, unknown>, attuale: T) => Partial<T>,
): T {
  if (!oggettoSemplice(salvato)) return attuale;
  const extra = Object.fromEntries(Object.entries(salvato).filter(([k]) => !Object.hasOwn(attuale, k)));
  return { ...attuale, ...extra, ...controlla(salvato, attuale) };
}
