import { useEffect } from "react";
import { TriangleAlert } from "lucide-react";
import { storeProgetto } from "@/stato/progetto";
import { usaPercorso, usaVersioneDati } from "@/ponte/hooks";
import { invocaComando } from "@/ponte/comandi";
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

/**
 * The status bar. Plan sync and saving state have nothing that feeds them yet, so they are left out rather than
 * shown as constants that would claim "synced" or "Saved" without knowing; coverage shows the dash until fed.
 */
export function BarraStato() {
  const percorso = usaPercorso();
  const versione = usaVersioneDati();
  const anomalie = storeProgetto((s) => s.anomalyCount);
  const imposta = storeProgetto((s) => s.setAnomalyCount);
  const copertura = storeProgetto((s) => s.coveragePct);

  useEffect(() => {
    if (!percorso) return;
    return avviaPollAnomalie(percorso, imposta);
  }, [percorso, versione, imposta]);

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
    </footer>
  );
}
