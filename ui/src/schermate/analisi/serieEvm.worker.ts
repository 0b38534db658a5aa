// Builds the EVM series away from the page's thread: fetches, inflates and parses the monitoring reply, keeps it for
// the next request on the same data (another scope), and hands back the series. Requests are served one at a time.
// Nothing else is exported from here: the page imports only the messages' shapes (serieEvm.ts).
import { leggiCorpoRisposta } from "@/ponte/corpoRisposta";
import type { SorgenteRisposta } from "@/ponte/shell";
import { calcolaSerieEvm, conIdCompleti, serieDaInviare, SERIE_DATI_ASSENTI, type RichiestaSerie } from "./serieEvm";
import { conRigheIntere, daVariazioni, datiDellaRisposta, type DatiMonitoraggioVariati } from "./variazioniMonitoraggio";
import type { DatiMonitoraggio } from "./vistaMonitoraggio";

/** Answered when the reply lacks the snapshots' ids: the page then takes its own road, which supplies them. */
const SENZA_ID = "snapshot senza id";

let tenuti: { chiave: string; dati: DatiMonitoraggio } | null = null;
let coda: Promise<void> = Promise.resolve();

/** How the last reply was read, handed back with the series for the page's timings. */
let tempiLettura = "";
let inizioLettura: number | null = null;

/** A moment on the clock every thread of the page shares, for the page's timings. */
const adesso = () => performance.timeOrigin + performance.now();
const avvio = adesso();

async function leggi(sorgente: SorgenteRisposta): Promise<DatiMonitoraggio> {
  // A small reply comes as its text, in the same form as a large one.
  if ("testo" in sorgente) return datiDellaRisposta(sorgente.testo);
  inizioLettura = adesso();
  const { corpo, tempi } = await leggiCorpoRisposta(sorgente.indirizzo, sorgente.gzip);
  const t0 = performance.now();
  const testo = new TextDecoder().decode(corpo);
  const t1 = performance.now();
  const letti = JSON.parse(testo) as DatiMonitoraggio | DatiMonitoraggioVariati;
  const t2 = performance.now();
  const dati = conRigheIntere(letti);
  const ms = (n: number) => n.toFixed(1);
  tempiLettura =
    `${tempi.byte} bytes${sorgente.gzip ? " gzip" : ""} fetched in ${ms(tempi.presoMs)} ms, inflated in ${ms(tempi.inflatoMs)} ms, ` +
    `${testo.length} characters decoded in ${ms(t1 - t0)} ms, parsed in ${ms(t2 - t1)} ms, ` +
    `snapshots' rows rebuilt in ${ms(performance.now() - t2)} ms`;
  return dati;
}

async function servi(r: RichiestaSerie, ricevuta: number): Promise<void> {
  try {
    if (r.sorgente !== undefined) tenuti = { chiave: r.chiave, dati: await leggi(r.sorgente) };
    if (tenuti === null || tenuti.chiave !== r.chiave) {
      self.postMessage({ id: r.id, errore: SERIE_DATI_ASSENTI });
      return;
    }
    if (!conIdCompleti(tenuti.dati)) {
      self.postMessage({ id: r.id, errore: SENZA_ID, senzaId: true });
      return;
    }
    const t0 = performance.now();
    const { serie, trasferibili } = serieDaInviare(calcolaSerieEvm(tenuti.dati, r.codice));
    const tempi = `${tempiLettura}${tempiLettura ? "; " : ""}series built in ${(performance.now() - t0).toFixed(1)} ms`;
    const momenti = { avvio, ricevuta, lettura: inizioLettura, inviata: adesso() };
    tempiLettura = "";
    inizioLettura = null;
    (self as unknown as Worker).postMessage({ id: r.id, serie, tempi, momenti }, trasferibili);
  } catch (e) {
    // An EngineInputError (a status date the engine refuses) comes back with its own message.
    self.postMessage({ id: r.id, errore: e instanceof Error ? e.message : String(e) });
  }
}

/**
 * The worker starts with the project, long before a screen asks: the series' code is run once then on a small
 * made-up plan, in the form the real reply comes in, so that the first real series runs compiled code from its first
 * snapshot instead of warming it up.
 */
function riscalda(): void {
  const task = Array.from({ length: 400 }, (_, i) => ({
    uid: String(i + 1),
    wbs: `1.${(i % 8) + 1}`,
    filone: i % 3 === 0 ? null : `F${i % 3}`,
    riepilogo: i % 50 === 0,
    inizio: `2025-0${(i % 6) + 1}-1${i % 10}`,
    fine: `2025-0${(i % 3) + 7}-2${i % 10}`,
    costoBaseline: 100 + i,
  }));
  const variati: DatiMonitoraggioVariati = {
    wbs: Array.from({ length: 8 }, (_, n) => ({ codice: `1.${n + 1}`, budget: 10000 * (n + 1) })),
    task,
    snapshot: Array.from({ length: 20 }, (_, s) => {
      // Each week a third of the tasks moves on, and a few rows come and go.
      const posizione = task.map((_, i) => i).filter((i) => s === 0 || (i + s) % 3 === 0);
      return {
        id: s + 1,
        data: `2025-${String((s % 12) + 1).padStart(2, "0")}-0${(s % 9) + 1}`,
        etichetta: null,
        sorgente: "manuale",
        righe: {
          posizione,
          pct: posizione.map((i) => ((i + s) % 10) / 10),
          ac: posizione.map((i) => i * 1.5 + s),
          tolte: s === 0 ? [] : [s, s + 7],
        },
      };
    }),
    checkpoint: [],
  };
  for (let k = 0; k < 3; k++) serieDaInviare(calcolaSerieEvm(daVariazioni(variati), k === 2 ? "1.2" : null));
}
try {
  riscalda();
} catch {
  // Only a head start: the real series runs the same code whatever happened here.
}

self.onmessage = (e: MessageEvent<RichiestaSerie>) => {
  const ricevuta = adesso();
  coda = coda.then(() => servi(e.data, ricevuta));
};
