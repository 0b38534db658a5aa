import { useEffect } from "react";
import { Save, TriangleAlert } from "lucide-react";
import { storeProgetto } from "@/stato/progetto";
import { usaPercorso, usaVersioneDati } from "@/ponte/hooks";
import { dopoOgniComando, invocaComando } from "@/ponte/comandi";
import { testoModifiche } from "@/schermate/versioni/confronto";
import { storeLayout } from "@/stato/layout";
import { formatoPercento } from "@/formati/numeri";
import { storeVersioneDati } from "@/stato/versioneDati";
import { verificaQualita } from "@/schermate/analisi/verificaQualita";
import type { EsitoRicalcolo } from "@/schermate/analisi/verificaQualita";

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

export const ATTESA_VERIFICA_MS = 600;

// The checks of one window run one after the other: a run that began on older data never reconciles after a newer one.
let catenaVerifiche: Promise<void> = Promise.resolve();

/**
 * Runs the data-quality checks of the newest status date shortly after the data changed (a burst of changes gives
 * one run) and reconciles their findings with the register; the whole project's coverage comes with them. The stop
 * drops a run that has not reconciled yet: a newer change starts its own. Failures are silent, as for the count.
 */
export function avviaVerificaQualita(
  percorso: string,
  impostaCopertura: (pct: number) => void,
  aggiorna: (percorso: string, valida: () => boolean) => Promise<{ copertura: number } | null> = verificaERiconcilia,
  attesa = ATTESA_VERIFICA_MS,
): () => void {
  let fermo = false;
  const timer = setTimeout(() => {
    catenaVerifiche = catenaVerifiche.then(async () => {
      if (fermo) return;
      try {
        const esito = await aggiorna(percorso, () => !fermo);
        if (esito !== null && !fermo) impostaCopertura(esito.copertura * 100);
      } catch {
        // The next change, or the next opening, tries again.
      }
    });
  }, attesa);
  return () => {
    fermo = true;
    clearTimeout(timer);
  };
}

async function verificaERiconcilia(percorso: string, valida: () => boolean): Promise<{ copertura: number } | null> {
  const esito = await verificaQualita(percorso);
  if (!valida()) return null;
  const r = await invocaComando<EsitoRicalcolo>(percorso, "ricalcola_problemi", {
    snapshotId: esito.snapshotId,
    source: "motore",
    problemi: esito.problemi,
  });
  if (r.nuove + r.riaperte + r.risolte > 0) storeVersioneDati.getState().segnaProblemi();
  return esito;
}

/**
 * The status bar. Each figure has one source: the coverage and the anomalies come from the same checks the Data
 * quality screen runs (the anomalies are the register's open issues, which the checks bring up to date after every
 * change), the unsaved changes from the change tracking. Without an open project it shows none of them.
 */
export function BarraStato() {
  const percorso = usaPercorso();
  const versione = usaVersioneDati();
  const modifiche = storeVersioneDati((s) => s.modifiche);
  const problemi = storeVersioneDati((s) => s.problemi);
  const attoreId = storeProgetto((s) => s.attoreId);
  const anomalie = storeProgetto((s) => s.anomalyCount);
  const imposta = storeProgetto((s) => s.setAnomalyCount);
  const copertura = storeProgetto((s) => s.coveragePct);
  const impostaCopertura = storeProgetto((s) => s.setCoveragePct);
  const nonSalvate = storeProgetto((s) => s.modificheNonSalvate);
  const impostaModifiche = storeProgetto((s) => s.setModificheNonSalvate);

  useEffect(() => {
    if (!percorso) return;
    return avviaPollAnomalie(percorso, imposta);
  }, [percorso, versione, modifiche, problemi, imposta]);

  useEffect(() => {
    if (!percorso) return;
    return avviaConteggioModifiche(percorso, impostaModifiche);
  }, [percorso, versione, impostaModifiche]);

  // Only once someone has signed in: the login page of a project shows no figures of it.
  useEffect(() => {
    if (!percorso || attoreId === null) return;
    return avviaVerificaQualita(percorso, impostaCopertura);
  }, [percorso, attoreId, versione, modifiche, impostaCopertura]);

  if (!percorso) {
    return (
      <footer className="flex h-6 shrink-0 items-center gap-4 border-t bg-zona-stato px-3 text-xs text-zona-stato-foreground">
        <span className="text-muted-foreground">No project open</span>
      </footer>
    );
  }

  const daSalvare = nonSalvate !== null && nonSalvate > 0;

  return (
    <footer className="flex h-6 shrink-0 items-center gap-4 border-t bg-zona-stato px-3 text-xs text-zona-stato-foreground">
      <span data-copertura={copertura === null ? "" : copertura.toFixed(4)}>
        Coverage <b className="font-bold tabular-num">{copertura === null ? "—" : formatoPercento(copertura, 0)}</b> BAC
      </span>
      <button
        type="button"
        onClick={() => storeLayout.getState().openScreen("qualita-dati", "Data quality")}
        className="inline-flex items-center gap-1 rounded-sm px-1 outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
        data-anomalie={anomalie}
      >
        <TriangleAlert className={anomalie > 0 ? "size-3.5 text-semaforo-giallo" : "size-3.5"} aria-hidden="true" />
        <span className="tabular-num">{anomalie}</span> anomalies
      </button>
      <button
        type="button"
        onClick={() => storeLayout.getState().openScreen("cronologia-versioni", "Version history")}
        className="ml-auto inline-flex items-center gap-1 rounded-sm px-1 outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
        data-stato-salvataggio={daSalvare ? nonSalvate : 0}
      >
        <Save className={daSalvare ? "size-3.5 text-semaforo-giallo" : "size-3.5"} aria-hidden="true" />
        <span className="tabular-num">{testoModifiche(nonSalvate)}</span>
      </button>
    </footer>
  );
}
