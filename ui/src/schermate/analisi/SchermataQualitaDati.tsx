import { useEffect, useMemo, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { Check, Download, RefreshCw, RotateCcw } from "lucide-react";
import type { DatiRiserve, PeriodoFlusso } from "@orvana/engine";
import { Button, MessaggioSchermata, Riquadro, esportaCsv, stileCampo, unisciClassi } from "@/componenti";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { usaFigureData } from "./caricoFigure";
import { anomalieDelleFigure } from "./verificaQualita";
import { storeVersioneDati } from "@/stato/versioneDati";
import { storeLayout } from "@/stato/layout";
import { storeProgetto } from "@/stato/progetto";
import {
  CATEGORIE_QUALITA,
  FILTRI_INIZIALI,
  INTESTAZIONI_CSV,
  contaAperti,
  etichettaGravita,
  etichettaStato,
  filtraProblemi,
  righeCsv,
  snapshotBersaglio,
  type FiloneQualita,
  type AnomaliaTask,
  type FiltriQualita,
  type ProblemaQualita,
  type RisorsaQualita,
} from "./qualita";
import { COLONNA_AZIONI_FISSA, GrigliaRiquadri, INTESTAZIONE_FISSA, Tabella, Td, Th } from "./Tabella";
import type { SnapshotInfo } from "./vistaMonitoraggio";

const COLORE_GRAVITA: Record<string, string> = {
  critico: "text-semaforo-rosso font-medium",
  avviso: "text-semaforo-giallo font-medium",
};

function Collegamento({ problema }: { problema: ProblemaQualita }) {
  const apri = (id: string, titolo: string) => storeLayout.getState().openScreen(id, titolo);
  const stile = "rounded-sm font-mono text-xs text-zona-accento underline-offset-2 outline-none hover:underline focus-visible:ring-2 focus-visible:ring-ring";
  if (problema.taskUid) {
    return (
      <button type="button" className={stile} onClick={() => apri("task-risorse", "Tasks and resources")}>
        {problema.taskUid}
      </button>
    );
  }
  if (problema.wbsCodice) {
    return (
      <button type="button" className={stile} onClick={() => apri("wbs", "WBS")}>
        {problema.wbsCodice}
      </button>
    );
  }
  return <>—</>;
}

function Interruttore({ attivo, onClick, children }: { attivo: boolean; onClick: () => void; children: string }) {
  return (
    <Button type="button" size="sm" variant={attivo ? "outline" : "ghost"} aria-pressed={attivo} onClick={onClick}>
      {children}
    </Button>
  );
}

/** The register of data-quality issues, and the place where the engine's findings enter it. */
export function SchermataQualitaDati() {
  const percorso = usaPercorso();
  const sel = storeProgetto(
    useShallow((s) => ({ attoreId: s.attoreId, snapshotId: s.snapshotId, statusDate: s.statusDate, userName: s.userName })),
  );
  const [problemi, ricaricaProblemi] = usaComando<ProblemaQualita[]>("elenco_problemi", percorso);
  // The figures of the context bar's status date for the whole project: the checks need no more than that date.
  // Only the figures of the data as they are now: Recalculate never runs on what was shown before a refresh.
  const figure = usaFigureData(percorso, null, true, true);
  const [cruscotto] = usaComando<{ anomalie: AnomaliaTask[] }>("dashboard", percorso);
  const [risorse] = usaComando<RisorsaQualita[]>("risorse_elenco", percorso);
  const [periodi] = usaComando<PeriodoFlusso[]>("flusso_elenco", percorso);
  const [filoni] = usaComando<FiloneQualita[]>("elenco_filoni", percorso);
  const [riserve] = usaComando<DatiRiserve>("riserve_dati", percorso);
  const [snapshot] = usaComando<SnapshotInfo[]>("snapshot_elenco", percorso);
  const [filtri, setFiltri] = useState<FiltriQualita>(FILTRI_INIZIALI);
  const [motivi, setMotivi] = useState<Record<number, string>>({});
  const [inRicalcolo, setInRicalcolo] = useState(false);

  // The checks also run on their own after every change: the list follows the register whenever it has changed.
  const problemiCambiati = storeVersioneDati((s) => s.problemi);
  const primo = useRef(true);
  useEffect(() => {
    if (primo.current) {
      primo.current = false;
      return;
    }
    void ricaricaProblemi();
  }, [problemiCambiati, ricaricaProblemi]);
  const mostrati = useMemo(
    () => (problemi === null ? [] : filtraProblemi(problemi, filtri, sel.userName)),
    [problemi, filtri, sel.userName],
  );

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see data quality." />;
  // A recalculation on a partial picture would resolve issues merely because their list did not load.
  if (
    problemi === null ||
    figure === null ||
    cruscotto === null ||
    risorse === null ||
    periodi === null ||
    filoni === null ||
    riserve === null ||
    snapshot === null
  ) {
    return <MessaggioSchermata messaggio="Loading…" />;
  }
  const conti = contaAperti(problemi);

  const ricalcola = async () => {
    setInRicalcolo(true);
    try {
      const elenco = anomalieDelleFigure(figure, risorse, periodi, filoni, riserve, cruscotto.anomalie);
      const ok = await eseguiAzione(
        "Recalculation failed",
        () =>
          invocaComando(percorso, "ricalcola_problemi", {
            snapshotId: snapshotBersaglio(sel.snapshotId, snapshot),
            source: "motore",
            problemi: elenco,
          }),
        "Data quality recalculated",
      );
      // The list reloads with the register's counter, as does the status bar's count.
      if (ok) storeVersioneDati.getState().segnaProblemi();
    } finally {
      setInRicalcolo(false);
    }
  };

  const accetta = async (id: number) => {
    const motivo = (motivi[id] ?? "").trim();
    if (motivo === "") {
      mostraErrore("Specify a reason to accept this issue");
      return;
    }
    const ok = await eseguiAzione(
      "Accept failed",
      () => invocaComando(percorso, "accetta_problema", { attoreId: sel.attoreId, id, motivo }),
      "Issue accepted",
    );
    if (ok) {
      setMotivi((m) => ({ ...m, [id]: "" }));
      await ricaricaProblemi();
    }
  };

  const riapri = async (id: number) => {
    if (await eseguiAzione("Reopen failed", () => invocaComando(percorso, "riapri_problema", { id }), "Issue reopened")) {
      await ricaricaProblemi();
    }
  };

  const esporta = () =>
    esportaCsv("Export data quality issues", "qualita-dati.csv", INTESTAZIONI_CSV, righeCsv(mostrati));

  return (
    <div className="flex h-full min-h-0 flex-col bg-card" data-schermata="qualita-dati">
      <div className="space-y-3 border-b border-border-strong p-4">
        <GrigliaRiquadri>
          <Riquadro etichetta="Critical (open)" valore={conti.critico} />
          <Riquadro etichetta="Warnings (open)" valore={conti.avviso} />
          <Riquadro etichetta="Info (open)" valore={conti.info} />
        </GrigliaRiquadri>
        <div className="flex flex-wrap items-center gap-2">
          <Button type="button" size="sm" onClick={() => void ricalcola()} disabled={inRicalcolo}>
            <RefreshCw aria-hidden="true" className={inRicalcolo ? "animate-spin" : undefined} />
            {inRicalcolo ? "Recalculating…" : "Recalculate"}
          </Button>
          <Button type="button" size="sm" variant="outline" onClick={() => void esporta()}>
            <Download aria-hidden="true" />
            Export CSV
          </Button>
          <div className="mx-1 h-5 w-px bg-border" aria-hidden="true" />
          <Interruttore attivo={filtri.critici} onClick={() => setFiltri((f) => ({ ...f, critici: !f.critici }))}>
            Critical
          </Interruttore>
          <Interruttore attivo={filtri.aperti} onClick={() => setFiltri((f) => ({ ...f, aperti: !f.aperti }))}>
            Open
          </Interruttore>
          <Interruttore attivo={filtri.miei} onClick={() => setFiltri((f) => ({ ...f, miei: !f.miei }))}>
            Mine
          </Interruttore>
          <select
            aria-label="Category"
            value={filtri.categoria}
            onChange={(e) => setFiltri((f) => ({ ...f, categoria: e.target.value }))}
            className={unisciClassi(stileCampo, "h-7 w-44 text-xs")}
          >
            <option value="">All categories</option>
            {CATEGORIE_QUALITA.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </div>
      </div>
      <div className="min-h-0 flex-1 overflow-auto p-4">
        {mostrati.length === 0 ? (
          <MessaggioSchermata messaggio="No data quality issue matches these filters. Try Recalculate if the project just changed." />
        ) : (
          <Tabella className="max-h-full">
            <thead>
              <tr>
                {["Severity", "Rule", "Task/WBS", "Description", "Suggestion", "Status", "User"].map((h) => (
                  <Th key={h}>{h}</Th>
                ))}
                <Th className={unisciClassi(COLONNA_AZIONI_FISSA, INTESTAZIONE_FISSA)}>
                  <span className="sr-only">Actions</span>
                </Th>
              </tr>
            </thead>
            <tbody>
              {mostrati.map((p) => (
                <tr key={p.id} data-problema={p.code}>
                  <Td className={COLORE_GRAVITA[p.severity] ?? "text-muted-foreground"}>{etichettaGravita(p.severity)}</Td>
                  <Td className="font-mono text-xs">{p.code}</Td>
                  <Td>
                    <Collegamento problema={p} />
                  </Td>
                  <Td className="min-w-52">{p.message}</Td>
                  <Td className="min-w-44 text-muted-foreground">{p.suggestion ?? "—"}</Td>
                  <Td className="whitespace-nowrap">
                    {etichettaStato(p.state)}
                    {p.state === "accettata" && p.acceptedReason ? ` — ${p.acceptedReason}` : ""}
                  </Td>
                  <Td>{p.acceptedBy ?? "—"}</Td>
                  <Td className={unisciClassi(COLONNA_AZIONI_FISSA, "z-[1]")}>
                    {p.state === "aperta" ? (
                      <div className="flex items-center gap-1.5">
                        <input
                          type="text"
                          placeholder="Reason"
                          aria-label={`Reason to accept issue ${p.id}`}
                          value={motivi[p.id] ?? ""}
                          onChange={(e) => setMotivi((m) => ({ ...m, [p.id]: e.target.value }))}
                          className={unisciClassi(stileCampo, "h-7 w-28 text-xs")}
                        />
                        <Button type="button" size="sm" variant="outline" onClick={() => void accetta(p.id)}>
                          <Check aria-hidden="true" />
                          Accept
                        </Button>
                      </div>
                    ) : (
                      <Button type="button" size="sm" variant="ghost" onClick={() => void riapri(p.id)}>
                        <RotateCcw aria-hidden="true" />
                        Reopen
                      </Button>
                    )}
                  </Td>
                </tr>
              ))}
            </tbody>
          </Tabella>
        )}
      </div>
    </div>
  );
}
