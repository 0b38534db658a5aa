import { Fragment, useState } from "react";
import { ChevronDown, ChevronRight, Save } from "lucide-react";
import { Button, MessaggioSchermata, Sezione, unisciClassi } from "@/componenti";
import { formatoDataOra } from "@/formati/numeri";
import { invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { usaComando, usaComandoConArgomenti, usaPercorso } from "@/ponte/hooks";
import { Tabella, Td, Th } from "@/schermate/analisi/Tabella";
import {
  LIMITE_CRONOLOGIA,
  confrontaCampi,
  etichettaSalva,
  titoloSalvataggio,
  type EsitoVersione,
  type VoceCronologia,
} from "./confronto";

const ARGOMENTI_CRONOLOGIA = { limite: LIMITE_CRONOLOGIA };

const SPIEGAZIONE =
  "Changes save to disk immediately as you work, but a commit only appears here when you save a version — this is " +
  "also the unit that gets pushed during sync. Once multi-user sync exists, this will show commits from other " +
  "workstations too, with a shared revision number from the hub.";

/** The field-by-field comparison of a commit's row before and after. */
export function ConfrontoCampi({ prima, dopo }: { prima: string | null; dopo: string | null }) {
  const righe = confrontaCampi(prima, dopo);
  if (righe.length === 0) {
    return <p className="text-xs text-muted-foreground">No field detail recorded for this commit.</p>;
  }
  return (
    <div className="grid max-w-4xl grid-cols-[max-content_minmax(0,1fr)_max-content_minmax(0,1fr)] items-baseline gap-x-3 gap-y-1 py-1 text-xs">
      {righe.map((r) => (
        <Fragment key={r.campo}>
          <span className="font-medium text-muted-foreground" data-campo={r.campo}>
            {r.campo}
          </span>
          <span
            className={unisciClassi("break-all", r.invariato ? "text-muted-foreground" : "line-through decoration-destructive/70")}
            data-lato="prima"
          >
            {r.prima}
          </span>
          <span className="text-muted-foreground" aria-hidden="true">
            →
          </span>
          <span className={unisciClassi("break-all", r.invariato ? "text-muted-foreground" : "font-medium")} data-lato="dopo">
            {r.dopo}
          </span>
        </Fragment>
      ))}
    </div>
  );
}

/** This copy's commits, newest first, each opening into its comparison, and the button that saves a version. */
export function SchermataCronologiaVersioni() {
  const percorso = usaPercorso();
  const [storia, ricaricaStoria] = usaComandoConArgomenti<VoceCronologia[]>(
    "cronologia_locale",
    percorso,
    ARGOMENTI_CRONOLOGIA,
  );
  const [pendenti, ricaricaPendenti] = usaComando<number>("modifiche_non_salvate", percorso);
  const [salvando, setSalvando] = useState(false);
  const [aperte, setAperte] = useState<ReadonlySet<number>>(new Set());

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see its version history." />;
  if (storia === null) return <MessaggioSchermata messaggio="Loading…" />;

  const salva = async () => {
    setSalvando(true);
    try {
      const esito = await invocaComando<EsitoVersione>(percorso, "salva_versione");
      notifica(titoloSalvataggio(esito));
    } catch (e) {
      mostraErrore("Save version failed", e);
    }
    setSalvando(false);
    await Promise.all([ricaricaStoria(), ricaricaPendenti()]);
  };

  const commuta = (id: number) =>
    setAperte((s) => {
      const nuovo = new Set(s);
      if (!nuovo.delete(id)) nuovo.add(id);
      return nuovo;
    });

  return (
    <div className="h-full min-h-0 overflow-auto bg-card" data-schermata="cronologia-versioni">
      <Sezione
        titolo="Version history (this workstation)"
        azioni={
          <Button
            type="button"
            size="sm"
            disabled={salvando || pendenti === null || pendenti === 0}
            onClick={() => void salva()}
            data-azione="salva-versione"
          >
            <Save aria-hidden="true" />
            {etichettaSalva(pendenti)}
          </Button>
        }
      >
        <p className="mb-3 max-w-4xl text-xs text-muted-foreground">{SPIEGAZIONE}</p>
        {storia.length === 0 ? (
          <p className="text-sm text-muted-foreground">No commit recorded yet.</p>
        ) : (
          <>
            <Tabella>
              <thead>
                <tr>
                  <Th className="w-8">
                    <span className="sr-only">Details</span>
                  </Th>
                  <Th>When</Th>
                  <Th>Who</Th>
                  <Th>What</Th>
                  <Th>Action</Th>
                </tr>
              </thead>
              <tbody>
                {storia.map((v) => {
                  const aperta = aperte.has(v.id);
                  return (
                    <Fragment key={v.id}>
                      <tr
                        className="cursor-pointer hover:bg-muted/60"
                        onClick={() => commuta(v.id)}
                        aria-expanded={aperta}
                        data-commit={v.localSeq}
                      >
                        <Td className="text-muted-foreground">
                          {aperta ? <ChevronDown className="size-4" aria-hidden="true" /> : <ChevronRight className="size-4" aria-hidden="true" />}
                        </Td>
                        <Td className="whitespace-nowrap tabular-num">{formatoDataOra(v.ts)}</Td>
                        <Td>{v.utente}</Td>
                        <Td>
                          {v.entity} <span className="text-muted-foreground">#{v.entityId}</span>
                        </Td>
                        <Td>{v.action}</Td>
                      </tr>
                      {aperta && (
                        <tr data-dettaglio={v.localSeq}>
                          <Td />
                          <Td colSpan={4} className="bg-muted/30">
                            <ConfrontoCampi prima={v.prima} dopo={v.dopo} />
                          </Td>
                        </tr>
                      )}
                    </Fragment>
                  );
                })}
              </tbody>
            </Tabella>
            {storia.length >= LIMITE_CRONOLOGIA && (
              <p className="mt-2 text-xs text-muted-foreground">Showing the 500 most recent commits only.</p>
            )}
          </>
        )}
      </Sezione>
    </div>
  );
}
