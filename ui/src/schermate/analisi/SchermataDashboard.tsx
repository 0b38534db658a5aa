import { useCallback, useEffect, useMemo } from "react";
import type { DatiRiserve } from "@orvana/engine";
import { BadgeStato, Button, MessaggioSchermata, Riquadro, Sezione } from "@/componenti";
import { formatoData, formatoEuroIntero } from "@/formati";
import { segna } from "@/formati/tempi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { storeLayout } from "@/stato/layout";
import { RiquadriEvm } from "./RiquadriEvm";
import { Grafico, preparaGrafici } from "./Grafico";
import { opzioneCurvaS, opzioneTrendIndici, type ColoriGrafico } from "./grafici";
import { deviazioniPrincipali, testoCopertura } from "./calcoli";
import { motivoBacZero, testoBacZero, testoBudgetSenzaTask } from "./bacZero";
import { apriWbsSuNodi } from "@/schermate/pianificazione/richiestaWbs";
import { SezioneWorkbook } from "./SezioneWorkbook";
import { GrigliaRiquadri, Scheda, Tabella, Td, Th } from "./Tabella";
import type { VistaAnalisi } from "./usaVista";
import { usaSerieDelPerimetro } from "./usaSerieEvm";
import { CelleCpiSpi } from "./ValoreConLuce";
import type { EvmPoint, PerimetroElenco } from "./vistaMonitoraggio";
import type { DatiWorkbook } from "./workbook";

export interface AnomaliaDashboard {
  uid: string;
  nome: string;
  messaggio: string;
}

/** The reply of `dashboard`. */
export interface DatiDashboard {
  taskTotali: number;
  taskCritici: number;
  milestone: number;
  bacTotale: number | null;
  avanzamentoMedioPct: number | null;
  dataDiStato: string | null;
  anomalie: AnomaliaDashboard[];
}

/** The "Budget baseline" card: the `bacTotale` the core counts for the dashboard. */
function RiquadroBaseline({ bacTotale }: { bacTotale: number | null }) {
  return <Riquadro etichetta="Budget baseline" valore={formatoEuroIntero(bacTotale)} nota="WBS + indirect + contingency" />;
}

function DeviazioniWbs({ punto }: { punto: EvmPoint }) {
  const righe = deviazioniPrincipali(punto);
  const apriWbs = () => storeLayout.getState().openScreen("wbs", "WBS");
  if (righe.length === 0) return <p className="text-sm text-muted-foreground">No WBS node with EVM figures yet.</p>;
  return (
    <Tabella>
      <thead>
        <tr>
          <Th>WBS</Th>
          <Th destra>CV</Th>
          <Th destra>SV</Th>
          <Th destra>CPI</Th>
          <Th destra>SPI</Th>
        </tr>
      </thead>
      <tbody>
        {righe.map(({ codice, evm }) => (
          <tr
            key={codice}
            tabIndex={0}
            onClick={apriWbs}
            onKeyDown={(e) => e.key === "Enter" && apriWbs()}
            title="Open the WBS screen"
            className="cursor-pointer outline-none hover:bg-accent focus-visible:bg-accent"
          >
            <Td className="font-mono text-xs">{codice}</Td>
            <Td destra className={evm.cv < 0 ? "text-semaforo-rosso" : undefined}>
              {formatoEuroIntero(evm.cv)}
            </Td>
            <Td destra className={evm.sv < 0 ? "text-semaforo-rosso" : undefined}>
              {formatoEuroIntero(evm.sv)}
            </Td>
            <CelleCpiSpi evm={evm} />
          </tr>
        ))}
      </tbody>
    </Tabella>
  );
}

/** The BAC tile's note: a BAC of 0 € beside budgets that reach no task is not a WBS without budget. */
function notaBac(vista: VistaAnalisi["vista"]): string {
  if (vista.bac > 0) return "WBS budget";
  return motivoBacZero(vista).budgetSenzaTask.length > 0 ? "no budget reaches a task" : "no WBS budget yet";
}

function BloccoEvm({ analisi, bacTotale }: { analisi: VistaAnalisi; bacTotale: number | null }) {
  const { vista, punto, copertura, indicePunto } = analisi;
  const curvaS = useCallback(
    (c: ColoriGrafico) => opzioneCurvaS(c, vista.punti, vista.bac, indicePunto),
    [vista, indicePunto],
  );
  const trend = useCallback((c: ColoriGrafico) => opzioneTrendIndici(c, vista.punti), [vista]);
  useEffect(() => segna("Dashboard's EVM block on screen"), [vista]);
  if (!punto) {
    return (
      <Sezione titolo="EVM">
        <p className="text-sm text-muted-foreground">
          No status date: import a plan or a workbook, or record progress in the Progress screen.
        </p>
      </Sezione>
    );
  }
  return (
    <>
      <Sezione
        titolo={`EVM as of ${formatoData(punto.data)}`}
        azioni={
          copertura < 1 ? (
            <BadgeStato stato="giallo" label={`Provisional — ${testoCopertura(copertura)} of BAC covered`} />
          ) : undefined
        }
      >
        <GrigliaRiquadri>
          <Riquadro etichetta="BAC" valore={formatoEuroIntero(vista.bac)} nota={notaBac(vista)} />
          <RiquadroBaseline bacTotale={bacTotale} />
          <RiquadriEvm punto={punto} />
        </GrigliaRiquadri>
        <NotaBudgetWbs vista={vista} bacTotale={bacTotale} />
        <div className="mt-4 grid gap-4 xl:grid-cols-2">
          <Scheda titolo="S-curve">
            <Grafico option={curvaS} className="h-64" />
          </Scheda>
          <Scheda titolo="CPI / SPI trend">
            <Grafico option={trend} className="h-64" />
          </Scheda>
        </div>
      </Sezione>
      <Sezione titolo="Top deviations by WBS">
        <DeviazioniWbs punto={punto} />
      </Sezione>
    </>
  );
}

/**
 * Where the WBS budgets stand when not all of them reach the figures: why a BAC is zero (beside a baseline that may
 * have money), or which budgets a BAC above zero leaves out because their nodes hold no task of their own. The
 * button opens the WBS screen on the nodes to budget. Nothing when every budget reaches a task.
 */
function NotaBudgetWbs({ vista, bacTotale }: { vista: VistaAnalisi["vista"]; bacTotale: number | null }) {
  const motivo = useMemo(() => motivoBacZero(vista), [vista]);
  const testo =
    vista.bac <= 0
      ? testoBacZero(motivo) +
        (bacTotale !== null && bacTotale > 0 ? ` The baseline's ${formatoEuroIntero(bacTotale)} shows what the plan costs.` : "")
      : testoBudgetSenzaTask(motivo);
  if (testo === null) return null;
  const senzaTask = motivo.nodiConTask.length === 0;
  const nodi = motivo.senzaBudget.length > 0 ? motivo.senzaBudget : motivo.budgetSenzaTask;
  return (
    <div role="note" className="mt-3 flex flex-wrap items-center gap-x-3 gap-y-2 rounded-md border border-semaforo-giallo/40 bg-semaforo-giallo/10 px-3 py-2 text-sm">
      <p className="min-w-0 flex-1">{testo}</p>
      {senzaTask ? (
        <Button type="button" size="sm" variant="outline" onClick={() => storeLayout.getState().openScreen("task-risorse", "Tasks and resources")}>
          Open Tasks and resources
        </Button>
      ) : (
        <Button type="button" size="sm" variant="outline" onClick={() => apriWbsSuNodi(nodi)}>
          Open the WBS budget column
        </Button>
      )}
    </div>
  );
}

/** The EVM block while the series is being computed: the plan's counts and budget, which the core sends ready. */
function EvmInCorso({ dashboard }: { dashboard: DatiDashboard }) {
  return (
    <Sezione titolo="EVM" azioni={<BadgeStato stato="neutro" label="Computing the EVM series…" />}>
      <GrigliaRiquadri>
        <RiquadroBaseline bacTotale={dashboard.bacTotale} />
        <Riquadro etichetta="Tasks" valore={dashboard.taskTotali} />
        <Riquadro etichetta="Critical tasks" valore={dashboard.taskCritici} />
        <Riquadro etichetta="Milestones" valore={dashboard.milestone} />
      </GrigliaRiquadri>
    </Sezione>
  );
}

function Riserve({ riserve }: { riserve: DatiRiserve }) {
  return (
    <Sezione titolo="Reserves">
      <GrigliaRiquadri>
        <Riquadro
          etichetta="Contingency"
          valore={`${riserve.contingencyPct}%`}
          nota={`allocated ${formatoEuroIntero(riserve.contingenzaAllocata ?? null)}`}
        />
        <Riquadro etichetta="Management reserve" valore={`${riserve.mgmtReservePct}%`} />
        <Riquadro etichetta="Time buffer" valore={`${riserve.timeBufferDays} days`} />
      </GrigliaRiquadri>
    </Sezione>
  );
}

function Anomalie({ anomalie }: { anomalie: readonly AnomaliaDashboard[] }) {
  return (
    <Sezione
      titolo="Anomalies"
      azioni={
        <Button type="button" size="sm" variant="ghost" onClick={() => storeLayout.getState().openScreen("qualita-dati", "Data quality")}>
          All data-quality issues
        </Button>
      }
    >
      {anomalie.length === 0 ? (
        <p className="text-sm text-muted-foreground">No anomalies detected.</p>
      ) : (
        <Tabella className="max-h-80">
          <thead>
            <tr>
              <Th>UID</Th>
              <Th>Task</Th>
              <Th>Issue</Th>
            </tr>
          </thead>
          <tbody>
            {anomalie.map((a, i) => (
              <tr key={`${a.uid}-${i}`}>
                <Td className="font-mono text-xs">{a.uid}</Td>
                <Td>{a.nome}</Td>
                <Td className="text-semaforo-giallo">{a.messaggio}</Td>
              </tr>
            ))}
          </tbody>
        </Tabella>
      )}
    </Sezione>
  );
}

/** The project at a glance: EVM of the chosen status date and scope, reserves, workbook estimate, anomalies. */
export function SchermataDashboard() {
  const percorso = usaPercorso();
  const [dashboard] = usaComando<DatiDashboard>("dashboard", percorso);
  const [riserve] = usaComando<DatiRiserve>("riserve_dati", percorso);
  const [perimetri] = usaComando<PerimetroElenco[]>("perimetri_elenco", percorso);
  const [workbook] = usaComando<DatiWorkbook>("input_workbook", percorso);
  const analisi = usaSerieDelPerimetro(percorso, perimetri, preparaGrafici);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see the dashboard." />;
  if (dashboard === null) return <MessaggioSchermata messaggio="Loading…" />;
  // The frame and the core's own figures come first; the EVM block follows once the series is computed, which on
  // a large project takes the monitoring reply's load and parse.
  return (
    <div className="min-h-full bg-card" data-schermata="dashboard">
      {analisi === null ? <EvmInCorso dashboard={dashboard} /> : <BloccoEvm analisi={analisi} bacTotale={dashboard.bacTotale} />}
      {riserve !== null && <Riserve riserve={riserve} />}
      {workbook !== null && <SezioneWorkbook dati={workbook} />}
      <Anomalie anomalie={dashboard.anomalie} />
    </div>
  );
}
