import { Fragment, useMemo, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import type { EvmMeasures, EvmResult } from "@orvana/engine";
import { MessaggioSchermata, Riquadro, Sezione } from "@/componenti";
import { formatoData, formatoEuroIntero, formatoNumero2 } from "@/formati";
import { SiglaGlossario } from "@/manuale";
import { usaPercorso } from "@/ponte/hooks";
import { usaSerieEvm } from "./usaSerieEvm";
import { RiquadriEvm } from "./RiquadriEvm";
import { ElencoAvvisi, GrigliaRiquadri, Tabella, Td, Th } from "./Tabella";
import { CelleCpiSpi } from "./ValoreConLuce";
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
            <CelleCpiSpi evm={p.evm} />
            <Td destra>{formatoEuroIntero(p.evm.eac)}</Td>
            <Td destra>{formatoEuroIntero(p.evm.vac)}</Td>
            <Td destra>{formatoNumero2(p.evm.tcpi)}</Td>
          </tr>
        ))}
      </tbody>
    </Tabella>
  );
}

/** A row of the WBS table, about this tall: the rows in view are measured once drawn. */
const ALTEZZA_RIGA_WBS = 33;
/** Rows drawn beyond each edge of the view, so that a short scroll finds them ready. */
const RIGHE_WBS_OLTRE = 10;

function RigaWbs({
  codice,
  evm,
  misure,
  budget,
  posizione,
  misura,
}: {
  codice: string;
  evm: EvmResult;
  misure: EvmMeasures | undefined;
  budget: number | null;
  posizione: number;
  misura: (el: Element | null) => void;
}) {
  return (
    <tr ref={misura} data-index={posizione}>
      <Td className="font-mono text-xs">{codice}</Td>
      <Td destra>{formatoEuroIntero(budget)}</Td>
      <Td destra>{formatoEuroIntero(misure?.pv ?? null)}</Td>
      <Td destra>{formatoEuroIntero(misure?.ev ?? null)}</Td>
      <Td destra>{formatoEuroIntero(misure?.ac ?? null)}</Td>
      <Td destra>{formatoEuroIntero(evm.cv)}</Td>
      <Td destra>{formatoEuroIntero(evm.sv)}</Td>
      <CelleCpiSpi evm={evm} />
    </tr>
  );
}

/**
 * Every WBS node of the point, in the map's order. Only the rows in view are in the page: a 50,000-task plan has a
 * thousand nodes, and building all their rows (each with two indices and their tips) held the screen for seconds.
 */
function PerWbs({ punto, vista }: { punto: EvmPoint; vista: MonitoringView }) {
  const codici = useMemo(() => Object.keys(punto.perWbs), [punto]);
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const virtualizzatore = useVirtualizer({
    count: codici.length,
    getScrollElement: () => area,
    estimateSize: () => ALTEZZA_RIGA_WBS,
    overscan: RIGHE_WBS_OLTRE,
    getItemKey: (i) => codici[i] ?? i,
  });
  const elementi = virtualizzatore.getVirtualItems();
  const sotto = elementi.length === 0 ? 0 : virtualizzatore.getTotalSize() - (elementi.at(-1)?.end ?? 0);
  return (
    <Tabella className="max-h-96" riferimento={setArea}>
      <Intestazioni voci={["WBS", "Budget", "PV", "EV", "AC", "CV", "SV", "CPI", "SPI"]} testuali={1} />
      <tbody data-righe={codici.length}>
        {elementi.map((v, n) => {
          const codice = codici[v.index] as string;
          // The rows not drawn keep their height above the first drawn row and below the last.
          const sopra = n === 0 ? v.start : 0;
          return (
            <Fragment key={codice}>
              {sopra > 0 && <tr aria-hidden="true" style={{ height: sopra }} />}
              <RigaWbs
                codice={codice}
                evm={punto.perWbs[codice] as EvmResult}
                misure={punto.perWbsMisure[codice]}
                budget={vista.budgetPerWbs.get(codice) ?? null}
                posizione={v.index}
                misura={virtualizzatore.measureElement}
              />
            </Fragment>
          );
        })}
        {sotto > 0 && <tr aria-hidden="true" style={{ height: sotto }} />}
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
