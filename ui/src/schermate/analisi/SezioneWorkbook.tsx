import { useMemo } from "react";
import { Riquadro, Sezione } from "@/componenti";
import { formatoData, formatoEuroFinoA2, formatoNumero, formatoNumero2 } from "@/formati";
import { ElencoAvvisi, GrigliaRiquadri, Tabella, Td, Th } from "./Tabella";
import { ValoreConLuce } from "./ValoreConLuce";
import { vistaStimaWorkbook, type DatiWorkbook, type RigaCheckpointWorkbook } from "./workbook";
import type { TrafficLight } from "@orvana/engine";

// The workbook's amounts keep their cents when they have any.
export function euroWorkbook(v: number): string {
  return formatoEuroFinoA2(v);
}

/** A fraction as a percentage with at most two decimals: 0.125 → "12,5 %". */
export function percentoWorkbook(frazione: number): string {
  return `${formatoNumero(frazione * 100, 2)} %`;
}

function Indice({ valore, luce, motivi }: { valore: number | null; luce: TrafficLight; motivi: readonly string[] }) {
  return <ValoreConLuce valore={valore} luce={luce} motivo={valore === null ? motivi.join("; ") : undefined} />;
}

function RiquadriCheckpoint({ r }: { r: RigaCheckpointWorkbook }) {
  return (
    <GrigliaRiquadri>
      <Riquadro etichetta="PV" valore={euroWorkbook(r.pv)} nota={`as of ${formatoData(r.data)}`} />
      <Riquadro etichetta="EV" valore={euroWorkbook(r.ev)} />
      <Riquadro etichetta="AC" valore={euroWorkbook(r.ac)} />
      <Riquadro etichetta="CPI" valore={<Indice valore={r.cpi} luce={r.cpiLight} motivi={r.motivi} />} nota="EV ÷ AC" />
      <Riquadro etichetta="SPI" valore={<Indice valore={r.spi} luce={r.spiLight} motivi={r.motivi} />} nota="EV ÷ PV" />
      <Riquadro etichetta="CV / SV" valore={`${euroWorkbook(r.cv)} / ${euroWorkbook(r.sv)}`} />
      <Riquadro etichetta="EAC" valore={euroWorkbook(r.eac)} nota={`optimistic ${euroWorkbook(r.eacOttimistica)}`} />
      <Riquadro etichetta="VAC" valore={euroWorkbook(r.vac)} />
      <Riquadro etichetta="TCPI" valore={formatoNumero2(r.tcpi)} nota="efficiency required on the remainder" />
      <Riquadro etichetta="ETC" valore={euroWorkbook(r.etc)} />
    </GrigliaRiquadri>
  );
}

/** The workbook's own estimate, checkpoints and reserves; nothing when the workbook lists no activity. */
export function SezioneWorkbook({ dati }: { dati: DatiWorkbook }) {
  const vista = useMemo(() => vistaStimaWorkbook(dati), [dati]);
  if (vista === null) return null;
  const s = vista.stima;
  const ultimo = vista.checkpoint[vista.checkpoint.length - 1];
  return (
    <>
      <Sezione titolo="Workbook EVM — estimate and budget">
        <GrigliaRiquadri>
          <Riquadro etichetta={`BAC (${vista.etichettaBase})`} valore={euroWorkbook(vista.baseMisura)} />
          <Riquadro etichetta="BAC with contingency" valore={euroWorkbook(s.bacTotal)} />
          <Riquadro etichetta="BAC without contingency" valore={euroWorkbook(s.direct + s.indirect)} />
          <Riquadro etichetta="Approved budget" valore={euroWorkbook(s.budgetApproved)} nota="BAC + management reserve" />
          <Riquadro
            etichetta="Effort"
            valore={`${formatoNumero2(s.effortDays)} person-days`}
            nota={`project σ ${formatoNumero2(s.sigmaProject)} days`}
          />
        </GrigliaRiquadri>
        <div className="mt-3 space-y-1 text-sm tabular-num">
          <p className="flex flex-wrap gap-x-4">
            <span>Direct: {euroWorkbook(s.direct)}</span>
            <span>Indirect: {euroWorkbook(s.indirect)}</span>
            <span>Contingency: {euroWorkbook(s.contingency)}</span>
            <span>Management reserve: {euroWorkbook(s.mgmtReserve)}</span>
          </p>
          <p>
            BAC range ±1σ: {euroWorkbook(s.bacRange.low1)} – {euroWorkbook(s.bacRange.high1)} (68%)
          </p>
          <p>
            BAC range ±2σ: {euroWorkbook(s.bacRange.low2)} – {euroWorkbook(s.bacRange.high2)} (95%)
          </p>
        </div>
        <Tabella className="mt-3 max-h-72">
          <thead>
            <tr>
              <Th>ID</Th>
              <Th>Activity</Th>
              <Th destra>PERT (days)</Th>
              <Th destra>σ (days)</Th>
              <Th destra>Direct cost</Th>
            </tr>
          </thead>
          <tbody>
            {s.activities.map((a, i) => (
              <tr key={`${a.id}-${i}`}>
                <Td className="font-mono text-xs">{a.id}</Td>
                <Td>{vista.nomi[i]}</Td>
                <Td destra>{formatoNumero2(a.pert)}</Td>
                <Td destra>{formatoNumero2(a.sigma)}</Td>
                <Td destra>{euroWorkbook(a.directCost)}</Td>
              </tr>
            ))}
          </tbody>
        </Tabella>
      </Sezione>
      <Sezione titolo="Checkpoint monitoring">
        {ultimo === undefined ? (
          <p className="text-sm text-muted-foreground">No checkpoint in monitoring.</p>
        ) : (
          <>
            <RiquadriCheckpoint r={ultimo} />
            <Tabella className="mt-3 max-h-72">
              <thead>
                <tr>
                  {["Date", "% plan.", "% actual", "PV", "EV", "AC", "CPI", "SPI", "EAC", "VAC", "TCPI"].map((h, i) => (
                    <Th key={h} destra={i > 0}>
                      {h}
                    </Th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {vista.checkpoint.map((r, i) => (
                  <tr key={`${r.data}-${i}`}>
                    <Td>{formatoData(r.data)}</Td>
                    <Td destra>{percentoWorkbook(r.pctPianificato)}</Td>
                    <Td destra>{percentoWorkbook(r.pctReale)}</Td>
                    <Td destra>{euroWorkbook(r.pv)}</Td>
                    <Td destra>{euroWorkbook(r.ev)}</Td>
                    <Td destra>{euroWorkbook(r.ac)}</Td>
                    <Td destra>
                      <Indice valore={r.cpi} luce={r.cpiLight} motivi={r.motivi} />
                    </Td>
                    <Td destra>
                      <Indice valore={r.spi} luce={r.spiLight} motivi={r.motivi} />
                    </Td>
                    <Td destra>{euroWorkbook(r.eac)}</Td>
                    <Td destra>{euroWorkbook(r.vac)}</Td>
                    <Td destra>{formatoNumero2(r.tcpi)}</Td>
                  </tr>
                ))}
              </tbody>
            </Tabella>
          </>
        )}
      </Sezione>
      <Sezione titolo="Reserves">
        <GrigliaRiquadri>
          <Riquadro etichetta="Budgeted contingency" valore={euroWorkbook(s.contingency)} />
          <Riquadro etichetta="Allocated contingency" valore={euroWorkbook(vista.contingenza.allocatedTotal)} nota="sum per risk" />
          <Riquadro
            etichetta="Used contingency"
            valore={euroWorkbook(vista.contingenza.used)}
            nota={`remaining ${euroWorkbook(vista.contingenza.residual)}`}
          />
          <Riquadro etichetta="Management reserve" valore={euroWorkbook(vista.riservaGestione.residual)} nota="available" />
        </GrigliaRiquadri>
        {vista.avvisi.length > 0 && (
          <div className="mt-3">
            <ElencoAvvisi voci={vista.avvisi} />
          </div>
        )}
      </Sezione>
    </>
  );
}
