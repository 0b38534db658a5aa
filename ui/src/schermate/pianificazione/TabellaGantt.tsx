import { memo, type RefObject } from "react";
import type { VirtualItem } from "@tanstack/react-virtual";
import { unisciClassi } from "@/componenti/classi";
import { CellaModificabileGantt } from "./CellaModificabileGantt";
import { COLONNE_GANTT, larghezzaTrascinata, type IdColonnaGantt, type LarghezzeGantt } from "./colonneGantt";
import { ALTEZZA_RIGA_GANTT, ALTEZZA_TESTATA_GANTT } from "./impaginaGantt";
import type { RigaGantt } from "./tipi";

export interface ModificheGantt {
  inizio: (riga: RigaGantt, valore: string) => void;
  fine: (riga: RigaGantt, valore: string) => void;
  predecessori: (riga: RigaGantt, valore: string) => void;
}

const RIENTRO_LIVELLO = 14;

/**
 * WBS and name stay at the left edge while the table pane scrolls sideways to the dates; the name sticks right after
 * the WBS column, whose width the caller passes. These cells need a ground of their own.
 */
function stileFisso(id: IdColonnaGantt, larghezze: LarghezzeGantt): { className: string; left?: number } | null {
  if (id === "wbs") return { className: "sticky z-[1]", left: 0 };
  if (id === "nome") return { className: "sticky z-[1] shadow-[inset_-1px_0_0_hsl(var(--border))]", left: larghezze.wbs };
  return null;
}

function Intestazione({
  larghezze,
  onLarghezza,
  onFineTrascinamento,
}: {
  larghezze: LarghezzeGantt;
  onLarghezza: (id: IdColonnaGantt, larghezza: number) => void;
  onFineTrascinamento: () => void;
}) {
  const iniziaTrascinamento = (id: IdColonnaGantt, x0: number) => {
    const partenza = larghezze[id];
    const muovi = (e: MouseEvent) => onLarghezza(id, larghezzaTrascinata(id, partenza, e.clientX - x0));
    const fine = () => {
      window.removeEventListener("mousemove", muovi);
      window.removeEventListener("mouseup", fine);
      document.body.style.userSelect = "";
      onFineTrascinamento();
    };
    document.body.style.userSelect = "none";
    window.addEventListener("mousemove", muovi);
    window.addEventListener("mouseup", fine);
  };
  return (
    <div
      role="row"
      className="sticky top-0 z-20 flex border-b border-border-strong bg-zona-schede text-xs font-semibold uppercase tracking-wider text-muted-foreground"
      style={{ height: ALTEZZA_TESTATA_GANTT }}
    >
      {COLONNE_GANTT.map((c) => {
        const fisso = stileFisso(c.id, larghezze);
        return (
        <div
          key={c.id}
          role="columnheader"
          className={unisciClassi(
            "relative flex shrink-0 items-end px-1.5 pb-2",
            c.id === "nome" ? "justify-start" : "justify-end",
            fisso && unisciClassi(fisso.className, "z-[2] bg-zona-schede"),
          )}
          style={{ width: larghezze[c.id], left: fisso?.left }}
        >
          <span className="truncate">{c.header}</span>
          <span
            role="separator"
            aria-orientation="vertical"
            aria-label={`Resize ${c.header}`}
            onMouseDown={(e) => {
              e.preventDefault();
              iniziaTrascinamento(c.id, e.clientX);
            }}
            className="absolute inset-y-0 -right-1 z-10 w-2 cursor-col-resize hover:bg-ring/40"
          />
        </div>
        );
      })}
    </div>
  );
}

const RigaTabella = memo(function RigaTabella({
  riga,
  inizio,
  larghezze,
  attenuata,
  modifiche,
}: {
  riga: RigaGantt;
  inizio: number;
  larghezze: LarghezzeGantt;
  attenuata: boolean;
  modifiche: ModificheGantt;
}) {
  const modificabile = !riga.riepilogo;
  const cella = "flex h-full shrink-0 items-center overflow-hidden border-r border-border/60";
  return (
    <div
      role="row"
      data-uid={riga.uid}
      className={unisciClassi("absolute left-0 flex w-full border-b border-border/60 text-sm hover:bg-accent", attenuata && "opacity-40")}
      style={{ height: ALTEZZA_RIGA_GANTT, transform: `translateY(${inizio}px)` }}
    >
      <div
        role="gridcell"
        className={unisciClassi(cella, "sticky left-0 z-[1] justify-end bg-card px-1.5 text-xs text-muted-foreground tabular-num")}
        style={{ width: larghezze.wbs }}
      >
        <span className="truncate">{riga.wbs ?? "—"}</span>
      </div>
      <div
        role="gridcell"
        title={riga.nome}
        className={unisciClassi(
          cella,
          "sticky z-[1] bg-card px-1.5 shadow-[inset_-1px_0_0_hsl(var(--border))]",
          riga.riepilogo && "font-semibold",
        )}
        style={{ width: larghezze.nome, left: larghezze.wbs, paddingLeft: 6 + riga.livello * RIENTRO_LIVELLO }}
      >
        <span className="truncate">{riga.nome}</span>
      </div>
      <div role="gridcell" className={unisciClassi(cella, "text-xs")} style={{ width: larghezze.inizio }}>
        <CellaModificabileGantt
          valore={riga.inizio?.slice(0, 10) ?? ""}
          data
          etichetta={`Start of ${riga.nome}`}
          modificabile={modificabile}
          onSalva={(v) => modifiche.inizio(riga, v)}
        />
      </div>
      <div role="gridcell" className={unisciClassi(cella, "text-xs")} style={{ width: larghezze.fine }}>
        <CellaModificabileGantt
          valore={riga.fine?.slice(0, 10) ?? ""}
          data
          etichetta={`Finish of ${riga.nome}`}
          modificabile={modificabile}
          onSalva={(v) => modifiche.fine(riga, v)}
        />
      </div>
      <div role="gridcell" className={unisciClassi(cella, "text-xs")} style={{ width: larghezze.pred }}>
        <CellaModificabileGantt
          valore={riga.predecessori.join(", ")}
          data={false}
          etichetta={`Predecessors of ${riga.nome}`}
          modificabile={modificabile}
          onSalva={(v) => modifiche.predecessori(riga, v)}
        />
      </div>
      <div role="gridcell" className={unisciClassi(cella, "justify-end px-1.5 text-xs tabular-num")} style={{ width: larghezze.pct }}>
        {Math.round(riga.pct)}
      </div>
    </div>
  );
});

/** The table pane: the only pane that scrolls vertically; the time line follows its scroll position. */
export function TabellaGantt({
  righe,
  elementi,
  altezzaTotale,
  larghezze,
  onLarghezza,
  onFineTrascinamento,
  fuoriPerimetro,
  modifiche,
  areaRef,
  onScroll,
}: {
  righe: readonly RigaGantt[];
  elementi: VirtualItem[];
  altezzaTotale: number;
  larghezze: LarghezzeGantt;
  onLarghezza: (id: IdColonnaGantt, larghezza: number) => void;
  onFineTrascinamento: () => void;
  fuoriPerimetro: (riga: RigaGantt) => boolean;
  modifiche: ModificheGantt;
  areaRef: RefObject<HTMLDivElement | null>;
  onScroll: () => void;
}) {
  const larghezzaTotale = COLONNE_GANTT.reduce((s, c) => s + larghezze[c.id], 0);
  return (
    <div
      ref={areaRef}
      role="grid"
      aria-label="Gantt tasks"
      aria-rowcount={righe.length}
      onScroll={onScroll}
      className="h-full overflow-x-scroll overflow-y-auto bg-card"
    >
      <div style={{ width: larghezzaTotale, minWidth: "100%" }}>
        <Intestazione larghezze={larghezze} onLarghezza={onLarghezza} onFineTrascinamento={onFineTrascinamento} />
        <div className="relative" style={{ height: altezzaTotale }}>
          {elementi.map((v) => {
            const riga = righe[v.index];
            return (
              <RigaTabella
                key={riga.id}
                riga={riga}
                inizio={v.index * ALTEZZA_RIGA_GANTT}
                larghezze={larghezze}
                attenuata={fuoriPerimetro(riga)}
                modifiche={modifiche}
              />
            );
          })}
        </div>
      </div>
    </div>
  );
}
