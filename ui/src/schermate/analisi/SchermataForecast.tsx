import { useCallback, useMemo } from "react";
import { Tabs } from "radix-ui";
import { TriangleAlert } from "lucide-react";
import { MessaggioSchermata, Riquadro } from "@/componenti";
import { formatoData, formatoEuroIntero, formatoNumero2 } from "@/formati";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { calcolaEarnedSchedule, tcpiDaSegnalare, testoCopertura, testoSvT } from "./calcoli";
import { Grafico, preparaGrafici } from "./Grafico";
import { opzioneEacBac, opzioneEarnedSchedule, type ColoriGrafico } from "./grafici";
import { GrigliaRiquadri, Scheda } from "./Tabella";
import { usaSelezione } from "./usaVista";
import { usaSerieDelPerimetro } from "./usaSerieEvm";
import type { EvmPoint, MonitoringView, PerimetroElenco } from "./vistaMonitoraggio";

const stileLinguetta =
  "border-b-2 border-transparent px-3 py-2 text-sm font-medium text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring data-[state=active]:border-ambra data-[state=active]:text-foreground";

function SchedaEac({ vista, punto }: { vista: MonitoringView; punto: EvmPoint }) {
  const e = punto.evm;
  const grafico = useCallback((c: ColoriGrafico) => opzioneEacBac(c, vista.punti, vista.bac), [vista]);
  return (
    <div className="space-y-4">
      <GrigliaRiquadri>
        <Riquadro etichetta="BAC" valore={formatoEuroIntero(vista.bac)} />
        <Riquadro etichetta="ETC" valore={formatoEuroIntero(e.etc)} nota="Estimate to complete" />
        <Riquadro etichetta="EAC (base)" valore={formatoEuroIntero(e.eac)} nota="AC + ETC" />
        <Riquadro etichetta="EAC (optimistic)" valore={formatoEuroIntero(e.eacOptimistic)} nota="AC + (BAC − EV)" />
        <Riquadro etichetta="VAC" valore={formatoEuroIntero(e.vac)} nota="BAC − EAC" />
        <Riquadro etichetta="TCPI" valore={formatoNumero2(e.tcpi)} nota="(BAC−EV) ÷ (BAC−AC)" />
      </GrigliaRiquadri>
      {tcpiDaSegnalare(e.tcpi) && (
        <div
          role="status"
          className="flex items-start gap-2 rounded-md border border-semaforo-giallo/40 bg-semaforo-giallo/10 p-3 text-sm"
        >
          <TriangleAlert className="mt-0.5 size-4 shrink-0 text-semaforo-giallo" aria-hidden="true" />
          TCPI &gt; 1.1: the remaining budget requires an efficiency above 110% — consider rescheduling, renegotiating, or
          correcting the estimate.
        </div>
      )}
      <Scheda titolo="EAC vs BAC">
        <Grafico option={grafico} className="h-72" />
      </Scheda>
    </div>
  );
}

function SchedaEarnedSchedule({ vista, punto }: { vista: MonitoringView; punto: EvmPoint }) {
  const { dataInizio, dataFinePrevista } = usaSelezione();
  const esito = useMemo(
    () => calcolaEarnedSchedule(vista, punto, dataInizio, dataFinePrevista),
    [vista, punto, dataInizio, dataFinePrevista],
  );
  const grafico = useCallback(
    (c: ColoriGrafico) =>
      esito === null ? {} : opzioneEarnedSchedule(c, esito.curva, vista.punti, dataInizio as string, esito.risultato.es),
    [esito, vista, dataInizio],
  );
  if (esito === null || !dataFinePrevista) {
    return (
      <p className="text-sm text-muted-foreground">
        Earned Schedule requires the project&apos;s start and planned end dates, which this project doesn&apos;t have yet.
      </p>
    );
  }
  const r = esito.risultato;
  return (
    <div className="space-y-4">
      <GrigliaRiquadri>
        <Riquadro etichetta="ES" valore={`${formatoNumero2(r.es)} d`} nota="Earned schedule" />
        <Riquadro etichetta="AT" valore={`${formatoNumero2(r.at)} d`} nota="Actual time" />
        <Riquadro etichetta="SPI(t)" valore={formatoNumero2(r.spiT)} nota="ES ÷ AT" />
        <Riquadro etichetta="SV(t)" valore={testoSvT(r.svT)} nota="ES − AT" />
        <Riquadro
          etichetta="Estimated finish"
          valore={r.estimatedFinish === null ? "—" : formatoData(r.estimatedFinish)}
          nota={`planned ${formatoData(dataFinePrevista)}`}
        />
      </GrigliaRiquadri>
      <Scheda titolo="PV / EV with Earned Schedule">
        <Grafico option={grafico} className="h-72" />
      </Scheda>
    </div>
  );
}

/** EAC and earned schedule of the chosen status date and scope. */
export function SchermataForecast() {
  const percorso = usaPercorso();
  const [perimetri] = usaComando<PerimetroElenco[]>("perimetri_elenco", percorso);
  const analisi = usaSerieDelPerimetro(percorso, perimetri, preparaGrafici);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project for forecast." />;
  if (analisi === null) return <MessaggioSchermata messaggio="Loading…" />;
  const { vista, punto, copertura } = analisi;
  if (!punto) {
    return <MessaggioSchermata messaggio="No status date: import a plan or record progress in the Progress screen first." />;
  }
  return (
    <div className="min-h-full bg-card" data-schermata="forecast">
      <Tabs.Root defaultValue="eac">
        <Tabs.List aria-label="Forecast" className="flex gap-1 border-b bg-zona-contesto px-4">
          <Tabs.Trigger value="eac" className={stileLinguetta}>
            EAC
          </Tabs.Trigger>
          <Tabs.Trigger value="earned-schedule" className={stileLinguetta}>
            Earned Schedule
          </Tabs.Trigger>
        </Tabs.List>
        {copertura < 1 && (
          <p className="px-4 pt-3 text-sm text-semaforo-giallo">
            Provisional — {testoCopertura(copertura)} of BAC covered as of {formatoData(punto.data)}.
          </p>
        )}
        <Tabs.Content value="eac" forceMount className="p-4 outline-none data-[state=inactive]:hidden">
          <SchedaEac vista={vista} punto={punto} />
        </Tabs.Content>
        <Tabs.Content value="earned-schedule" forceMount className="p-4 outline-none data-[state=inactive]:hidden">
          <SchedaEarnedSchedule vista={vista} punto={punto} />
        </Tabs.Content>
      </Tabs.Root>
    </div>
  );
}
