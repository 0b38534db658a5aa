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

/**
 * A read-only map whose value for a key is built on its first read and kept, so the same key
 * always gives the same object. Everything that reads a plain map works on it: indexing, `in`,
 * `Object.keys`/`entries`, `for…in`, spreading and `JSON.stringify`, all in the order of `chiavi`.
 *
 * The time series needs it for its per-task maps: eager, a plan of 10,000 tasks with 100 status
 * snapshots would build two million objects (over half a gigabyte) that the screens never read
 * beyond the few points and tasks they show. Writes are refused (a TypeError in strict code), as
 * the values are derived and a write could not be kept consistent with them.
 */
export function mappaPigra<T extends object>(
  chiavi: readonly string[],
  indice: ReadonlyMap<string, number>,
  crea: (i: number) => T,
): Mappa<T> {
  // Made on the first read: a series holds a few such maps per point, and most are never read.
  let valori: (T | undefined)[] | null = null;
  const leggi = (chiave: string | symbol): T | undefined => {
    if (typeof chiave !== "string") return undefined;
    const i = indice.get(chiave);
    if (i === undefined) return undefined;
    valori ??= new Array<T | undefined>(chiavi.length);
    let valore = valori[i];
    if (valore === undefined) {
      valore = crea(i);
      valori[i] = valore;
    }
    return valore;
  };
  const rifiuta = () => false;
  return new Proxy(nuovaMappa<T>(), {
    get: (_bersaglio, chiave) => leggi(chiave),
    has: (_bersaglio, chiave) => typeof chiave === "string" && indice.has(chiave),
    ownKeys: () => [...chiavi],
    // Reported as configurable: the target holds no such property, and the proxy invariants
    // allow a configurable property that the target lacks while the target stays extensible.
    getOwnPropertyDescriptor: (_bersaglio, chiave) => {
      const valore = leggi(chiave);
      return valore === undefined ? undefined : { value: valore, writable: false, enumerable: true, configurable: true };
    },
    set: rifiuta,
    defineProperty: rifiuta,
    deleteProperty: rifiuta,
    setPrototypeOf: rifiuta,
    // Freezing the target would oblige ownKeys to list exactly the target's (absent) keys.
    preventExtensions: rifiuta,
  });
}
