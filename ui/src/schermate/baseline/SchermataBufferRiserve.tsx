import { useState, type FormEvent, type ReactNode } from "react";
import { numeroDaTesto } from "@/formati/numeroDigitato";
import { useShallow } from "zustand/react/shallow";
import { Check, Plus, Save } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { MessaggioSchermata, Riquadro, Sezione } from "@/componenti/Sezione";
import { unisciClassi } from "@/componenti/classi";
import { allineatoAiCampi } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { formatoEuroIntero, formatoNumero2, TRATTINO } from "@/formati/numeri";
import { eseguiAzione, invocaComando, mostraErrore } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { lavoroCompletatoPct } from "@/schermate/analisi/figureData";
import { usaFigureData } from "@/schermate/analisi/caricoFigure";
import { CLASSI_LUCE } from "@/schermate/analisi/ValoreConLuce";
import { ElencoAvvisi, GrigliaRiquadri, Tabella, Td, Th } from "@/schermate/analisi/Tabella";
import { figureRiserve, leggiPercentualeIntera, RUOLO_COORDINATORE } from "./calcoli";
import { FormConsumo } from "./FormConsumo";
import type { DatiRiserve, RigaConsumo } from "./tipi";

const COLONNE_CONSUMO = "md:grid-cols-[10rem_11rem_1fr_auto]";

function Parametro({ etichetta, children }: { etichetta: string; children: ReactNode }) {
  return (
    <span className="whitespace-nowrap">
      {etichetta}
      <strong className="tabular-num">{children}</strong>
    </span>
  );
}

function FormParametri({ dati, percorso, ricarica }: { dati: DatiRiserve; percorso: string; ricarica: () => Promise<void> }) {
  const [contingenza, setContingenza] = useState("");
  const [gestione, setGestione] = useState("");
  const [buffer, setBuffer] = useState("");
  const salva = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // The fields' own limits first: whole percentages from 0 to 100, the buffer in half days from 0.
    if (!moduloAccettabile(e.currentTarget, "Parameters not saved")) return;
    const c = leggiPercentualeIntera(contingenza, dati.contingencyPct);
    const g = leggiPercentualeIntera(gestione, dati.mgmtReservePct);
    if (!c.valido || !g.valido) {
      mostraErrore("Invalid percentage", "use an integer between 0 and 100");
      return;
    }
    const fatto = await eseguiAzione(
      "Parameters not saved",
      () =>
        invocaComando(percorso, "aggiorna_parametri", {
          contingencyPct: c.valore,
          mgmtReservePct: g.valore,
          timeBufferDays: numeroDaTesto(buffer, dati.timeBufferDays, "Time buffer (days)"),
        }),
      "Parameters saved",
    );
    if (!fatto) return;
    setContingenza("");
    setGestione("");
    setBuffer("");
    await ricarica();
  };
  return (
    <form noValidate onSubmit={(e) => void salva(e)} className="mt-3 grid grid-cols-1 items-start gap-3 md:grid-cols-[12rem_12rem_12rem_auto]">
      <CampoTesto etichetta="Contingency %" numerico type="number" min={0} max={100} step={1} placeholder={String(dati.contingencyPct)} value={contingenza} onChange={setContingenza} />
      <CampoTesto etichetta="Management reserve %" numerico type="number" min={0} max={100} step={1} placeholder={String(dati.mgmtReservePct)} value={gestione} onChange={setGestione} />
      <CampoTesto etichetta="Time buffer (days)" numerico type="number" min={0} step={0.5} placeholder={String(dati.timeBufferDays)} value={buffer} onChange={setBuffer} />
      <Button type="submit" className={allineatoAiCampi}>
        <Save />
        Save parameters
      </Button>
    </form>
  );
}

function FormRischio({ percorso, ricarica }: { percorso: string; ricarica: () => Promise<void> }) {
  const [descrizione, setDescrizione] = useState("");
  const [probabilita, setProbabilita] = useState("");
  const [impatto, setImpatto] = useState("");
  const [contingenza, setContingenza] = useState("");
  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // The three figures declare no step of their own, so they take whole numbers, as a number input's default step of 1.
    if (!moduloAccettabile(e.currentTarget, "Risk not created")) return;
    const p = leggiPercentualeIntera(probabilita, null);
    if (!p.valido) {
      mostraErrore("Invalid probability", "use an integer between 0 and 100");
      return;
    }
    const fatto = await eseguiAzione(
      "Risk not created",
      () =>
        invocaComando(percorso, "crea_rischio", {
          descrizione,
          probabilitaPct: p.valore,
          impatto: numeroDaTesto(impatto, null, "Impact (€)"),
          contingenza: numeroDaTesto(contingenza, null, "Allocated contingency (€)"),
        }),
      "Risk recorded",
    );
    if (!fatto) return;
    setDescrizione("");
    setProbabilita("");
    setImpatto("");
    setContingenza("");
    await ricarica();
  };
  return (
    <form noValidate onSubmit={(e) => void invia(e)} className="mt-3 grid grid-cols-1 items-start gap-3 md:grid-cols-6">
      <div className="md:col-span-2">
        <CampoTesto etichetta="Description" required type="text" value={descrizione} onChange={setDescrizione} />
      </div>
      <CampoTesto etichetta="Probability %" numerico type="number" min={0} max={100} step={1} value={probabilita} onChange={setProbabilita} />
      <CampoTesto etichetta="Impact (€)" numerico type="number" min={0} step={1} value={impatto} onChange={setImpatto} />
      <CampoTesto etichetta="Allocated contingency (€)" numerico type="number" min={0} step={1} value={contingenza} onChange={setContingenza} />
      <Button type="submit" className={allineatoAiCampi}>
        <Plus />
        Record risk
      </Button>
    </form>
  );
}

function TabellaConsumi({ consumi, giorni, approvazione }: { consumi: RigaConsumo[]; giorni?: boolean; approvazione?: (c: RigaConsumo) => ReactNode }) {
  if (consumi.length === 0) return <p className="text-sm text-muted-foreground">No consumption recorded.</p>;
  return (
    <Tabella>
      <thead>
        <tr>
          <Th>Date</Th>
          <Th destra>{giorni ? "Days" : "Amount"}</Th>
          <Th>Note</Th>
          {approvazione && <Th>Approval</Th>}
        </tr>
      </thead>
      <tbody>
        {consumi.map((c) => (
          <tr key={c.id}>
            <Td>{c.data}</Td>
            <Td destra>{giorni ? formatoNumero2(c.importo) : formatoEuroIntero(c.importo)}</Td>
            <Td>{c.nota ?? TRATTINO}</Td>
            {approvazione && <Td>{approvazione(c)}</Td>}
          </tr>
        ))}
      </tbody>
    </Tabella>
  );
}

/** The reserve parameters, the risks with the contingency, the management reserve with its approvals, the buffer. */
export function SchermataBufferRiserve() {
  const percorso = usaPercorso();
  const { attoreId, userRuoli } = storeProgetto(useShallow((s) => ({ attoreId: s.attoreId, userRuoli: s.userRuoli })));
  const [dati, ricarica] = usaComando<DatiRiserve>("riserve_dati", percorso);
  // The work completed at the context bar's status date: the figures of that date, not the whole series.
  const figure = usaFigureData(percorso, null);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see buffers and reserves." />;
  if (!dati || !figure) return <MessaggioSchermata messaggio="Loading…" />;

  const completato = lavoroCompletatoPct(figure);
  const coordinatore = userRuoli.includes(RUOLO_COORDINATORE);
  const {
    contingency,
    gestione,
    bufferConsumato: consumatiBuffer,
    bufferResiduo: residuiBuffer,
    salute,
  } = figureRiserve(dati, completato);
  const usiGestione = dati.consumi.filter((c) => c.tipo === "management_reserve");
  const usiBuffer = dati.consumi.filter((c) => c.tipo === "buffer_tempo");

  const approva = async (id: number) => {
    if (!userRuoli.includes(RUOLO_COORDINATORE)) {
      mostraErrore("Approving requires the plan coordinator role");
      return;
    }
    const fatto = await eseguiAzione(
      "Approval failed",
      () => invocaComando(percorso, "approva_consumo_riserva", { attoreId, id }),
      "Consumption approved",
    );
    if (fatto) await ricarica();
  };
  const registra = (tipo: string) => async (importo: number, data: string, nota: string | null) => {
    const fatto = await eseguiAzione(
      "Consumption not recorded",
      () => invocaComando(percorso, "registra_consumo", { tipo, importo, data, nota }),
      "Consumption recorded",
    );
    if (fatto) await ricarica();
    return fatto;
  };

  return (
    <div className="min-h-full bg-card" data-schermata="buffer-riserve">
      <Sezione titolo="Parameters">
        <div className="flex flex-wrap gap-x-6 gap-y-1 text-sm">
          <Parametro etichetta="Contingency: ">{dati.contingencyPct} %</Parametro>
          <Parametro etichetta="Management reserve: ">{dati.mgmtReservePct} %</Parametro>
          <Parametro etichetta="Time buffer: ">{dati.timeBufferDays} days</Parametro>
          <Parametro etichetta="BAC: ">{formatoEuroIntero(dati.bacTotale)}</Parametro>
          <Parametro etichetta="Project completed: ">{formatoNumero2(completato)}%</Parametro>
        </div>
        <FormParametri dati={dati} percorso={percorso} ricarica={ricarica} />
      </Sezione>

      <Sezione titolo="Contingency">
        <div className="flex flex-col gap-3">
          <GrigliaRiquadri>
            <Riquadro etichetta="Allocated" valore={formatoEuroIntero(contingency.allocatedTotal)} />
            <Riquadro etichetta="Used" valore={formatoEuroIntero(contingency.used)} nota="risks and ledger" />
            <Riquadro etichetta="Residual" valore={formatoEuroIntero(contingency.residual)} />
          </GrigliaRiquadri>
          <ElencoAvvisi voci={contingency.warnings.map((w) => w.message)} />
          {dati.rischi.length === 0 ? (
            <p className="text-sm text-muted-foreground">No risk recorded.</p>
          ) : (
            <Tabella>
              <thead>
                <tr>
                  <Th>Description</Th>
                  <Th destra>Probability</Th>
                  <Th destra>Impact</Th>
                  <Th destra>Allocated</Th>
                  <Th destra>Used</Th>
                  <Th destra>Residual</Th>
                  <Th>Status</Th>
                </tr>
              </thead>
              <tbody>
                {dati.rischi.map((r) => (
                  <tr key={r.id}>
                    <Td>{r.descrizione}</Td>
                    <Td destra>{r.probabilitaPct ?? TRATTINO} %</Td>
                    <Td destra>{formatoEuroIntero(r.impatto)}</Td>
                    <Td destra>{formatoEuroIntero(r.contingenza)}</Td>
                    <Td destra>{formatoEuroIntero(r.utilizzato)}</Td>
                    <Td destra>{r.contingenza === null ? TRATTINO : formatoEuroIntero(r.contingenza - (r.utilizzato ?? 0))}</Td>
                    <Td>{r.stato}</Td>
                  </tr>
                ))}
              </tbody>
            </Tabella>
          )}
          <FormRischio percorso={percorso} ricarica={ricarica} />
          <p className="text-xs text-muted-foreground">
            Risk usage (and its date) is recorded directly on the risk — ask for a dedicated field if you need to edit it after
            creation; for now contingency consumption below covers the budget-level ledger.
          </p>
        </div>
      </Sezione>

      <Sezione titolo="Management reserve">
        <div className="flex flex-col gap-3">
          <GrigliaRiquadri>
            <Riquadro etichetta="Consumed" valore={formatoEuroIntero(gestione.consumed)} />
            <Riquadro etichetta="Residual" valore={formatoEuroIntero(gestione.residual)} />
          </GrigliaRiquadri>
          <ElencoAvvisi voci={gestione.warnings.map((w) => w.message)} />
          <TabellaConsumi
            consumi={usiGestione}
            approvazione={(c) =>
              c.approvato ? (
                "approved"
              ) : (
                <Button type="button" size="sm" variant="outline" disabled={!coordinatore} onClick={() => void approva(c.id)}>
                  <Check />
                  Approve
                </Button>
              )
            }
          />
          <FormConsumo etichettaImporto="Amount (€)" passo={0.01} registra={registra("management_reserve")} colonne={COLONNE_CONSUMO} />
        </div>
      </Sezione>

      <Sezione titolo="Time buffer">
        <div className="flex flex-col gap-3">
          <GrigliaRiquadri>
            <Riquadro etichetta="Consumed (days)" valore={formatoNumero2(consumatiBuffer)} />
            <Riquadro etichetta="Residual (days)" valore={formatoNumero2(residuiBuffer)} />
            <Riquadro
              etichetta="Health index"
              valore={<span className={unisciClassi(CLASSI_LUCE[salute.light])}>{salute.ratio === null ? TRATTINO : formatoNumero2(salute.ratio)}</span>}
              nota="consumed ÷ completed"
            />
          </GrigliaRiquadri>
          <ElencoAvvisi voci={salute.warnings.map((w) => w.message)} />
          <TabellaConsumi consumi={usiBuffer} giorni />
          <FormConsumo etichettaImporto="Days" passo={0.5} registra={registra("buffer_tempo")} colonne={COLONNE_CONSUMO} />
        </div>
      </Sezione>
    </div>
  );
}
