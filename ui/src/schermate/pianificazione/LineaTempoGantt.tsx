import { memo, useEffect, useMemo, useState, type RefObject } from "react";
import type { VirtualItem } from "@tanstack/react-virtual";
import { unisciClassi } from "@/componenti/classi";
import {
  ALTEZZA_BARRA,
  ALTEZZA_BASELINE,
  ALTEZZA_RIEPILOGO,
  ALTEZZA_RIGA_GANTT,
  ALTEZZA_TESTATA_GANTT,
  fasceMesi,
  LATO_MILESTONE,
  type BarraGantt,
  type FasciaMese,
  type ImpaginazioneGantt,
} from "./impaginaGantt";
import { SuggerimentoBarra, type PosizioneSuggerimento } from "./SuggerimentoBarra";
import type { RigaGantt } from "./tipi";

// Days drawn beyond each side of the visible stretch, so a short horizontal scroll never shows a blank edge.
const GIORNI_OLTRE = 30;

const CENTRO = ALTEZZA_RIGA_GANTT / 2;
const Y_BARRA = (ALTEZZA_RIGA_GANTT - ALTEZZA_BARRA) / 2 - 2;

const Barra = memo(function Barra({
  barra,
  onSopra,
  onVia,
}: {
  barra: BarraGantt;
  onSopra: (p: PosizioneSuggerimento) => void;
  onVia: () => void;
}) {
  const eventi = {
    onMouseMove: (e: React.MouseEvent) => onSopra({ id: barra.id, x: e.clientX, y: e.clientY }),
    onMouseLeave: onVia,
  };
  if (barra.milestone) {
    return (
      <div
        {...eventi}
        data-barra={barra.id}
        className={unisciClassi("absolute rotate-45 rounded-[1px]", barra.critico ? "bg-semaforo-rosso" : "bg-zona-accento")}
        style={{
          left: barra.x - LATO_MILESTONE / 2,
          top: CENTRO - LATO_MILESTONE / 2,
          width: LATO_MILESTONE,
          height: LATO_MILESTONE,
        }}
      />
    );
  }
  if (barra.riepilogo) {
    return (
      <div
        data-barra={barra.id}
        className="absolute border-x-2 border-t-[3px] border-foreground/75"
        style={{ left: barra.xInizio, width: barra.larghezza, top: CENTRO - ALTEZZA_RIEPILOGO / 2, height: ALTEZZA_RIEPILOGO }}
      />
    );
  }
  const pieno = Math.min(Math.max(barra.pct, 0), 100);
  return (
    <>
      {barra.baseline && (
        <div
          className="absolute rounded-[1px] bg-muted-foreground/45"
          style={{ left: barra.baseline.x, width: barra.baseline.larghezza, top: Y_BARRA + ALTEZZA_BARRA + 2, height: ALTEZZA_BASELINE }}
        />
      )}
      <div
        {...eventi}
        data-barra={barra.id}
        className={unisciClassi(
          "absolute overflow-hidden rounded-sm bg-zona-accento/35",
          barra.critico && "border-2 border-semaforo-rosso",
        )}
        style={{ left: barra.x, width: barra.larghezza, top: Y_BARRA, height: ALTEZZA_BARRA }}
      >
        <div className="h-full bg-zona-accento" style={{ width: `${pieno}%` }} />
      </div>
    </>
  );
});

/**
 * A month's band and its label. A band narrower than "Aug 2026" (a month cut by the chart's range, any month at the
 * Month and Quarter zooms) shows "Aug", or "A", or nothing, never a label cut in the middle: the pieces are items of
 * a wrapping row one band high, and a piece that does not fit goes to the next row, which the band hides. The first
 * item, empty but one band high, lets even the initial leave the first row. The tooltip keeps the whole label.
 */
function EtichettaMese({ fascia }: { fascia: FasciaMese }) {
  const [mese = "", anno] = fascia.etichetta.split(" ");
  return (
    <div
      title={fascia.etichetta}
      className="absolute top-0 flex h-5 flex-wrap content-start overflow-hidden border-l border-border-strong px-1 leading-5 font-semibold text-foreground"
      style={{ left: fascia.left, width: fascia.larghezza }}
    >
      <span aria-hidden="true" className="h-5 w-0" />
      <span>{mese.slice(0, 1)}</span>
      <span className="whitespace-nowrap">{mese.slice(1)}</span>
      {anno !== undefined && <span className="whitespace-nowrap">{"\u00a0" + anno}</span>}
    </div>
  );
}

function Intestazione({ geo, px, da, a }: { geo: ImpaginazioneGantt; px: number; da: number; a: number }) {
  const fasce = useMemo(() => fasceMesi(geo.giorni, px), [geo, px]);
  const sinistra = da * px;
  const destra = a * px;
  return (
    <div
      data-gantt-mesi=""
      className="sticky top-0 z-20 border-b border-border-strong bg-zona-schede text-xs"
      style={{ height: ALTEZZA_TESTATA_GANTT, width: geo.larghezzaPx }}
    >
      {fasce
        .filter((f) => f.left + f.larghezza >= sinistra && f.left <= destra)
        .map((f) => (
          <EtichettaMese key={f.etichetta} fascia={f} />
        ))}
      {px >= 8 &&
        geo.giorni.slice(da, a).map((g, k) => (
          <div
            key={g.giorno}
            className={unisciClassi(
              "absolute bottom-0 flex h-[22px] items-center justify-center tabular-num",
              g.festivo ? "font-bold text-ambra" : g.weekend ? "text-muted-foreground/70" : "text-muted-foreground",
            )}
            style={{ left: (da + k) * px, width: px }}
          >
            {Number(g.iso.slice(8, 10))}
          </div>
        ))}
    </div>
  );
}

function Frecce({
  geo,
  px,
  primo,
  ultimo,
}: {
  geo: ImpaginazioneGantt;
  px: number;
  primo: number;
  ultimo: number;
}) {
  const visibili = geo.frecce.filter((f) => f.da >= primo - 1 && f.da <= ultimo + 1 && f.a >= primo - 1 && f.a <= ultimo + 1);
  if (visibili.length === 0) return null;
  const y = (i: number) => i * ALTEZZA_RIGA_GANTT + CENTRO;
  return (
    <svg className="pointer-events-none absolute top-0 left-0 overflow-visible text-muted-foreground" width={geo.larghezzaPx} height={1}>
      <defs>
        <marker id="gantt-punta" viewBox="0 0 8 8" refX="8" refY="4" markerWidth="6" markerHeight="6" markerUnits="userSpaceOnUse" orient="auto">
          <path d="M0,0 L8,4 L0,8 z" fill="currentColor" />
        </marker>
      </defs>
      {visibili.map((f, i) => (
        <path
          key={`${f.da}-${f.a}-${i}`}
          d={`M${f.xDa},${y(f.da)} H${f.xDa + px / 2} V${y(f.a)} H${f.xA}`}
          fill="none"
          stroke="currentColor"
          strokeWidth={1}
          markerEnd="url(#gantt-punta)"
        />
      ))}
    </svg>
  );
}

/**
 * The time line. It scrolls sideways by itself and vertically only with the table, so it draws the rows the table
 * draws, and of the days only those near the visible stretch.
 */
export function LineaTempoGantt({
  righe,
  geo,
  px,
  elementi,
  altezzaTotale,
  statusDate,
  dipendenze,
  fuoriPerimetro,
  spiDi,
  areaRef,
}: {
  righe: readonly RigaGantt[];
  geo: ImpaginazioneGantt;
  px: number;
  elementi: VirtualItem[];
  altezzaTotale: number;
  statusDate: string | null;
  dipendenze: boolean;
  fuoriPerimetro: (riga: RigaGantt) => boolean;
  spiDi: (uid: string) => { presente: boolean; spi: number | null };
  areaRef: RefObject<HTMLDivElement | null>;
}) {
  const [finestra, setFinestra] = useState({ sinistra: 0, larghezza: 1200 });
  const [suggerimento, setSuggerimento] = useState<PosizioneSuggerimento | null>(null);

  useEffect(() => {
    const el = areaRef.current;
    if (!el) return;
    let richiesta = 0;
    const misura = () => {
      cancelAnimationFrame(richiesta);
      richiesta = requestAnimationFrame(() => setFinestra({ sinistra: el.scrollLeft, larghezza: el.clientWidth }));
    };
    misura();
    el.addEventListener("scroll", misura, { passive: true });
    const osservatore = new ResizeObserver(misura);
    osservatore.observe(el);
    return () => {
      cancelAnimationFrame(richiesta);
      el.removeEventListener("scroll", misura);
      osservatore.disconnect();
    };
  }, [areaRef]);

  const da = Math.max(0, Math.floor(finestra.sinistra / px) - GIORNI_OLTRE);
  const a = Math.min(geo.giorni.length, Math.ceil((finestra.sinistra + finestra.larghezza) / px) + GIORNI_OLTRE);
  const barraPerId = useMemo(() => new Map(geo.barre.map((b) => [b.id, b])), [geo]);
  const primo = elementi[0]?.index ?? 0;
  const ultimo = elementi[elementi.length - 1]?.index ?? -1;
  const xStato = useMemo(() => {
    if (!statusDate || geo.giorni.length === 0) return null;
    const g = geo.giorni.findIndex((d) => d.iso === statusDate);
    return g < 0 ? null : g * px;
  }, [statusDate, geo, px]);
  const rigaSuggerimento = suggerimento ? righe.find((r) => r.id === suggerimento.id) : undefined;

  return (
    <div ref={areaRef} className="relative h-full overflow-x-scroll overflow-y-hidden bg-card" aria-label="Gantt time line">
      <div className="relative" style={{ width: geo.larghezzaPx, height: ALTEZZA_TESTATA_GANTT + altezzaTotale }}>
        <Intestazione geo={geo} px={px} da={da} a={a} />
        <div className="absolute left-0" style={{ top: ALTEZZA_TESTATA_GANTT, width: geo.larghezzaPx, height: altezzaTotale }}>
          {geo.giorni.slice(da, a).map((g, k) =>
            g.festivo || g.weekend || px >= 4 ? (
              <div
                key={g.giorno}
                className={unisciClassi(
                  "absolute inset-y-0",
                  g.festivo ? "bg-ambra/25" : g.weekend ? "bg-muted-foreground/10" : "",
                  px >= 4 && "border-l border-border/50",
                )}
                style={{ left: (da + k) * px, width: px }}
              />
            ) : null,
          )}
          {elementi.map((v) => {
            const riga = righe[v.index];
            const barra = barraPerId.get(riga.id);
            return (
              <div
                key={riga.id}
                data-uid={riga.uid}
                className={unisciClassi("absolute left-0 w-full", fuoriPerimetro(riga) && "opacity-40")}
                style={{ top: v.index * ALTEZZA_RIGA_GANTT, height: ALTEZZA_RIGA_GANTT }}
              >
                {barra && <Barra barra={barra} onSopra={setSuggerimento} onVia={() => setSuggerimento(null)} />}
              </div>
            );
          })}
          {dipendenze && <Frecce geo={geo} px={px} primo={primo} ultimo={ultimo} />}
          {xStato !== null && xStato <= geo.larghezzaPx && (
            <div
              title={`Status date: ${statusDate}`}
              data-data-stato=""
              className="absolute inset-y-0 z-10 w-0.5 bg-semaforo-rosso"
              style={{ left: xStato }}
            />
          )}
        </div>
      </div>
      {rigaSuggerimento && suggerimento && (
        <SuggerimentoBarra riga={rigaSuggerimento} posizione={suggerimento} statusDate={statusDate} spi={spiDi(rigaSuggerimento.uid)} />
      )}
    </div>
  );
}
