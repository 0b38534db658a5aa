// The EVM series shared by the Dashboard, EVM Monitoring and Forecast: computed once per project, data version,
// change count and scope, in a worker when the page can start one, and asked for only once the screen's own lists
// are on screen. Without a worker (a test environment) the page builds it as before, a few snapshots at a time.
import { useEffect, useMemo, useState } from "react";
import { segna } from "@/formati/tempi";
import { mostraErrore } from "@/ponte/comandi";
import { clienteWorker, RifiutoWorker } from "@/ponte/clienteWorker";
import { comandoGrezzo, comandoSenzaLettura, nellaShell } from "@/ponte/shell";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";
import { caricaMonitoraggio, dopoIlDisegno } from "./caricoMonitoraggio";
import { SERIE_DATI_ASSENTI, serieRicevuta, type RichiestaSerie, type SerieEvm, type SerieInviata } from "./serieEvm";
import { usaSelezione, vistaCondivisaAPezzi, type VistaAnalisi } from "./usaVista";
import { codicePerimetro, conIdSnapshot, puntoSelezionato, type PerimetroElenco, type SnapshotInfo } from "./vistaMonitoraggio";

/** Moments of the worker's work, in ms on the clock every thread shares (`performance.timeOrigin` + now). */
interface MomentiWorker {
  avvio: number;
  ricevuta: number;
  lettura: number | null;
  inviata: number;
}

interface RispostaSerie {
  serie: SerieInviata;
  tempi?: string;
  momenti?: MomentiWorker;
}

const avviaCalcolatore = clienteWorker<Omit<RichiestaSerie, "id">, RispostaSerie>(
  () => new Worker(new URL("./serieEvm.worker.ts", import.meta.url), { type: "module" }),
  "series'",
);

/** The page's own road: the shared reply parsed here, the series built a few snapshots at a time. */
async function serieSullaPagina(percorso: string, codice: string | null): Promise<SerieEvm> {
  let dati = await caricaMonitoraggio(percorso);
  if (!dati.snapshot.every((s) => typeof s.id === "number")) {
    dati = conIdSnapshot(dati, await comandoGrezzo<SnapshotInfo[]>("snapshot_elenco", { percorso }));
  }
  const base = await vistaCondivisaAPezzi(dati, codice);
  return { ...base, checkpoint: dati.checkpoint };
}

function ricevuta(r: RispostaSerie): SerieEvm {
  if (r.tempi) segna(`EVM series' worker: ${r.tempi}`);
  if (r.momenti) {
    const qui = (t: number | null) => (t === null ? "—" : (t - performance.timeOrigin).toFixed(1));
    const { avvio, ricevuta, lettura, inviata } = r.momenti;
    segna(`EVM series' worker: started @ ${qui(avvio)}, asked @ ${qui(ricevuta)}, fetch @ ${qui(lettura)}, sent @ ${qui(inviata)}`);
  }
  const t0 = performance.now();
  const serie = serieRicevuta(r.serie);
  segna(`EVM series given back its shape in ${(performance.now() - t0).toFixed(1)} ms`);
  return serie;
}

async function calcola(percorso: string, chiave: string, codice: string | null): Promise<SerieEvm> {
  const c = nellaShell() ? avviaCalcolatore() : false;
  if (c === false) return serieSullaPagina(percorso, codice);
  try {
    if (c.chiave === chiave) {
      try {
        return ricevuta(await c.chiedi({ chiave, codice }));
      } catch (e) {
        if (!(e instanceof Error) || e.message !== SERIE_DATI_ASSENTI) throw e;
      }
    }
    c.chiave = chiave;
    // Each snapshot as what changed since the one before: the same values, in a reply a fraction of the size, which
    // the worker fetches and reads several times faster.
    const sorgente = await comandoSenzaLettura("dati_monitoraggio", { percorso, variazioni: true });
    return ricevuta(await c.chiedi({ chiave, sorgente, codice }));
  } catch (e) {
    // A reply without the snapshots' ids: the page's road pairs them with the snapshot list.
    if (e instanceof RifiutoWorker && e.dettagli.senzaId === true) return serieSullaPagina(percorso, codice);
    throw e;
  }
}

interface Voce {
  chiave: string;
  promessa: Promise<SerieEvm>;
  valore: SerieEvm | null;
}

// The last few series: a scope chosen again, or another of the three screens opened, finds its series here.
const voci: Voce[] = [];
const VOCI_TENUTE = 4;

storeProgetto.subscribe((s, prima) => {
  if (s.percorso === prima.percorso) return;
  voci.length = 0;
  // The worker is started with the project, not at the first screen that asks: its script comes from the shell,
  // which serves nothing while the core runs a command, and the monitoring reply is such a command. Started then, it
  // only began to run once the reply was ready.
  if (s.percorso !== null && nellaShell()) avviaCalcolatore();
});

function chiaveDati(percorso: string): string {
  const { versione, modifiche } = storeVersioneDati.getState();
  return JSON.stringify([percorso, versione, modifiche]);
}

function voceDi(percorso: string, codice: string | null): Voce | undefined {
  const chiave = JSON.stringify([chiaveDati(percorso), codice]);
  return voci.find((v) => v.chiave === chiave);
}

/** The series of the open project for a scope code (null: the whole project), computed once and shared. */
export function caricaSerieEvm(percorso: string, codice: string | null): Promise<SerieEvm> {
  const dati = chiaveDati(percorso);
  const chiave = JSON.stringify([dati, codice]);
  const trovata = voci.find((v) => v.chiave === chiave);
  if (trovata) return trovata.promessa;
  const t0 = performance.now();
  const voce: Voce = { chiave, promessa: calcola(percorso, dati, codice), valore: null };
  voce.promessa.then(
    (s) => {
      voce.valore = s;
      segna(`EVM series of ${s.vista.punti.length} points ready after ${(performance.now() - t0).toFixed(1)} ms`);
    },
    // A failure is not kept: the next screen or refresh asks again.
    () => {
      const i = voci.indexOf(voce);
      if (i >= 0) voci.splice(i, 1);
    },
  );
  voci.unshift(voce);
  if (voci.length > VOCI_TENUTE) voci.length = VOCI_TENUTE;
  return voce.promessa;
}

/** Forgets every series (tests). */
export function dimenticaSerie(): void {
  voci.length = 0;
}

export type SerieAnalisi = VistaAnalisi & Pick<SerieEvm, "checkpoint">;

/**
 * The series of a scope code with the point of the context bar's snapshot; null while it is computed. A series
 * already computed (another of the three screens opened first) is used in this very render.
 */
export function usaSerieEvm(
  percorso: string | null,
  codice: string | null,
  attivo = true,
  /** Called once a series to compute has been asked for: what the screen can prepare while it waits. */
  mentreSiCalcola?: () => void,
): SerieAnalisi | null {
  const versione = storeVersioneDati((s) => s.versione);
  const modifiche = storeVersioneDati((s) => s.modifiche);
  const sel = usaSelezione();
  const [calcolata, setCalcolata] = useState<{ chiave: string; serie: SerieEvm } | null>(null);
  const chiave = percorso === null ? null : JSON.stringify([percorso, versione, modifiche, codice]);
  useEffect(() => {
    if (!percorso || !attivo || chiave === null) return;
    let attuale = true;
    void (async () => {
      const daCalcolare = voceDi(percorso, codice)?.valore == null;
      if (daCalcolare) await dopoIlDisegno();
      if (!attuale) return;
      try {
        const promessa = caricaSerieEvm(percorso, codice);
        if (daCalcolare && mentreSiCalcola) setTimeout(mentreSiCalcola, 0);
        const serie = await promessa;
        if (attuale) setCalcolata({ chiave, serie });
      } catch (e) {
        if (attuale) mostraErrore("EVM series not computed", e instanceof Error ? e.message : e);
      }
    })();
    return () => {
      attuale = false;
    };
  }, [percorso, chiave, codice, attivo]);
  const giaPronta = percorso === null ? null : (voceDi(percorso, codice)?.valore ?? null);
  const serie = giaPronta ?? (calcolata !== null && calcolata.chiave === chiave ? calcolata.serie : null);
  return useMemo(() => {
    if (serie === null) return null;
    const punto = puntoSelezionato(serie.vista, { snapshotId: sel.snapshotId, statusDate: sel.statusDate });
    const indice = punto ? serie.vista.punti.indexOf(punto) : -1;
    return { ...serie, punto, indicePunto: indice < 0 ? null : indice };
  }, [serie, sel.snapshotId, sel.statusDate]);
}

/** The series of the context bar's scope; asked for once the scope list is there, when a scope is chosen. */
export function usaSerieDelPerimetro(
  percorso: string | null,
  perimetri: readonly PerimetroElenco[] | null,
  mentreSiCalcola?: () => void,
): SerieAnalisi | null {
  const scopeId = storeProgetto((s) => s.scopeId);
  return usaSerieEvm(percorso, codicePerimetro(perimetri, scopeId), scopeId === null || perimetri !== null, mentreSiCalcola);
}
