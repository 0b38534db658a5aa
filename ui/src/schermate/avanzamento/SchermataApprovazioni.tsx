import { useState } from "react";
import { Check, X } from "lucide-react";
import { Button, MessaggioSchermata, stileCampo, unisciClassi } from "@/componenti";
import { formatoData, formatoDataOra, formatoNumero } from "@/formati";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { COLONNA_FISSA_1, COLONNA_FISSA_2, INTESTAZIONE_FISSA, Tabella, Td, Th } from "@/schermate/analisi/Tabella";
import type { VoceInAttesa } from "./avanzamento";

// Headers may take two lines, so a column is as wide as its figures.
const INTESTAZIONE = "whitespace-normal";

/** The queue of pending proposals, oldest first: each approved at once or rejected with a reason. */
export function SchermataApprovazioni() {
  const percorso = usaPercorso();
  const [coda, ricarica] = usaComando<VoceInAttesa[]>("approvazioni_elenco", percorso);
  const [motivi, setMotivi] = useState<Record<number, string>>({});

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see approvals." />;
  if (coda === null) return <MessaggioSchermata messaggio="Loading…" />;
  if (coda.length === 0) return <MessaggioSchermata messaggio="No proposal waiting for approval." />;

  const approva = async (v: VoceInAttesa) => {
    const ok = await eseguiAzione(
      "Approval failed",
      () => invocaComando(percorso, "approva_voce", { voceId: v.id }),
      `Progress update for ${v.uid} approved`,
    );
    if (ok) await ricarica();
  };

  const respingi = async (v: VoceInAttesa) => {
    // An empty reason goes to the core, whose refusal says what is missing.
    const ok = await eseguiAzione(
      "Rejection failed",
      () => invocaComando(percorso, "respingi_voce", { voceId: v.id, nota: motivi[v.id] ?? "" }),
      `Proposal for ${v.uid} rejected`,
    );
    if (ok) await ricarica();
  };

  return (
    <div className="h-full min-h-0 bg-card p-3" data-schermata="approvazioni">
      <Tabella className="max-h-full">
        <thead>
          <tr>
            <Th className={unisciClassi(COLONNA_FISSA_1, INTESTAZIONE_FISSA)}>UID</Th>
            <Th className={unisciClassi(COLONNA_FISSA_2, INTESTAZIONE_FISSA)}>Task</Th>
            <Th className={INTESTAZIONE}>Status date</Th>
            <Th destra className={INTESTAZIONE}>
              Proposed %
            </Th>
            <Th className={INTESTAZIONE}>Actual start</Th>
            <Th className={INTESTAZIONE}>Actual finish</Th>
            <Th destra className={INTESTAZIONE}>
              AC (€)
            </Th>
            <Th className={INTESTAZIONE}>Submitted on</Th>
            <Th>Decision</Th>
          </tr>
        </thead>
        <tbody>
          {coda.map((v) => (
            <tr key={v.id} data-voce={v.id}>
              <Td className={unisciClassi(COLONNA_FISSA_1, "z-[1] font-mono text-xs")}>{v.uid}</Td>
              <Td className={unisciClassi(COLONNA_FISSA_2, "z-[1] min-w-40")}>{v.nome}</Td>
              <Td className="whitespace-nowrap">{formatoData(v.statusDate)}</Td>
              <Td destra>{Math.round(v.pct)} %</Td>
              <Td className="whitespace-nowrap">{formatoData(v.inizioEffettivo)}</Td>
              <Td className="whitespace-nowrap">{formatoData(v.fineEffettiva)}</Td>
              <Td destra>{formatoNumero(v.ac, 2)}</Td>
              <Td className="text-xs text-muted-foreground">{formatoDataOra(v.inviatoIl)}</Td>
              {/* The decision is one more column, never laid over the figures: where the window is narrow the table
                  scrolls to it. Its two buttons share a line, the reason for a rejection goes beneath them (it comes
                  between them in reading order), so the whole queue fits a window 1280 pixels wide. */}
              <Td className="whitespace-nowrap">
                <div className="grid w-max grid-cols-2 gap-1.5">
                  <Button type="button" size="sm" className="col-start-1 row-start-1" onClick={() => void approva(v)}>
                    <Check aria-hidden="true" />
                    Approve
                  </Button>
                  <input
                    type="text"
                    placeholder="Reason for rejection"
                    aria-label={`Reason for rejecting the proposal for ${v.uid}`}
                    value={motivi[v.id] ?? ""}
                    onChange={(e) => setMotivi((m) => ({ ...m, [v.id]: e.target.value }))}
                    className={unisciClassi(stileCampo, "col-span-2 col-start-1 row-start-2 h-7 w-0 min-w-full text-xs")}
                  />
                  <Button type="button" size="sm" variant="outline" className="col-start-2 row-start-1" onClick={() => void respingi(v)}>
                    <X aria-hidden="true" />
                    Reject
                  </Button>
                </div>
              </Td>
            </tr>
          ))}
        </tbody>
      </Tabella>
    </div>
  );
}
