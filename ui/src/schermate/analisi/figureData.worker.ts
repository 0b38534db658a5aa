// Computes the figures of one status date away from the page's thread: fetches, inflates and parses the monitoring
// data of that date, keeps it for the next request on the same data (another scope), and hands back the figures with
// their typed arrays moved, not copied. Requests are served one at a time, in the order they come.
// Nothing else is exported from here: the page imports only the messages' shapes (figureData.ts), never this module,
// whose handler would otherwise be set on the page's own window.
import { leggiCorpoRisposta } from "@/ponte/corpoRisposta";
import type { SorgenteRisposta } from "@/ponte/shell";
import { calcolaFigureData, DATI_ASSENTI, trasferibili, type RichiestaFigure } from "./figureData";
import type { DatiMonitoraggio } from "./vistaMonitoraggio";

let tenuti: { chiave: string; dati: DatiMonitoraggio } | null = null;
let coda: Promise<void> = Promise.resolve();

async function leggi(sorgente: SorgenteRisposta): Promise<DatiMonitoraggio> {
  if ("testo" in sorgente) return JSON.parse(sorgente.testo) as DatiMonitoraggio;
  const { corpo } = await leggiCorpoRisposta(sorgente.indirizzo, sorgente.gzip);
  return JSON.parse(new TextDecoder().decode(corpo)) as DatiMonitoraggio;
}

async function servi(r: RichiestaFigure): Promise<void> {
  try {
    if (r.sorgente !== undefined) tenuti = { chiave: r.chiave, dati: await leggi(r.sorgente) };
    if (tenuti === null || tenuti.chiave !== r.chiave) {
      self.postMessage({ id: r.id, errore: DATI_ASSENTI });
      return;
    }
    const figure = calcolaFigureData(tenuti.dati, r.codice, r.sel);
    (self as unknown as Worker).postMessage({ id: r.id, figure }, trasferibili(figure));
  } catch (e) {
    // An EngineInputError (a status date the engine refuses) comes back with its own message.
    self.postMessage({ id: r.id, errore: e instanceof Error ? e.message : String(e) });
  }
}

self.onmessage = (e: MessageEvent<RichiestaFigure>) => {
  coda = coda.then(() => servi(e.data));
};
