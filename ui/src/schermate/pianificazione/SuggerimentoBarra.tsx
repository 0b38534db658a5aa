import { plannedValueAt } from "@orvana/engine";
import { formatoData, formatoNumero, formatoNumero2, TRATTINO } from "@/formati/numeri";
import { giornoDi } from "./impaginaGantt";
import type { RigaGantt } from "./tipi";

export interface PosizioneSuggerimento {
  id: number;
  x: number;
  y: number;
}


/** The planned share of a task at the status date, in percent, linear in calendar days; null when unknown. */
export function pianificatoAlloStato(inizio: string | null, fine: string | null, statusDate: string | null): number | null {
  if (!statusDate || giornoDi(inizio) === null || giornoDi(fine) === null || giornoDi(statusDate) === null) return null;
  return plannedValueAt(1, inizio!.slice(0, 10), fine!.slice(0, 10), statusDate) * 100;
}

/** The floating card over a bar: one element for the whole chart, placed at the pointer. */
export function SuggerimentoBarra({
  riga,
  posizione,
  statusDate,
  spi,
}: {
  riga: RigaGantt;
  posizione: PosizioneSuggerimento;
  statusDate: string | null;
  spi: { presente: boolean; spi: number | null };
}) {
  const pianificato = pianificatoAlloStato(riga.inizio, riga.fine, statusDate);
  const data = (d: string | null) => formatoData(d?.slice(0, 10));
  return (
    <div
      role="tooltip"
      className="pointer-events-none fixed z-50 max-w-80 rounded-md border bg-popover px-2.5 py-1.5 text-xs text-popover-foreground shadow-md"
      style={{ left: posizione.x + 14, top: posizione.y + 14 }}
    >
      <div className="font-semibold">{riga.nome}</div>
      <div>
        Planned: {data(riga.inizio)} → {data(riga.fine)}
      </div>
      {riga.inizioBaseline && riga.fineBaseline && (
        <div>
          Baseline: {data(riga.inizioBaseline)} → {data(riga.fineBaseline)}
        </div>
      )}
      <div>Duration: {formatoNumero(riga.durataGiorni)} d</div>
      <div>
        % planned vs actual: {pianificato === null ? TRATTINO : formatoNumero2(pianificato)} / {formatoNumero2(riga.pct)}
      </div>
      {spi.presente && <div>SPI: {spi.spi === null ? TRATTINO : formatoNumero2(spi.spi)}</div>}
    </div>
  );
}
