import { FileDown } from "lucide-react";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { LIVELLI_ZOOM_GANTT, type IdZoomGantt, type ImpaginazioneGantt } from "./impaginaGantt";

function Campione({ className, etichetta }: { className: string; etichetta: string }) {
  return (
    <span className="inline-flex items-center gap-1.5">
      <span aria-hidden="true" className={className} />
      {etichetta}
    </span>
  );
}

/** The line above the chart: the range, the zoom, the arrows toggle, the legend and the export. */
export function BarraGantt({
  geo,
  nomeCalendario,
  nomeBaseline,
  zoom,
  onZoom,
  dipendenze,
  onDipendenze,
  onEsporta,
}: {
  geo: ImpaginazioneGantt;
  nomeCalendario: string | null;
  nomeBaseline: string;
  zoom: IdZoomGantt;
  onZoom: (z: IdZoomGantt) => void;
  dipendenze: boolean;
  onDipendenze: (v: boolean) => void;
  onEsporta: () => void;
}) {
  return (
    <div className="flex flex-col gap-2 border-b border-border-strong bg-zona-contesto px-4 py-2 text-xs">
      <div className="flex flex-wrap items-center gap-x-4 gap-y-2">
        <p className="text-sm">
          From <strong className="tabular-num">{geo.inizio}</strong> to <strong className="tabular-num">{geo.fine}</strong> ·{" "}
          {geo.conDate} dated activities
          {nomeCalendario !== null && <> · calendar "{nomeCalendario}"</>} · baseline "{nomeBaseline}"
        </p>
        <div className="ml-auto flex items-center gap-3">
          <div role="group" aria-label="Zoom" className="inline-flex overflow-hidden rounded-md border">
            {LIVELLI_ZOOM_GANTT.map((l) => (
              <button
                key={l.id}
                type="button"
                aria-pressed={zoom === l.id}
                onClick={() => onZoom(l.id)}
                className={unisciClassi(
                  "h-7 px-2.5 text-xs font-medium outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring",
                  zoom === l.id ? "bg-primary text-primary-foreground" : "hover:bg-accent",
                )}
              >
                {l.label}
              </button>
            ))}
          </div>
          <label className="inline-flex items-center gap-1.5 text-xs font-medium">
            <input type="checkbox" checked={dipendenze} onChange={(e) => onDipendenze(e.target.checked)} className="size-3.5" />
            Dependencies
          </label>
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-muted-foreground">
        <Campione className="h-2.5 w-5 rounded-sm bg-zona-accento/60" etichetta="task" />
        <Campione className="h-2.5 w-5 rounded-sm border-2 border-semaforo-rosso bg-zona-accento/35" etichetta="critical" />
        <Campione className="h-2 w-5 border-x-2 border-t-[3px] border-foreground/75" etichetta="summary" />
        <Campione className="size-2.5 rotate-45 bg-zona-accento" etichetta="milestone" />
        <Campione className="h-1 w-5 rounded-[1px] bg-muted-foreground/45" etichetta="baseline" />
        <span className="ml-auto">Click Start, Finish or Predecessors to edit; the chart updates on every change.</span>
        <Button variant="outline" size="sm" onClick={onEsporta}>
          <FileDown />
          Export PDF
        </Button>
      </div>
    </div>
  );
}
