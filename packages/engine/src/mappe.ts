/**
 * The keyed results (per task UID, WBS code, workstream name) are plain objects because the
 * screens read them by key and show them in key order. That order is the platform's own: keys
 * that are canonical array indices first, ascending, then the others in insertion order.
 * Without a prototype a key such as "__proto__" or "constructor" (task UIDs and workstream
 * names are user text) is an ordinary entry instead of a prototype switch or an inherited hit.
 */
export type Mappa<T> = Record<string, T>;

export function nuovaMappa<T>(): Mappa<T> {
  return Object.create(null) as Mappa<T>;
}
