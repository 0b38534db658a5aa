import type { ReactNode } from "react";
import { Riquadro } from "@/componenti";
import { formatoData, formatoEuroIntero, formatoNumero2 } from "@/formati";
import { SiglaGlossario } from "@/manuale";
import { motiviIndici } from "./calcoli";
import { ValoreConLuce } from "./ValoreConLuce";
import type { EvmPoint } from "./vistaMonitoraggio";

/**
 * The EVM tiles of one point, from PV to TCPI. Monitoring captions them with glossary acronyms and says what PV
 * and TCPI refer to; the dashboard keeps them plain.
 */
export function RiquadriEvm({ punto, conSigle = false }: { punto: EvmPoint; conSigle?: boolean }) {
  const e = punto.evm;
  const motivi = motiviIndici(e);
  const sigla = (s: string): ReactNode => (conSigle ? <SiglaGlossario sigla={s} /> : s);
  return (
    <>
      <Riquadro
        etichetta={sigla("PV")}
        valore={formatoEuroIntero(punto.pv)}
        nota={conSigle ? `as of ${formatoData(punto.data)}` : undefined}
      />
      <Riquadro etichetta={sigla("EV")} valore={formatoEuroIntero(punto.ev)} />
      <Riquadro etichetta={sigla("AC")} valore={formatoEuroIntero(punto.ac)} />
      <Riquadro
        etichetta={
          conSigle ? (
            <>
              <SiglaGlossario sigla="CV" /> / <SiglaGlossario sigla="SV" />
            </>
          ) : (
            "CV / SV"
          )
        }
        valore={`${formatoEuroIntero(e.cv)} / ${formatoEuroIntero(e.sv)}`}
      />
      <Riquadro etichetta={sigla("CPI")} valore={<ValoreConLuce valore={e.cpi} luce={e.cpiLight} motivo={motivi} />} nota="EV ÷ AC" />
      <Riquadro etichetta={sigla("SPI")} valore={<ValoreConLuce valore={e.spi} luce={e.spiLight} motivo={motivi} />} nota="EV ÷ PV" />
      <Riquadro etichetta={sigla("EAC")} valore={formatoEuroIntero(e.eac)} nota={`optimistic ${formatoEuroIntero(e.eacOptimistic)}`} />
      <Riquadro etichetta={sigla("VAC")} valore={formatoEuroIntero(e.vac)} />
      <Riquadro
        etichetta={sigla("TCPI")}
        valore={formatoNumero2(e.tcpi)}
        nota={conSigle ? "efficiency required on the remainder" : undefined}
      />
    </>
  );
}
