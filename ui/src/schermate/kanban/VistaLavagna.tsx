import { useCallback, useMemo, useState } from "react";
import { createPortal } from "react-dom";
import {
  closestCorners,
  DndContext,
  getClientRect,
  DragOverlay,
  PointerSensor,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragStartEvent,
  type MeasuringConfiguration,
} from "@dnd-kit/core";
import { horizontalListSortingStrategy, SortableContext } from "@dnd-kit/sortable";
import { Button } from "@/componenti/Button";
import { ColonnaLavagna, type AzioniColonna } from "./ColonnaLavagna";
import { SagomaCarta, type AzioniCarta } from "./CardSottotask";
import { cartePerColonna, colonneOrdinate, idOrdineColonna, ordineConTrascinamento, spostamentoDaRilascio, type Spostamento } from "./logica";
import type { ColonnaKanban, SottotaskKanban, TaskKanban } from "./tipi";
import { CHIAVE_CARD_COLLASSATE, CHIAVE_COLONNE_COLLASSATE, usaInsiemePersistito } from "./usaInsiemePersistito";

/**
 * A card is dropped on cards and columns, a column on columns: each drag sees only the targets of its kind, so a
 * card never lands on a column's sortable shell nor a column on a card.
 */
const collisione: CollisionDetection = (args) => {
  const tipo = args.active.data.current?.tipo;
  const ammessi = tipo === "colonna" ? ["colonna"] : ["carta", "bersaglio-colonna"];
  return closestCorners({
    ...args,
    droppableContainers: args.droppableContainers.filter((c) => ammessi.includes(c.data.current?.tipo as string)),
  });
};

/**
 * The overlay is measured without its transform. Measured as drawn, on a busy board its first measure can land
 * after the pointer has already carried it some way, and the drop would then be judged that far again past the
 * pointer (a card let go over one column landing in the next).
 */
const misure: MeasuringConfiguration = {
  dragOverlay: { measure: (el) => getClientRect(el, { ignoreTransform: true }) },
};

function numeroDopo(prefisso: string, id: string | number): number {
  return Number(String(id).slice(prefisso.length));
}

export function VistaLavagna({
  colonne,
  carte,
  taskSullaLavagna,
  azioniColonna,
  azioniCarta,
  onSpostaCarta,
  onRiordina,
}: {
  colonne: ColonnaKanban[];
  carte: SottotaskKanban[];
  taskSullaLavagna: TaskKanban[];
  azioniColonna: Omit<AzioniColonna, "alternaCollassata">;
  azioniCarta: Omit<AzioniCarta, "alternaCompatta">;
  onSpostaCarta: (s: Spostamento) => void;
  onRiordina: (ordine: number[]) => void;
}) {
  const collassate = usaInsiemePersistito(CHIAVE_COLONNE_COLLASSATE);
  const compatte = usaInsiemePersistito(CHIAVE_CARD_COLLASSATE);
  const [trascinata, setTrascinata] = useState<number | null>(null);

  const ordinate = useMemo(() => colonneOrdinate(colonne), [colonne]);
  const gruppi = useMemo(() => cartePerColonna(ordinate, carte), [ordinate, carte]);
  const sensori = useSensors(useSensor(PointerSensor, { activationConstraint: { distance: 6 } }));

  const { alterna: alternaColonna } = collassate;
  const { alterna: alternaCarta } = compatte;
  const azioniCol = useMemo<AzioniColonna>(() => ({ ...azioniColonna, alternaCollassata: alternaColonna }), [azioniColonna, alternaColonna]);
  const azioniCar = useMemo<AzioniCarta>(() => ({ ...azioniCarta, alternaCompatta: alternaCarta }), [azioniCarta, alternaCarta]);

  const inizio = useCallback((e: DragStartEvent) => {
    if (e.active.data.current?.tipo === "carta") setTrascinata(numeroDopo("sub-", e.active.id));
  }, []);

  const fine = useCallback(
    (e: DragEndEvent) => {
      setTrascinata(null);
      const bersaglio = e.over?.id;
      if (e.active.data.current?.tipo === "colonna") {
        if (bersaglio === undefined) return;
        const ordine = ordineConTrascinamento(ordinate, numeroDopo("ordcol-", e.active.id), numeroDopo("ordcol-", bersaglio));
        if (ordine) onRiordina(ordine);
        return;
      }
      const s = spostamentoDaRilascio(numeroDopo("sub-", e.active.id), bersaglio, gruppi);
      if (s) onSpostaCarta(s);
    },
    [gruppi, ordinate, onRiordina, onSpostaCarta],
  );

  const tutteCollassate = ordinate.length > 0 && ordinate.every((c) => collassate.ids.has(c.id));
  const cartaTrascinata = trascinata === null ? undefined : carte.find((k) => k.id === trascinata);

  return (
    <div className="flex min-h-0 flex-col gap-2">
      <div className="flex items-center gap-2">
        {tutteCollassate ? (
          <Button type="button" variant="outline" size="sm" onClick={collassate.svuota}>
            Expand columns
          </Button>
        ) : (
          <Button type="button" variant="outline" size="sm" onClick={() => collassate.sostituisci(ordinate.map((c) => c.id))}>
            Collapse columns
          </Button>
        )}
        {compatte.ids.size > 0 ? (
          <Button type="button" variant="outline" size="sm" onClick={compatte.svuota}>
            Expand cards
          </Button>
        ) : (
          <Button type="button" variant="outline" size="sm" onClick={() => compatte.sostituisci(carte.map((k) => k.id))}>
            Compact cards
          </Button>
        )}
      </div>
      <DndContext
        sensors={sensori}
        collisionDetection={collisione}
        measuring={misure}
        onDragStart={inizio}
        onDragEnd={fine}
        onDragCancel={() => setTrascinata(null)}
      >
        <SortableContext items={ordinate.map((c) => idOrdineColonna(c.id))} strategy={horizontalListSortingStrategy}>
          <div className="flex items-stretch gap-3 overflow-x-auto pb-2" aria-label="Board columns">
            {ordinate.map((c, i) => (
              <ColonnaLavagna
                key={c.id}
                colonna={c}
                carte={gruppi.get(c.id) ?? []}
                prima={i === 0}
                ultima={i === ordinate.length - 1}
                collassata={collassate.ids.has(c.id)}
                compatte={compatte.ids}
                taskSullaLavagna={taskSullaLavagna}
                azioni={azioniCol}
                azioniCarta={azioniCar}
              />
            ))}
          </div>
        </SortableContext>
        {/* In the body: an ancestor with a transform (the window's panels) would make the overlay's fixed position
            relative to it, and the drop would then be judged at a point other than where the card is drawn. */}
        {createPortal(<DragOverlay>{cartaTrascinata ? <SagomaCarta carta={cartaTrascinata} /> : null}</DragOverlay>, document.body)}
      </DndContext>
    </div>
  );
}
