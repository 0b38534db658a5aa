import { useRef } from "react";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useVirtualizer } from "@tanstack/react-virtual";
import { CardSottotask, type AzioniCarta } from "./CardSottotask";
import { idCarta } from "./logica";
import type { SottotaskKanban } from "./tipi";

const ALTEZZA_STIMATA = 92;
const ALTEZZA_STIMATA_COMPATTA = 44;

/**
 * The cards of one column in a scrolling list that draws only the cards in view (and a few around them). A column
 * of hundreds of cards then costs what a screenful costs, both to show and while a drag re-renders every sortable
 * card; dnd-kit only knows the drawn cards, which are the only ones a pointer can reach, and scrolls the list when
 * a drag nears its edge.
 */
export function ListaCarte({
  carte,
  compatte,
  azioni,
}: {
  carte: SottotaskKanban[];
  compatte: Set<number>;
  azioni: AzioniCarta;
}) {
  const contenitore = useRef<HTMLDivElement>(null);
  const virtualizzatore = useVirtualizer({
    count: carte.length,
    getScrollElement: () => contenitore.current,
    estimateSize: (i) => (compatte.has(carte[i].id) ? ALTEZZA_STIMATA_COMPATTA : ALTEZZA_STIMATA),
    getItemKey: (i) => carte[i].id,
    overscan: 6,
  });
  return (
    <SortableContext items={carte.map((k) => idCarta(k.id))} strategy={verticalListSortingStrategy}>
      <div ref={contenitore} className="max-h-[calc(100vh-18rem)] min-h-0 overflow-y-auto px-1.5">
        <ul className="relative w-full" style={{ height: virtualizzatore.getTotalSize() }}>
          {virtualizzatore.getVirtualItems().map((v) => {
            const k = carte[v.index];
            return (
              <CardSottotask
                key={k.id}
                carta={k}
                compatta={compatte.has(k.id)}
                azioni={azioni}
                misura={virtualizzatore.measureElement}
                indice={v.index}
                alto={v.start}
              />
            );
          })}
        </ul>
      </div>
    </SortableContext>
  );
}
