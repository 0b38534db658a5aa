import type { EvmResult, TrafficLight } from "@orvana/engine";
import { ConSuggerimento, ConSuggerimentoPigro, unisciClassi } from "@/componenti";
import { formatoNumero2 } from "@/formati";
import { motiviIndici } from "./calcoli";
import { Td } from "./Tabella";

/** The light's word on screen. */
export const PAROLE_LUCE: Record<TrafficLight, string> = {
  verde: "green",
  giallo: "yellow",
  rosso: "red",
  nd: "n/a",
};

export const CLASSI_LUCE: Record<TrafficLight, string> = {
  verde: "text-semaforo-verde",
  giallo: "text-semaforo-giallo",
  rosso: "text-semaforo-rosso",
  nd: "text-muted-foreground",
};

/** An index with its traffic light; an undefined index is a muted dash whose tooltip says why. */
export function ValoreConLuce({
  valore,
  luce,
  motivo,
  className,
  pigro = false,
}: {
  valore: number | null;
  luce: TrafficLight;
  motivo?: string;
  className?: string;
  /** The tip is set up on first hover or focus: for the rows of a large grid. */
  pigro?: boolean;
}) {
  const Suggerimento = pigro ? ConSuggerimentoPigro : ConSuggerimento;
  if (valore === null || valore === undefined) {
    return (
      <Suggerimento testo={motivo || "not defined"}>
        <span tabIndex={0} className={unisciClassi("cursor-help text-muted-foreground outline-none", className)}>
          —
        </span>
      </Suggerimento>
    );
  }
  const contenuto = (
    <span
      tabIndex={motivo ? 0 : undefined}
      className={unisciClassi("font-medium tabular-num outline-none", CLASSI_LUCE[luce] ?? CLASSI_LUCE.nd, className)}
    >
      {formatoNumero2(valore)} <span className="text-[0.8em]">({PAROLE_LUCE[luce] ?? luce})</span>
    </span>
  );
  return motivo ? <Suggerimento testo={motivo}>{contenuto}</Suggerimento> : contenuto;
}

/** The CPI and SPI cells of a row of figures, each with its light and, when undefined, why. */
export function CelleCpiSpi({ evm }: { evm: EvmResult }) {
  return (
    <>
      <Td destra>
        <ValoreConLuce valore={evm.cpi} luce={evm.cpiLight} motivo={motiviIndici(evm)} />
      </Td>
      <Td destra>
        <ValoreConLuce valore={evm.spi} luce={evm.spiLight} motivo={motiviIndici(evm)} />
      </Td>
    </>
  );
}
