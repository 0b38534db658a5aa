import { MessaggioSchermata, Riquadro, Sezione } from "@/componenti";
import { formatoData, formatoEuroIntero, formatoNumero2 } from "@/formati";
import { SiglaGlossario } from "@/manuale";
import { usaPercorso } from "@/ponte/hooks";
import { usaSerieEvm } from "./usaSerieEvm";
import { motiviIndici } from "./calcoli";
import { RiquadriEvm } from "./RiquadriEvm";
import { ElencoAvvisi, GrigliaRiquadri, Tabella, Td, Th } from "./Tabella";
import { ValoreConLuce } from "./ValoreConLuce";
import type { EvmPoint, MonitoringView } from "./vistaMonitoraggio";

function percentuale(frazione: number | null): string {
  return frazione === null ? "—" : `${formatoNumero2(frazione * 100)} %`;
}

function Intestazioni({ voci, testuali }: { voci: readonly string[]; testuali: number }) {
  return (
    <thead>
      <tr>
        {voci.map((v, i) => (
          <Th key={v} destra={i >= testuali}>
            <SiglaGlossario sigla={v} />
          </Th>
        ))}
      </tr>
    </thead>
  );
}

function Serie({ punti }: { punti: readonly EvmPoint[] }) {
  if (punti.length === 0) return <p className="text-sm text-muted-foreground">No progress recorded.</p>;
  return (
    <Tabella className="max-h-96">
      <Intestazioni voci={["Date", "Source", "PV", "EV", "AC", "CPI", "SPI", "EAC", "VAC", "TCPI"]} testuali={2} />
      <tbody>
        {punti.map((p, i) => (
          <tr key={`${p.snapshotId ?? p.data}-${i}`}>
            <Td className="whitespace-nowrap">{formatoData(p.data)}</Td>
            <Td>{p.etichetta || p.sorgente}</Td>
            <Td destra>{formatoEuroIntero(p.pv)}</Td>
            <Td destra>{formatoEuroIntero(p.ev)}</Td>
            <Td destra>{formatoEuroIntero(p.ac)}</Td>
            <Td destra>
              <ValoreConLuce valore={p.evm.cpi} luce={p.evm.cpiLight} motivo={motiviIndici(p.evm)} />
            </Td>
            <Td destra>
              <ValoreConLuce valore={p.evm.spi} luce={p.evm.spiLight} motivo={motiviIndici(p.evm)} />
            </Td>
            <Td destra>{formatoEuroIntero(p.evm.eac)}</Td>
            <Td destra>{formatoEuroIntero(p.evm.vac)}</Td>
            <Td destra>{formatoNumero2(p.evm.tcpi)}</Td>
          </tr>
        ))}
      </tbody>
    </Tabella>
  );
}

function PerWbs({ punto, vista }: { punto: EvmPoint; vista: MonitoringView }) {
  return (
    <Tabella className="max-h-96">
      <Intestazioni voci={["WBS", "Budget", "PV", "EV", "AC", "CV", "SV", "CPI", "SPI"]} testuali={1} />
      <tbody>
        {Object.entries(punto.perWbs).map(([codice, evm]) => {
          const m = punto.perWbsMisure[codice];
          return (
            <tr key={codice}>
              <Td className="font-mono text-xs">{codice}</Td>
              <Td destra>{formatoEuroIntero(vista.budgetPerWbs.get(codice) ?? null)}</Td>
              <Td destra>{formatoEuroIntero(m?.pv ?? null)}</Td>
              <Td destra>{formatoEuroIntero(m?.ev ?? null)}</Td>
              <Td destra>{formatoEuroIntero(m?.ac ?? null)}</Td>
              <Td destra>{formatoEuroIntero(evm.cv)}</Td>
              <Td destra>{formatoEuroIntero(evm.sv)}</Td>
              <Td destra>
                <ValoreConLuce valore={evm.cpi} luce={evm.cpiLight} motivo={motiviIndici(evm)} />
              </Td>
              <Td destra>
                <ValoreConLuce valore={evm.spi} luce={evm.spiLight} motivo={motiviIndici(evm)} />
              </Td>
            </tr>
          );
        })}
      </tbody>
    </Tabella>
  );
}

/** The whole project's EVM by status date: it follows neither the scope nor the chosen status date. */
export function SchermataMonitoraggio() {
  const percorso = usaPercorso();
  // The whole project's series, whatever the scope: shared with the Dashboard and Forecast when they show it too.
  const dati = usaSerieEvm(percorso, null);
  const vista = dati?.vista ?? null;

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project to see EVM monitoring." />;
  if (dati === null || vista === null) return <MessaggioSchermata messaggio="Loading…" />;
  const ultimo = vista.punti[vista.punti.length - 1];
  if (!ultimo && dati.checkpoint.length === 0) {
    return (
      <MessaggioSchermata messaggio="No status date: record progress in the Progress screen, or import a workbook with monitoring data." />
    );
  }
  return (
    <div className="min-h-full bg-card" data-schermata="monitoraggio">
      {ultimo ? (
        <Sezione titolo={`Latest status date: ${formatoData(ultimo.data)}`}>
          <GrigliaRiquadri>
            <Riquadro etichetta={<SiglaGlossario sigla="BAC" />} valore={formatoEuroIntero(vista.bac)} nota="WBS budget" />
            <RiquadriEvm punto={ultimo} conSigle />
          </GrigliaRiquadri>
        </Sezione>
      ) : (
        <Sezione titolo="Monitoring">
          <p className="text-sm text-muted-foreground">
            No status date from the app: for now only the workbook checkpoints are shown.
          </p>
        </Sezione>
      )}
      <Sezione titolo="Series by status date (from the app's log)">
        <Serie punti={vista.punti} />
      </Sezione>
      {ultimo && (
        <Sezione titolo={`By WBS node as of ${formatoData(ultimo.data)}`}>
          <PerWbs punto={ultimo} vista={vista} />
        </Sezione>
      )}
      <Sezione titolo="Workbook checkpoints">
        {dati.checkpoint.length === 0 ? (
          <p className="text-sm text-muted-foreground">No checkpoint imported from the workbook.</p>
        ) : (
          <Tabella className="max-h-72">
            <thead>
              <tr>
                <Th>Date</Th>
                <Th>Note</Th>
                <Th destra>% planned</Th>
                <Th destra>% actual</Th>
                <Th destra>AC</Th>
              </tr>
            </thead>
            <tbody>
              {dati.checkpoint.map((c, i) => (
                <tr key={`${c.data}-${i}`}>
                  <Td className="whitespace-nowrap">{formatoData(c.data)}</Td>
                  <Td>{c.nota ?? "—"}</Td>
                  <Td destra>{percentuale(c.pctPianificato)}</Td>
                  <Td destra>{percentuale(c.pctReale)}</Td>
                  <Td destra>{formatoEuroIntero(c.ac)}</Td>
                </tr>
              ))}
            </tbody>
          </Tabella>
        )}
      </Sezione>
      {vista.avvisi.length > 0 && (
        <Sezione titolo="Warnings">
          <ElencoAvvisi voci={vista.avvisi.map((a) => a.message)} />
        </Sezione>
      )}
    </div>
  );
}
