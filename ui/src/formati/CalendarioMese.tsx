import { useState } from "react";
import { ChevronLeft, ChevronRight, ChevronsLeft, ChevronsRight } from "lucide-react";
import { unisciClassi } from "@/componenti/classi";
import { INTESTAZIONI_GIORNI, NOMI_MESI, componiData, giornoSettimana, giorniNelMese, oggi } from "./date";

export interface Mese {
  anno: number;
  mese: number;
}

/** Moves a month view by whole months, across year ends. */
export function spostaMese({ anno, mese }: Mese, delta: number): Mese {
  const indice = anno * 12 + (mese - 1) + delta;
  return { anno: Math.floor(indice / 12), mese: (indice % 12) + 1 };
}

/** The cells of a month: null for a blank, else the day number; always a whole number of weeks. */
export function celleMese({ anno, mese }: Mese): (number | null)[] {
  const celle: (number | null)[] = Array(giornoSettimana(anno, mese, 1)).fill(null);
  for (let g = 1; g <= giorniNelMese(anno, mese); g++) celle.push(g);
  while (celle.length % 7 !== 0) celle.push(null);
  return celle;
}

function meseDi(data: string): Mese {
  return { anno: Number(data.slice(0, 4)), mese: Number(data.slice(5, 7)) };
}

function BottoneNavigazione({ etichetta, onClick, children }: { etichetta: string; onClick: () => void; children: React.ReactNode }) {
  return (
    <button
      type="button"
      aria-label={etichetta}
      title={etichetta}
      onClick={onClick}
      className="inline-flex size-7 items-center justify-center rounded-md text-muted-foreground hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring outline-none"
    >
      {children}
    </button>
  );
}

/** A month of days to pick from; it opens on the chosen day's month, or on today's. */
export function CalendarioMese({ valore, onScegli }: { valore?: string | null; onScegli: (data: string) => void }) {
  const [vista, setVista] = useState<Mese>(() => meseDi(valore || oggi()));
  const adesso = oggi();
  const celle = celleMese(vista);

  return (
    <div className="w-64 select-none p-2 text-sm">
      <div className="mb-2 flex items-center gap-0.5">
        <BottoneNavigazione etichetta="Previous year" onClick={() => setVista((v) => spostaMese(v, -12))}>
          <ChevronsLeft className="size-4" />
        </BottoneNavigazione>
        <BottoneNavigazione etichetta="Previous month" onClick={() => setVista((v) => spostaMese(v, -1))}>
          <ChevronLeft className="size-4" />
        </BottoneNavigazione>
        <div className="flex-1 text-center font-semibold" aria-live="polite">
          {NOMI_MESI[vista.mese - 1]} {vista.anno}
        </div>
        <BottoneNavigazione etichetta="Next month" onClick={() => setVista((v) => spostaMese(v, 1))}>
          <ChevronRight className="size-4" />
        </BottoneNavigazione>
        <BottoneNavigazione etichetta="Next year" onClick={() => setVista((v) => spostaMese(v, 12))}>
          <ChevronsRight className="size-4" />
        </BottoneNavigazione>
      </div>
      <div className="grid grid-cols-7 gap-0.5 text-center">
        {INTESTAZIONI_GIORNI.map((g, i) => (
          <div
            key={g}
            className={unisciClassi("py-1 text-xs font-medium text-muted-foreground", i >= 5 && "opacity-60")}
          >
            {g}
          </div>
        ))}
        {celle.map((g, i) => {
          if (g === null) return <div key={`v${i}`} data-vuota="" />;
          const data = componiData(vista.anno, vista.mese, g)!;
          const scelto = data === valore;
          const fineSettimana = i % 7 >= 5;
          return (
            <button
              key={data}
              type="button"
              aria-label={data}
              aria-pressed={scelto}
              onClick={() => onScegli(data)}
              className={unisciClassi(
                "h-8 rounded-md text-sm tabular-num outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring",
                fineSettimana && "text-muted-foreground",
                data === adesso && "font-bold text-zona-accento",
                scelto && "bg-zona-accento font-semibold text-white hover:bg-zona-accento",
              )}
            >
              {g}
            </button>
          );
        })}
      </div>
      <div className="mt-2 flex justify-between border-t pt-2">
        <button
          type="button"
          className="rounded-md px-2 py-1 text-xs hover:bg-accent"
          onClick={() => setVista(meseDi(oggi()))}
        >
          This month
        </button>
        <button
          type="button"
          className="rounded-md px-2 py-1 text-xs font-medium text-zona-accento hover:bg-accent"
          onClick={() => onScegli(oggi())}
        >
          Today
        </button>
      </div>
    </div>
  );
}
