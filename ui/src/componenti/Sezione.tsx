import type { ReactNode } from "react";

/** A full-width section of a screen: a title row with optional actions, then the body. */
export function Sezione({ titolo, azioni, children }: { titolo: string; azioni?: ReactNode; children?: ReactNode }) {
  return (
    <section className="w-full border-b border-border-strong">
      <header className="flex min-h-10 items-center justify-between gap-3 border-b bg-zona-contesto px-4 py-2">
        <h2 className="text-sm font-semibold">{titolo}</h2>
        {azioni !== undefined && <div className="flex items-center gap-2">{azioni}</div>}
      </header>
      <div className="p-4">{children}</div>
    </section>
  );
}

/** A caption over its control; the label encloses the control, so a click on the caption reaches it. */
export function CampoEtichettato({ etichetta, children }: { etichetta: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1 text-xs font-medium">
      <span>{etichetta}</span>
      {children}
    </label>
  );
}

/** A key figure: caption, value and an optional note. */
export function Riquadro({ etichetta, valore, nota }: { etichetta: ReactNode; valore: ReactNode; nota?: string }) {
  return (
    <div className="rounded-lg border border-border-strong bg-card p-3">
      <div className="text-xs font-medium uppercase tracking-wider text-muted-foreground">{etichetta}</div>
      <div className="mt-1 text-lg font-semibold tabular-num">{valore}</div>
      {nota !== undefined && nota !== "" && <div className="mt-0.5 text-xs text-muted-foreground">{nota}</div>}
    </div>
  );
}

/** The centred message a screen shows instead of its content (no project open, loading). */
export function MessaggioSchermata({ messaggio }: { messaggio: string }) {
  return (
    <div className="flex h-full min-h-32 items-center justify-center p-8 text-center text-sm text-muted-foreground">
      {messaggio}
    </div>
  );
}
