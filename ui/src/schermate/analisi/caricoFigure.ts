// The figures of one status date for the screens that show no more than that (the task grid, the Gantt, the WBS
// tree, the reserves, the data-quality checks and the status bar): read with `dati_monitoraggio` and `soloData`, and
// computed in a worker, so that on a 50,000-task project the page's thread neither parses the monitoring data nor
// builds the series. One computation per project, data version, change count, snapshot and scope is shared by every
// screen that asks.
import { useEffect, useState } from "react";
import { mostraErrore } from "@/ponte/comandi";
import { comandoGrezzo, comandoSenzaLettura, nellaShell } from "@/ponte/shell";
import { segna } from "@/formati/tempi";
import { clienteWorker } from "@/ponte/clienteWorker";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";
import { calcolaFigureData, DATI_ASSENTI, espandiFigure, type FigureData, type FigureGrezze, type RichiestaFigure } from "./figureData";
import type { DatiMonitoraggio, SelezioneContesto } from "./vistaMonitoraggio";

const avviaCalcolatore = clienteWorker<Omit<RichiestaFigure, "id">, { figure: FigureGrezze }>(
  () => new Worker(new URL("./figureData.worker.ts", import.meta.url), { type: "module" }),
  "figures'",
);

const argomenti = (percorso: string, snapshotId: number | null) => ({ percorso, soloData: true, snapshotId });

// Without a worker the reply is parsed on the page, once per data.
let tenuti: { chiave: string; promessa: Promise<DatiMonitoraggio> } | null = null;

async function calcola(percorso: string, chiave: string, codice: string | null, sel: SelezioneContesto): Promise<FigureGrezze> {
  const c = nellaShell() ? avviaCalcolatore() : false;
  if (c === false) {
    if (tenuti === null || tenuti.chiave !== chiave) {
      tenuti = { chiave, promessa: comandoGrezzo<DatiMonitoraggio>("dati_monitoraggio", argomenti(percorso, sel.snapshotId)) };
    }
    const dati = await tenuti.promessa;
    return calcolaFigureData(dati, codice, sel);
  }
  if (c.chiave === chiave) {
    try {
      return (await c.chiedi({ chiave, codice, sel })).figure;
    } catch (e) {
      if (!(e instanceof Error) || e.message !== DATI_ASSENTI) throw e;
    }
  }
  c.chiave = chiave;
  const sorgente = await comandoSenzaLettura("dati_monitoraggio", argomenti(percorso, sel.snapshotId));
  return (await c.chiedi({ chiave, sorgente, codice, sel })).figure;
}

interface Voce {
  chiave: string;
  promessa: Promise<FigureData>;
}

// The last few computations: a scope or a snapshot chosen again, or another screen opened, finds its figures here.
const voci: Voce[] = [];
const VOCI_TENUTE = 6;

storeProgetto.subscribe((s, prima) => {
  if (s.percorso !== prima.percorso) voci.length = 0;
});

/** The figures of the chosen snapshot for a scope, computed once and shared. */
export function caricaFigureData(percorso: string, codice: string | null, sel: SelezioneContesto): Promise<FigureData> {
  const { versione, modifiche } = storeVersioneDati.getState();
  const chiaveDati = JSON.stringify([percorso, versione, modifiche, sel.snapshotId]);
  const chiave = JSON.stringify([chiaveDati, codice, sel.statusDate]);
  const trovata = voci.find((v) => v.chiave === chiave);
  if (trovata) return trovata.promessa;
  const t0 = performance.now();
  const promessa = calcola(percorso, chiaveDati, codice, sel).then((g) => {
    segna(`figures of one status date in ${(performance.now() - t0).toFixed(1)} ms`);
    return espandiFigure(g);
  });
  const voce = { chiave, promessa };
  voci.unshift(voce);
  if (voci.length > VOCI_TENUTE) voci.length = VOCI_TENUTE;
  // A failure is not kept: the next screen or refresh asks again.
  promessa.catch(() => {
    const i = voci.indexOf(voce);
    if (i >= 0) voci.splice(i, 1);
  });
  return promessa;
}

/** Forgets every computation (tests). */
export function dimenticaFigure(): void {
  voci.length = 0;
  tenuti = null;
}

/**
 * The figures of the context bar's snapshot for a scope code (null: the whole project); null while they are
 * computed. They follow the project, the data version, every change made through a screen, and the snapshot chosen.
 * `attivo` false asks for nothing (a screen still waiting for its scope list). While a reload runs, the figures
 * already shown stay, unless `soloAttuali`: after a refresh (another window or computer may have changed anything) a
 * screen that acts on the figures (the data-quality checks) must never act on those of before it.
 */
export function usaFigureData(
  percorso: string | null,
  codice: string | null,
  attivo = true,
  soloAttuali = false,
): FigureData | null {
  const versione = storeVersioneDati((s) => s.versione);
  const modifiche = storeVersioneDati((s) => s.modifiche);
  const snapshotId = storeProgetto((s) => s.snapshotId);
  const statusDate = storeProgetto((s) => s.statusDate);
  const [figure, setFigure] = useState<{ percorso: string; scelta: string; dati: number; figure: FigureData } | null>(null);
  const dati = versione;
  // What is shown: figures of another project, snapshot or scope are never shown for this one, while figures of the
  // same choice stay on screen until a reload after a change brings the new ones.
  const scelta = JSON.stringify([snapshotId, statusDate, codice]);
  useEffect(() => {
    if (!percorso || !attivo) return;
    let attuale = true;
    caricaFigureData(percorso, codice, { snapshotId, statusDate }).then(
      (f) => attuale && setFigure({ percorso, scelta, dati, figure: f }),
      (e: unknown) => attuale && mostraErrore("Loading failed (dati_monitoraggio)", e instanceof Error ? e.message : e),
    );
    return () => {
      attuale = false;
    };
    // scelta stands for the snapshot, the status date and the scope code.
  }, [percorso, versione, modifiche, scelta, attivo]);
  if (figure === null || figure.percorso !== percorso || figure.scelta !== scelta) return null;
  return soloAttuali && figure.dati !== dati ? null : figure.figure;
}
