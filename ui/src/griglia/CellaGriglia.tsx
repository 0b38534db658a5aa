import { useEffect, useLayoutEffect, useRef, type ReactNode } from "react";
import { Tooltip } from "radix-ui";
import { Lock } from "lucide-react";
import { TooltipContent, unisciClassi } from "@/componenti";
import { interpretaData, SceltaData, versoCalendario } from "@/formati";
import { azioneTastoCella, azioneTastoEditor, type Direzione } from "./logica";
import type { TipoCella } from "./tipi";

export interface CellaGrigliaProps {
  /** The raw value as text (the empty text for a missing value). */
  value: string;
  /** What to show instead of the value while not editing. */
  display?: ReactNode;
  data?: boolean;
  kind: TipoCella;
  editable: boolean;
  align?: "left" | "right";
  placeholder?: string;
  isActive: boolean;
  isEditing: boolean;
  lockedReason?: string | null;
  onActivate: () => void;
  onStartEdit: () => void;
  /** A commit, and where the active cell goes afterwards (nowhere for a blur or a calendar choice). */
  onCommit: (testo: string, poi?: Direzione) => void;
  onCancelEdit: () => void;
  onNavigate: (direzione: Direzione) => void;
  onFillDown: () => void;
}

export const SFONDO_TIPO: Record<TipoCella, string> = {
  input: "bg-cell-input/60 focus:ring-1 focus:ring-inset focus:ring-cell-input-border",
  calcolato: "bg-cell-calcolato text-cell-calcolato-fg",
  provvisorio: "bg-cell-provvisorio",
  conflitto: "bg-cell-conflitto",
  normale: "",
};

/** An editable cell while it is not being edited; the grid draws its inactive cells with the same classes. */
export const CLASSI_CELLA_A_RIPOSO = "flex h-full w-full items-center gap-1 px-2 text-sm outline-none";

// Filter boxes and forms keep the focus: an active cell only takes it from elements that are not text entry.
function focusInCampo(): boolean {
  const a = document.activeElement;
  return a instanceof HTMLInputElement || a instanceof HTMLTextAreaElement || a instanceof HTMLSelectElement;
}

function CasellaModifica({
  valore,
  align,
  placeholder,
  data,
  onCommit,
  onCancel,
}: {
  valore: string;
  align: "left" | "right";
  placeholder?: string;
  data?: boolean;
  onCommit: (testo: string, poi?: Direzione) => void;
  onCancel: () => void;
}) {
  const ref = useRef<HTMLInputElement>(null);
  // Enter commits and then the box loses the focus: the second commit must not happen.
  const chiuso = useRef(false);

  useLayoutEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);

  const conferma = (poi?: Direzione) => {
    if (chiuso.current) return;
    chiuso.current = true;
    onCommit(ref.current?.value ?? valore, poi);
  };

  return (
    <div className="flex h-full w-full items-center gap-1 pr-1">
      <input
        ref={ref}
        defaultValue={valore}
        placeholder={placeholder}
        aria-label="Cell value"
        className={unisciClassi(
          "h-full min-w-0 flex-1 bg-transparent px-2 text-sm outline-none",
          align === "right" && "text-right tabular-num",
        )}
        onKeyDown={(e) => {
          if (e.nativeEvent.isComposing) return;
          const azione = azioneTastoEditor(e);
          if (!azione) return;
          e.preventDefault();
          e.stopPropagation();
          if (azione.tipo === "annulla") {
            chiuso.current = true;
            onCancel();
          } else conferma(azione.direzione);
        }}
        onBlur={(e) => {
          if (!versoCalendario(e)) conferma();
        }}
      />
      {data && (
        <SceltaData
          valore={interpretaData(valore) ?? null}
          onScegli={(giorno) => {
            chiuso.current = true;
            onCommit(giorno);
          }}
        />
      )}
    </div>
  );
}

/** The grid's own editable cell: shows, activates, edits and commits one value. */
export function CellaGriglia({
  value,
  display,
  data,
  kind,
  editable,
  align = "left",
  placeholder,
  isActive,
  isEditing,
  lockedReason,
  onActivate,
  onStartEdit,
  onCommit,
  onCancelEdit,
  onNavigate,
  onFillDown,
}: CellaGrigliaProps) {
  const ref = useRef<HTMLDivElement>(null);

  // Without preventScroll a row coming back into the rendered range while the user scrolls would pull the view
  // back to it; keyboard moves bring the cell into view themselves.
  useEffect(() => {
    if (isActive && !isEditing && !focusInCampo()) ref.current?.focus({ preventScroll: true });
  }, [isActive, isEditing]);

  // A focused cell that stops being the active one (scrolled out of the rendered rows, its element now showing
  // another row) or turns into its edit box hands the focus to the grid, so that the keys keep working from the
  // active cell and never act on the row that took its place.
  useLayoutEffect(() => {
    const el = ref.current;
    return () => {
      if (el && document.activeElement === el) el.closest<HTMLElement>("[role=grid]")?.focus({ preventScroll: true });
    };
  }, [isActive, isEditing]);

  if (isEditing) {
    return (
      <div className={unisciClassi("h-full w-full outline-2 -outline-offset-2 outline-ring", SFONDO_TIPO[kind])}>
        {/* Keyed on the stored value: a reload that changes it starts the box again from the new value. */}
        <CasellaModifica
          key={value}
          valore={value}
          align={align}
          placeholder={placeholder}
          data={data}
          onCommit={onCommit}
          onCancel={onCancelEdit}
        />
      </div>
    );
  }

  const vuota = display === undefined && value === "";
  const bloccata = !editable && !!lockedReason;
  const cella = (
    <div
      ref={ref}
      tabIndex={-1}
      data-attiva={isActive ? "" : undefined}
      className={unisciClassi(
        CLASSI_CELLA_A_RIPOSO,
        SFONDO_TIPO[kind],
        align === "right" && "justify-end text-right tabular-num",
        isActive && "outline-2 -outline-offset-2 outline-ring",
        kind === "calcolato" && "cursor-not-allowed",
      )}
      onClick={onActivate}
      onDoubleClick={() => {
        if (editable) onStartEdit();
      }}
      onKeyDown={(e) => {
        // Keys typed in the calendar pop-up bubble here through the React tree; they are the calendar's.
        if (e.target !== e.currentTarget) return;
        const azione = azioneTastoCella(e, editable);
        if (!azione) return;
        e.preventDefault();
        e.stopPropagation();
        if (azione.tipo === "modifica") onStartEdit();
        else if (azione.tipo === "riempi") onFillDown();
        else onNavigate(azione.direzione);
      }}
    >
      <span className={unisciClassi("min-w-0 flex-1 truncate", vuota && "text-muted-foreground")}>
        {display !== undefined ? display : value !== "" ? value : placeholder}
      </span>
      {bloccata && <Lock aria-hidden className="size-3 shrink-0 text-muted-foreground" />}
      {data && editable && isActive && (
        <SceltaData valore={interpretaData(value) ?? null} onScegli={(giorno) => onCommit(giorno)} />
      )}
    </div>
  );

  if (!bloccata) return cella;
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>{cella}</Tooltip.Trigger>
      <TooltipContent>{lockedReason}</TooltipContent>
    </Tooltip.Root>
  );
}
