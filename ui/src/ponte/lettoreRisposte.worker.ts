// Fetches and inflates a large reply away from the page's thread, and hands the bytes over without a copy: on a
// 50,000-task plan the monitoring data is 15 MB compressed and 72 MB inflated, more than a second of the page's time.
import { leggiCorpoRisposta } from "./corpoRisposta";

interface Richiesta {
  id: number;
  indirizzo: string;
  gzip: boolean;
}

self.onmessage = async (e: MessageEvent<Richiesta>) => {
  const { id, indirizzo, gzip } = e.data;
  try {
    const { corpo, tempi } = await leggiCorpoRisposta(indirizzo, gzip);
    (self as unknown as Worker).postMessage({ id, corpo, tempi }, [corpo.buffer]);
  } catch (errore) {
    self.postMessage({ id, errore: errore instanceof Error ? errore.message : String(errore) });
  }
};
