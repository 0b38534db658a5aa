// The page's side of a worker that answers requests one by one: each request gets an id, each answer names it. A
// worker that stops, or never starts, fails what it was asked, and the caller takes the page's own road from then on.

/** An answer: the worker's fields, or a refusal with its sentence. */
export type RispostaWorker<T> = ({ id: number } & T) | { id: number; errore: string; [altro: string]: unknown };

/** A refusal of the worker, with the fields it sent beside its sentence. */
export class RifiutoWorker extends Error {
  constructor(
    messaggio: string,
    readonly dettagli: Record<string, unknown>,
  ) {
    super(messaggio);
  }
}

export interface ClienteWorker<R, T> {
  chiedi: (richiesta: R) => Promise<T>;
  /** The data the worker was last sent, for callers that send it only once. */
  chiave: string | null;
}

/**
 * A client of the worker `crea` starts, on first use; false where none can start (a test environment, or outside
 * the shell), or once it has stopped: `nome` names it in the refusal of what was pending then.
 */
export function clienteWorker<R extends object, T extends object>(
  crea: () => Worker,
  nome: string,
): () => ClienteWorker<R, T> | false {
  let cliente: ClienteWorker<R, T> | false | null = null;
  return () => {
    if (cliente !== null) return cliente;
    if (typeof Worker === "undefined") return (cliente = false);
    try {
      const worker = crea();
      const attese = new Map<number, { risolvi: (t: T) => void; rifiuta: (e: Error) => void }>();
      let prossimo = 1;
      worker.onmessage = (e: MessageEvent<RispostaWorker<T>>) => {
        const attesa = attese.get(e.data.id);
        if (!attesa) return;
        attese.delete(e.data.id);
        if ("errore" in e.data && typeof e.data.errore === "string") attesa.rifiuta(new RifiutoWorker(e.data.errore, e.data));
        else attesa.risolvi(e.data as T);
      };
      worker.onerror = () => {
        cliente = false;
        worker.terminate();
        for (const a of attese.values()) a.rifiuta(new Error(`the ${nome} worker stopped`));
        attese.clear();
      };
      const c: ClienteWorker<R, T> = {
        chiave: null,
        chiedi: (richiesta) =>
          new Promise((risolvi, rifiuta) => {
            const id = prossimo++;
            attese.set(id, { risolvi, rifiuta });
            worker.postMessage({ ...richiesta, id });
          }),
      };
      return (cliente = c);
    } catch {
      return (cliente = false);
    }
  };
}
