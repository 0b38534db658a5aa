import { useState } from "react";
import { CampoEtichettato, MessaggioSchermata, Riquadro, Sezione } from "@/componenti/Sezione";
import { ETICHETTE_RISERVA, TIPI_RISERVA, etichettaRiserva } from "@/componenti/ruoli";
import { stileCampo } from "@/componenti/stili";
import { formatoEuro, formatoNumero2, TRATTINO } from "@/formati/numeri";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { GrigliaRiquadri, Tabella, Td, Th } from "@/schermate/analisi/Tabella";
import { FormConsumo } from "./FormConsumo";
import type { DatiGovernance, RigaConsumoGovernance } from "./tipi";

/** A use's amount: euros for the two money reserves, days for the time buffer, which is never money. */
export function importoConsumo(c: Pick<RigaConsumoGovernance, "tipo" | "importo">): string {
  return c.tipo === "buffer_tempo" ? `${formatoNumero2(c.importo)} days` : formatoEuro(c.importo);
}

function FormConsumoRiserva({ percorso, ricarica }: { percorso: string; ricarica: () => Promise<void> }) {
  const [tipo, setTipo] = useState<string>(TIPI_RISERVA[0]);
  const giorni = tipo === "buffer_tempo";
  const registra = (importo: number, data: string, nota: string | null) =>
    eseguiAzione(
      "Consumption not recorded",
      () => invocaComando(percorso, "registra_consumo", { tipo, importo, data, nota }),
      "Consumption recorded",
    );
  const scelta = (
    <CampoEtichettato etichetta="Reserve">
      <select value={tipo} onChange={(e) => setTipo(e.target.value)} className={stileCampo}>
        {TIPI_RISERVA.map((t) => (
          <option key={t} value={t}>
            {ETICHETTE_RISERVA[t]}
          </option>
        ))}
      </select>
    </CampoEtichettato>
  );
  return (
    <FormConsumo
      etichettaImporto={giorni ? "Days" : "Amount (€)"}
      passo={giorni ? 0.5 : 0.01}
      registra={registra}
      dopo={ricarica}
      prima={scelta}
      colonne="md:grid-cols-[12rem_10rem_11rem_1fr_auto]"
    />
  );
}

/** The WBS budget with the two money reserves drawn from it, and the single ledger of every reserve use. */
export function SchermataGovernanceCosti() {
  const percorso = usaPercorso();
  const [g, ricarica] = usaComando<DatiGovernance>("governance", percorso);
  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project for cost governance." />;
  if (!g) return <MessaggioSchermata messaggio="Loading…" />;

  const contingency = (g.budgetTotale * g.contingencyPct) / 100;
  const gestione = (g.budgetTotale * g.riservaGestionePct) / 100;
  return (
    <div className="min-h-full bg-card" data-schermata="governance-costi">
      <Sezione titolo="Budget and reserves">
        <GrigliaRiquadri>
          <Riquadro etichetta="WBS budget" valore={formatoEuro(g.budgetTotale)} nota={`${g.wbsConBudget} nodes with budget`} />
          <Riquadro etichetta="Contingency" valore={formatoEuro(contingency)} nota={`${g.contingencyPct}% of budget`} />
          <Riquadro
            etichetta="Allocated contingency"
            valore={formatoEuro(g.contingencyStanziata)}
            nota={`used ${formatoEuro(g.contingencyUsata)}`}
          />
          <Riquadro
            etichetta="Management reserve"
            valore={formatoEuro(gestione)}
            nota={`${g.riservaGestionePct}% — used ${formatoEuro(g.riservaGestioneUsata)}`}
          />
        </GrigliaRiquadri>
        {g.wbsConBudget === 0 && (
          <p className="mt-3 text-sm text-semaforo-giallo">No budget assigned to the WBS: assign it in the WBS screen to get the BAC.</p>
        )}
      </Sezione>
      <Sezione titolo="Reserve consumption">
        {g.consumi.length === 0 ? (
          <p className="text-sm text-muted-foreground">No consumption recorded.</p>
        ) : (
          <Tabella>
            <thead>
              <tr>
                <Th>Date</Th>
                <Th>Reserve</Th>
                <Th destra>Amount</Th>
                <Th>Note</Th>
              </tr>
            </thead>
            <tbody>
              {g.consumi.map((c) => (
                <tr key={c.id}>
                  <Td>{c.data}</Td>
                  <Td>{etichettaRiserva(c.tipo)}</Td>
                  <Td destra>{importoConsumo(c)}</Td>
                  <Td>{c.nota ?? TRATTINO}</Td>
                </tr>
              ))}
            </tbody>
          </Tabella>
        )}
        <FormConsumoRiserva percorso={percorso} ricarica={ricarica} />
      </Sezione>
    </div>
  );
}
