import { useCallback, type ReactNode, type ThHTMLAttributes, type TdHTMLAttributes } from "react";
import { colonnaAzioniFissa, stileCellaTabella, stileIntestazioneTabella, unisciClassi, usaMarginiScorrimento } from "@/componenti";

/**
 * A plain table of figures that scrolls inside its own frame; headers stay on top. Whatever the browser scrolls into
 * view stops clear of the sticky header and columns.
 */
export function Tabella({
  children,
  className,
  riferimento,
}: {
  children: ReactNode;
  className?: string;
  /** The scrolling frame, for a table that draws only the rows in view. */
  riferimento?: (el: HTMLDivElement | null) => void;
}) {
  const margini = usaMarginiScorrimento<HTMLDivElement>();
  const rif = useCallback(
    (el: HTMLDivElement | null) => {
      margini(el);
      riferimento?.(el);
    },
    [margini, riferimento],
  );
  return (
    <div ref={rif} className={unisciClassi("overflow-auto rounded-md border", className)}>
      <table className="w-full border-collapse text-sm">{children}</table>
    </div>
  );
}

/**
 * The identifying columns of a wide table stay in view while it scrolls sideways: the first at the left edge, the
 * second right after it (the first is then given this fixed width). Cells need a ground, or figures show through.
 */
export const COLONNA_FISSA_1 = "sticky left-0 w-16 min-w-16 max-w-16 bg-card";
export const COLONNA_FISSA_2 = "sticky left-16 bg-card shadow-[inset_-1px_0_0_hsl(var(--border))]";
export const INTESTAZIONE_FISSA = "z-20 bg-zona-schede";
/** A row's actions at the right edge, in reach however far the table is scrolled. */
export const COLONNA_AZIONI_FISSA = colonnaAzioniFissa;

export function Th({ destra, className, ...resto }: ThHTMLAttributes<HTMLTableCellElement> & { destra?: boolean }) {
  return <th scope="col" className={unisciClassi(stileIntestazioneTabella, "z-10 whitespace-nowrap", destra && "text-right", className)} {...resto} />;
}

export function Td({ destra, className, ...resto }: TdHTMLAttributes<HTMLTableCellElement> & { destra?: boolean }) {
  return (
    <td className={unisciClassi(stileCellaTabella, destra && "text-right tabular-num whitespace-nowrap", className)} {...resto} />
  );
}

/** Tiles of key figures, as many to a row as fit. */
export function GrigliaRiquadri({ children }: { children: ReactNode }) {
  return <div className="grid grid-cols-[repeat(auto-fill,minmax(11rem,1fr))] gap-3">{children}</div>;
}

/** A chart in a titled card. */
export function Scheda({ titolo, children }: { titolo: string; children: ReactNode }) {
  return (
    <div className="min-w-0 rounded-lg border border-border-strong bg-card">
      <div className="border-b px-3 py-2 text-xs font-semibold tracking-wider text-muted-foreground uppercase">{titolo}</div>
      <div className="p-2">{children}</div>
    </div>
  );
}

/** Findings or notes in the yellow of the traffic light. */
export function ElencoAvvisi({ voci }: { voci: readonly string[] }) {
  return (
    <ul className="list-disc space-y-1 pl-5 text-sm text-semaforo-giallo">
      {voci.map((v, i) => (
        <li key={i}>{v}</li>
      ))}
    </ul>
  );
}
