// The header block that stays on top while the grid scrolls: titles (sort, drag to reorder, resize) and the
// filter boxes underneath, both in the displayed column order.
import { memo, type CSSProperties } from "react";
import type { Column, Header, Table } from "@tanstack/react-table";
import {
  closestCenter,
  DndContext,
  KeyboardSensor,
  PointerSensor,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext, sortableKeyboardCoordinates, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ArrowDown, ArrowUp, ArrowUpDown } from "lucide-react";
import { unisciClassi } from "@/componenti";
import { spostaColonna } from "./logica";

export const ALTEZZA_RIGA_TITOLI = 32;
export const ALTEZZA_RIGA_FILTRI = 28;
export const ALTEZZA_TESTATA = ALTEZZA_RIGA_TITOLI + ALTEZZA_RIGA_FILTRI;
/** The rule that parts a column kept at the right edge from the cells scrolled under it. */
export const BORDO_FISSATA_DESTRA = "shadow-[inset_1px_0_0_hsl(var(--border))]";

/** Width and, for a pinned column, its place at the left or the right edge, drawn over the cells scrolled under it. */
export function stileColonna<R>(colonna: Column<R, unknown>, livello: number): CSSProperties {
  const fissata = colonna.getIsPinned();
  return {
    width: colonna.getSize(),
    minWidth: colonna.getSize(),
    ...(fissata === "left" ? { position: "sticky", left: colonna.getStart("left"), zIndex: livello } : {}),
    ...(fissata === "right" ? { position: "sticky", right: colonna.getAfter("right"), zIndex: livello } : {}),
  };
}

/** The headers in the order the row draws its cells: those pinned left, the others, those pinned right. */
export function inOrdineDisegnato<T extends { column: { getIsPinned: () => false | "left" | "right" } }>(voci: readonly T[]): T[] {
  return [
    ...voci.filter((h) => h.column.getIsPinned() === "left"),
    ...voci.filter((h) => !h.column.getIsPinned()),
    ...voci.filter((h) => h.column.getIsPinned() === "right"),
  ];
}

export function titoloColonna<R>(colonna: Column<R, unknown>): string {
  const h = colonna.columnDef.header;
  return typeof h === "string" ? h : colonna.id;
}

function TitoloColonna<R>({ header }: { header: Header<R, unknown> }) {
  const colonna = header.column;
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: colonna.id });
  const ordinato = colonna.getIsSorted();
  const ordinabile = colonna.getCanSort();
  const destra = colonna.columnDef.meta?.align === "right";
  const stile: CSSProperties = {
    ...stileColonna(colonna, 30),
    transform: CSS.Translate.toString(transform),
    transition,
    opacity: isDragging ? 0.6 : 1,
    ...(isDragging ? { zIndex: 40 } : {}),
  };
  return (
    <div
      ref={setNodeRef}
      role="columnheader"
      aria-sort={ordinato === "asc" ? "ascending" : ordinato === "desc" ? "descending" : undefined}
      style={stile}
      className={unisciClassi("relative flex h-full items-center border-r bg-zona-schede", colonna.getIsPinned() === "right" && BORDO_FISSATA_DESTRA)}
    >
      <div
        {...attributes}
        {...listeners}
        // dnd-kit gives the item role="button"; the header keeps its own semantics and the title stays a control.
        role="button"
        aria-label={ordinabile ? `Sort by ${titoloColonna(colonna)}` : titoloColonna(colonna)}
        onClick={ordinabile ? colonna.getToggleSortingHandler() : undefined}
        className={unisciClassi(
          "flex h-full min-w-0 flex-1 cursor-default select-none items-center gap-1 px-2 text-xs font-semibold text-muted-foreground outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring",
          destra && "justify-end text-right",
        )}
      >
        <span className="truncate">{titoloColonna(colonna)}</span>
        {ordinato === "asc" && <ArrowUp aria-hidden className="size-3 shrink-0" />}
        {ordinato === "desc" && <ArrowDown aria-hidden className="size-3 shrink-0" />}
        {!ordinato && ordinabile && <ArrowUpDown aria-hidden className="size-3 shrink-0 opacity-30" />}
      </div>
      {colonna.getCanResize() && (
        <div
          aria-hidden
          onMouseDown={header.getResizeHandler()}
          onTouchStart={header.getResizeHandler()}
          onClick={(e) => e.stopPropagation()}
          className={unisciClassi(
            "absolute right-0 top-0 h-full w-1 cursor-col-resize touch-none select-none hover:bg-ring/60",
            colonna.getIsResizing() && "bg-ring",
          )}
        />
      )}
    </div>
  );
}

function FiltroColonna<R>({ colonna }: { colonna: Column<R, unknown> }) {
  const visibile = colonna.getCanFilter() && colonna.columnDef.meta?.filterable !== false;
  return (
    <div
      style={stileColonna(colonna, 30)}
      className={unisciClassi("flex h-full items-center border-r bg-zona-schede px-1", colonna.getIsPinned() === "right" && BORDO_FISSATA_DESTRA)}
    >
      {visibile && (
        <input
          value={(colonna.getFilterValue() as string | undefined) ?? ""}
          onChange={(e) => colonna.setFilterValue(e.target.value)}
          placeholder="Filter…"
          aria-label={`Filter ${titoloColonna(colonna)}`}
          className="h-5 w-full min-w-0 rounded-sm border border-input bg-background px-1.5 text-xs outline-none focus-visible:ring-1 focus-visible:ring-ring"
        />
      )}
    </div>
  );
}

/**
 * The header, drawn again only when what it shows changes: the table object keeps its identity, so the parts of its
 * state the header reads come as props of their own, and a scroll of the rows leaves the header alone.
 */
export const IntestazioneGriglia = memo(
  Intestazione,
  (a, b) =>
    a.table === b.table &&
    a.larghezza === b.larghezza &&
    a.dipendenze.length === b.dipendenze.length &&
    a.dipendenze.every((d, i) => d === b.dipendenze[i]),
) as typeof Intestazione;

function Intestazione<R>({
  table,
  larghezza,
}: {
  table: Table<R>;
  larghezza: number;
  /** Compared by identity only: the header reads them through `table`. */
  dipendenze: readonly unknown[];
}) {
  const sensori = useSensors(
    // A plain click still sorts: a drag starts only after 4 pixels.
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const gruppo = table.getHeaderGroups().at(-1);
  const intestazioni = gruppo ? inOrdineDisegnato(gruppo.headers) : [];
  // Pinned headers come first (or last) in the row whatever the column order, so the list must follow what is drawn.
  const visibili = intestazioni.map((h) => h.column.id);

  const finisci = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    table.setColumnOrder((ordine) => spostaColonna(ordine, String(active.id), String(over.id)));
  };

  return (
    <div className="sticky top-0 z-20" style={{ width: larghezza, minWidth: "100%" }}>
      <DndContext sensors={sensori} collisionDetection={closestCenter} onDragEnd={finisci}>
        <SortableContext items={visibili} strategy={horizontalListSortingStrategy}>
          <div role="row" className="flex border-b bg-zona-schede" style={{ height: ALTEZZA_RIGA_TITOLI }}>
            {intestazioni.map((h) => (
              <TitoloColonna key={h.id} header={h} />
            ))}
            <div className="flex-1 bg-zona-schede" />
          </div>
        </SortableContext>
      </DndContext>
      <div className="flex border-b bg-zona-schede" style={{ height: ALTEZZA_RIGA_FILTRI }}>
        {intestazioni.map((h) => (
          <FiltroColonna key={h.id} colonna={h.column} />
        ))}
        <div className="flex-1 bg-zona-schede" />
      </div>
    </div>
  );
}
