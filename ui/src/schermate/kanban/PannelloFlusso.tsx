import { useMemo, useState, type FormEvent } from "react";
import { Trash2 } from "lucide-react";
import { controlloFlusso, littleWip, type PeriodoFlusso } from "@orvana/engine";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, Sezione } from "@/componenti/Sezione";
import { allineatoAiCampi, stileCampo, stileCellaTabella, stileIntestazioneTabella } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { CampoNumero } from "@/formati/CampoNumero";
import { CampoData, formatoNumero2 } from "@/formati";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { leggiCampoNumero } from "./logica";

const FIGURE = [
  { chiave: "throughput", etichetta: "Throughput (items)" },
  { chiave: "cycleTimeGiorni", etichetta: "Cycle time (days)" },
  { chiave: "wipOsservato", etichetta: "WIP observed" },
] as const;
type Figura = (typeof FIGURE)[number]["chiave"];
const VUOTE: Record<Figura, string> = { throughput: "", cycleTimeGiorni: "", wipOsservato: "" };

const testoFigura = (v: number | null) => (v === null ? "—" : String(v));

/** The Flow tab: recorded periods, their theoretical WIP by Little's law, and the engine's warning on cycle time. */
export function PannelloFlusso({
  percorso,
  periodi,
  ricarica,
}: {
  percorso: string;
  periodi: PeriodoFlusso[];
  ricarica: () => Promise<void>;
}) {
  const [inizio, setInizio] = useState("");
  const [fine, setFine] = useState("");
  const [figure, setFigure] = useState<Record<Figura, string>>(VUOTE);
  // A new generation remounts the date fields, which keep the typed text of their own.
  const [generazione, setGenerazione] = useState(0);
  const avviso = useMemo(() => controlloFlusso(periodi), [periodi]);

  const registra = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // Both dates, and each figure given from 0 in tenths: "2,55" is refused here, saying why, and nothing is sent.
    if (!moduloAccettabile(e.currentTarget, "Flow period not saved")) return;
    const valori: Partial<Record<Figura, number | null>> = {};
    for (const f of FIGURE) {
      const lettura = leggiCampoNumero(figure[f.chiave]);
      if (lettura.tipo === "non-numero") return;
      valori[f.chiave] = lettura.tipo === "vuoto" ? null : lettura.valore;
    }
    const ok = await eseguiAzione(
      "Flow period not saved",
      () => invocaComando(percorso, "crea_periodo_flusso", { inizioPeriodo: inizio, finePeriodo: fine, ...valori }),
      "Flow period saved",
    );
    if (ok) {
      setInizio("");
      setFine("");
      setFigure(VUOTE);
      setGenerazione((g) => g + 1);
      await ricarica();
    }
  };

  const rimuovi = async (id: number) => {
    const ok = await eseguiAzione("Flow period not removed", () => invocaComando(percorso, "elimina_periodo_flusso", { id }), "Flow period removed");
    if (ok) await ricarica();
  };

  return (
    <div className="flex flex-col">
      <div className="flex flex-col gap-3 p-4">
        {avviso !== null && (
          <div role="status" className="rounded-md border border-semaforo-giallo bg-semaforo-giallo/10 px-3 py-2 text-sm text-semaforo-giallo">
            {avviso.message}
          </div>
        )}
        {periodi.length === 0 ? (
          <p className="text-sm text-muted-foreground">No flow period yet: no import provides Kanban data, record periods below.</p>
        ) : (
          <table className="w-full max-w-4xl text-sm">
            <thead>
              <tr>
                <th className={stileIntestazioneTabella}>Period start</th>
                <th className={stileIntestazioneTabella}>Period end</th>
                <th className={`${stileIntestazioneTabella} text-right`}>Throughput</th>
                <th className={`${stileIntestazioneTabella} text-right`}>Cycle time (d)</th>
                <th className={`${stileIntestazioneTabella} text-right`}>WIP observed</th>
                <th className={`${stileIntestazioneTabella} text-right`}>WIP theoretical</th>
                <th className={stileIntestazioneTabella} />
              </tr>
            </thead>
            <tbody>
              {periodi.map((p) => (
                <tr key={p.id}>
                  <td className={stileCellaTabella}>{p.inizioPeriodo}</td>
                  <td className={stileCellaTabella}>{p.finePeriodo}</td>
                  <td className={`${stileCellaTabella} text-right tabular-nums`}>{testoFigura(p.throughput)}</td>
                  <td className={`${stileCellaTabella} text-right tabular-nums`}>{testoFigura(p.cycleTimeGiorni)}</td>
                  <td className={`${stileCellaTabella} text-right tabular-nums`}>{testoFigura(p.wipOsservato)}</td>
                  <td className={`${stileCellaTabella} text-right tabular-nums`}>
                    {p.throughput === null || p.cycleTimeGiorni === null ? "—" : formatoNumero2(littleWip(p.throughput, p.cycleTimeGiorni))}
                  </td>
                  <td className={`${stileCellaTabella} w-10`}>
                    <Button type="button" variant="ghost" size="icon" aria-label={`Remove period ${p.id}`} onClick={() => void rimuovi(p.id)}>
                      <Trash2 />
                    </Button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
      <Sezione titolo="Record a flow period">
        <form noValidate onSubmit={registra} className="flex flex-wrap items-start gap-3">
          <div className="w-40">
            <CampoEtichettato etichetta="Period start">
              <CampoData key={`i${generazione}`} required value={inizio} onChange={setInizio} />
            </CampoEtichettato>
          </div>
          <div className="w-40">
            <CampoEtichettato etichetta="Period end">
              <CampoData key={`f${generazione}`} required value={fine} onChange={setFine} />
            </CampoEtichettato>
          </div>
          {FIGURE.map((f) => (
            <div key={f.chiave} className="w-36">
              <CampoEtichettato etichetta={f.etichetta}>
                <CampoNumero
                  min={0}
                  step={0.1}
                  value={figure[f.chiave]}
                  onChange={(testo) => setFigure((v) => ({ ...v, [f.chiave]: testo }))}
                  className={stileCampo}
                />
              </CampoEtichettato>
            </div>
          ))}
          <Button type="submit" className={allineatoAiCampi}>
            Add period
          </Button>
        </form>
        <p className="mt-3 text-xs text-muted-foreground">No automated source provides Kanban flow data yet: enter observed periods here.</p>
      </Sezione>
    </div>
  );
}
