import { useEffect } from "react";
import { Save, TriangleAlert } from "lucide-react";
import { storeProgetto } from "@/stato/progetto";
import { usaPercorso, usaVersioneDati } from "@/ponte/hooks";
import { dopoOgniComando, invocaComando } from "@/ponte/comandi";
import { testoModifiche } from "@/schermate/versioni/confronto";
import { storeLayout } from "@/stato/layout";
import { formatoPercento } from "@/formati/numeri";

export const PERIODO_ANOMALIE_MS = 15000;

interface ConteggioProblemi {
  critici: number;
  avvisi: number;
  info: number;
}

/**
 * Polls the open issues of a project: at once, then every period. A failed call is silent and the next period
 * tries again. The returned stop voids the answer still on its way, so a count for a project that is no longer
 * open, or read before a refresh, never overwrites a newer one.
 */
export function avviaPollAnomalie(percorso: string, imposta: (n: number) => void, periodo = PERIODO_ANOMALIE_MS): () => void {
  let fermo = false;
  const leggi = () => {
    invocaComando<ConteggioProblemi>(percorso, "conteggio_problemi").then(
      (c) => {
        if (!fermo) imposta(c.critici + c.avvisi + c.info);
      },
      () => {},
    );
  };
  leggi();
  const timer = setInterval(leggi, periodo);
  return () => {
    fermo = true;
    clearInterval(timer);
  };
}

export const ATTESA_MODIFICHE_MS = 300;

/**
 * Counts the changes not yet saved as a version: at once, every period (for what other windows write), and shortly
 * after any other command on the same project succeeds, since that command may have written. A burst of commands
 * gives one count. Failures are silent, and the stop voids any answer still on its way, as for the anomalies.
 */
export function avviaConteggioModifiche(
  percorso: string,
  imposta: (n: number) => void,
  periodo = PERIODO_ANOMALIE_MS,
  attesa = ATTESA_MODIFICHE_MS,
): () => void {
  let fermo = false;
  let rinvio: ReturnType<typeof setTimeout> | undefined;
  const leggi = () => {
    invocaComando<number>(percorso, "modifiche_non_salvate").then(
      (n) => {
        if (!fermo) imposta(n);
      },
      () => {},
    );
  };
  leggi();
  const timer = setInterval(leggi, periodo);
  const smetti = dopoOgniComando((nome, p) => {
    if (fermo || p !== percorso || nome === "modifiche_non_salvate" || nome === "conteggio_problemi") return;
    clearTimeout(rinvio);
    rinvio = setTimeout(leggi, attesa);
  });
  return () => {
    fermo = true;
    clearInterval(timer);
    clearTimeout(rinvio);
    smetti();
  };
}

/**
 * The status bar. Plan sync have nothing that feeds them yet, so they are left out rather than
 * shown as constants that would claim "synced" or "Saved" without knowing; coverage shows the dash until fed.
 */
export function BarraStato() {
  const percorso = usaPercorso();
  const versione = usaVersioneDati();
  const anomalie = storeProgetto((s) => s.anomalyCount);
  const imposta = storeProgetto((s) => s.setAnomalyCount);
  const copertura = storeProgetto((s) => s.coveragePct);
  const modifiche = storeProgetto((s) => s.modificheNonSalvate);
  const impostaModifiche = storeProgetto((s) => s.setModificheNonSalvate);

  useEffect(() => {
    if (!percorso) return;
    return avviaPollAnomalie(percorso, imposta);
  }, [percorso, versione, imposta]);

  useEffect(() => {
    if (!percorso) return;
    return avviaConteggioModifiche(percorso, impostaModifiche);
  }, [percorso, versione, impostaModifiche]);

  const daSalvare = percorso !== null && modifiche !== null && modifiche > 0;

  return (
    <footer className="flex h-6 shrink-0 items-center gap-4 border-t bg-zona-stato px-3 text-xs text-zona-stato-foreground">
      <span>
        Coverage <b className="font-bold tabular-num">{copertura === null ? "—" : formatoPercento(copertura, 0)}</b> BAC
      </span>
      <button
        type="button"
        onClick={() => storeLayout.getState().openScreen("qualita-dati", "Data quality")}
        className="inline-flex items-center gap-1 rounded-sm px-1 outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
      >
        <TriangleAlert className={anomalie > 0 ? "size-3.5 text-semaforo-giallo" : "size-3.5"} aria-hidden="true" />
        <span className="tabular-num">{anomalie}</span> anomalies
      </button>
      <button
        type="button"
        onClick={() => storeLayout.getState().openScreen("cronologia-versioni", "Version history")}
        className="ml-auto inline-flex items-center gap-1 rounded-sm px-1 outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
        data-stato-salvataggio={daSalvare ? modifiche : 0}
      >
        <Save className={daSalvare ? "size-3.5 text-semaforo-giallo" : "size-3.5"} aria-hidden="true" />
        <span className="tabular-num">{testoModifiche(percorso === null ? 0 : modifiche)}</span>
      </button>
    </footer>
  );
}
