import { memo, useCallback } from "react";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import type { DraggableSyntheticListeners } from "@dnd-kit/core";
import { GripVertical, MessageSquare, Pencil, Trash2 } from "lucide-react";
import { unisciClassi } from "@/componenti/classi";
import { formatoNumero2 } from "@/formati";
import { classiColore } from "./colori";
import { idCarta } from "./logica";
import { SelettoreColore } from "./SelettoreColore";
import type { SottotaskKanban } from "./tipi";

/** What a card can ask of the board; each takes the card's id so that one set of callbacks serves every card. */
export interface AzioniCarta {
  alternaCompatta: (id: number) => void;
  apriNote: (id: number) => void;
  modifica: (id: number) => void;
  elimina: (id: number) => void;
  colore: (id: number, colore: string | null) => void;
}

const iconaPiccola =
  "inline-flex size-6 shrink-0 items-center justify-center rounded text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring [&_svg]:size-3.5";

/**
 * The sortable shell of a card. dnd-kit re-renders every sortable while a drag moves over the board; the shell is
 * cheap, and the body below is memoised, so a board of thousands of cards stays smooth.
 */
export function CardSottotask({
  carta,
  compatta,
  azioni,
  misura,
  indice,
  alto,
}: {
  carta: SottotaskKanban;
  compatta: boolean;
  azioni: AzioniCarta;
  /** The list's measuring ref: cards differ in height (long names wrap, compact cards are short). */
  misura: (el: HTMLElement | null) => void;
  indice: number;
  /** Offset of the card in its list; `top`, since dnd-kit owns the transform. */
  alto: number;
}) {
  const { setNodeRef, setActivatorNodeRef, listeners, attributes, transform, transition, isDragging } = useSortable({
    id: idCarta(carta.id),
    data: { tipo: "carta" },
  });
  const riferimento = useCallback(
    (el: HTMLLIElement | null) => {
      setNodeRef(el);
      misura(el);
    },
    [setNodeRef, misura],
  );
  return (
    <li
      ref={riferimento}
      data-index={indice}
      style={{
        position: "absolute",
        top: alto,
        left: 0,
        width: "100%",
        paddingBottom: 6,
        transform: CSS.Translate.toString(transform),
        transition,
        opacity: isDragging ? 0.4 : undefined,
      }}
      data-carta={carta.id}
    >
      <CorpoCarta
        carta={carta}
        compatta={compatta}
        azioni={azioni}
        maniglia={setActivatorNodeRef}
        listeners={listeners}
        attributi={attributes}
      />
    </li>
  );
}

const CorpoCarta = memo(function CorpoCarta({
  carta,
  compatta,
  azioni,
  maniglia,
  listeners,
  attributi,
}: {
  carta: SottotaskKanban;
  compatta: boolean;
  azioni: AzioniCarta;
  maniglia: (el: HTMLElement | null) => void;
  listeners: DraggableSyntheticListeners;
  attributi: object;
}) {
  return (
    <div className={unisciClassi("rounded-md border bg-background shadow-xs", classiColore(carta.colore))}>
      <div className="flex items-start gap-1 p-1.5">
        <button
          type="button"
          ref={maniglia}
          {...attributi}
          {...listeners}
          aria-label={`Drag sub-task ${carta.nome}`}
          className={unisciClassi(iconaPiccola, "cursor-grab touch-none active:cursor-grabbing")}
        >
          <GripVertical />
        </button>
        <button
          type="button"
          aria-label={compatta ? `Expand sub-task ${carta.nome}` : `Compact sub-task ${carta.nome}`}
          onClick={() => azioni.alternaCompatta(carta.id)}
          className="min-w-0 flex-1 rounded text-left outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          <div className="break-words text-sm font-medium leading-snug">{carta.nome}</div>
          {!compatta && (
            <div className="truncate text-xs text-muted-foreground">
              {carta.taskUid} · {carta.taskNome}
            </div>
          )}
        </button>
        <button
          type="button"
          aria-label={`Notes on ${carta.nome} (${carta.numeroNote})`}
          onClick={() => azioni.apriNote(carta.id)}
          className={unisciClassi(iconaPiccola, "w-auto gap-0.5 px-1 text-xs")}
        >
          <MessageSquare />
          {carta.numeroNote > 0 && <span className="tabular-nums">{carta.numeroNote}</span>}
        </button>
        <span className="shrink-0 pt-1 text-xs font-semibold tabular-nums">{formatoNumero2(carta.puntiEffort)} h</span>
      </div>
      {!compatta && (
        <div className="flex items-center justify-between gap-1 border-t px-1.5 py-1">
          <SelettoreColore
            didascalia={`Color of sub-task ${carta.nome}`}
            valore={carta.colore}
            onScegli={(c) => azioni.colore(carta.id, c)}
          />
          <div className="flex items-center">
            <button type="button" aria-label={`Edit sub-task ${carta.nome}`} onClick={() => azioni.modifica(carta.id)} className={iconaPiccola}>
              <Pencil />
            </button>
            <button type="button" aria-label={`Remove sub-task ${carta.nome}`} onClick={() => azioni.elimina(carta.id)} className={unisciClassi(iconaPiccola, "hover:text-destructive")}>
              <Trash2 />
            </button>
          </div>
        </div>
      )}
    </div>
  );
});

/** What follows the pointer during a drag: the card's name and hours, in its colour. */
export function SagomaCarta({ carta }: { carta: SottotaskKanban }) {
  return (
    <div className={unisciClassi("w-64 rounded-md border bg-background p-2 shadow-lg", classiColore(carta.colore))}>
      <div className="text-sm font-medium">{carta.nome}</div>
      <div className="text-xs font-semibold tabular-nums">{formatoNumero2(carta.puntiEffort)} h</div>
    </div>
  );
}
