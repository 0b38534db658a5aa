import { useLayoutEffect, useRef, useState } from "react";
import { interpretaData, SceltaData, versoCalendario } from "@/formati";
import { unisciClassi } from "@/componenti/classi";

/** What a committed text becomes: a date read leniently (else the text as typed), predecessors trimmed. */
export function valoreConfermato(testo: string, data: boolean): string {
  return data ? (interpretaData(testo) ?? testo.trim()) : testo.trim();
}

/**
 * A Gantt cell edited in place: a click opens a text field, Enter or leaving the field saves, Escape gives up.
 * Nothing is sent when the value is unchanged; the command's answer decides, and on a failure the cell shows its
 * stored value again.
 */
export function CellaModificabileGantt({
  valore,
  data,
  etichetta,
  modificabile,
  onSalva,
}: {
  valore: string;
  data: boolean;
  etichetta: string;
  modificabile: boolean;
  onSalva: (nuovo: string) => void;
}) {
  const [inModifica, setInModifica] = useState(false);
  if (!inModifica) {
    return (
      <button
        type="button"
        disabled={!modificabile}
        title={modificabile ? "Click to edit" : undefined}
        onClick={() => setInModifica(true)}
        className={unisciClassi(
          "h-full w-full truncate px-1.5 text-right tabular-num outline-none disabled:cursor-default",
          modificabile && "rounded-sm hover:bg-cell-input/60 focus-visible:ring-2 focus-visible:ring-ring",
          valore === "" && "text-muted-foreground",
        )}
      >
        {valore === "" ? "—" : valore}
      </button>
    );
  }
  return (
    <CasellaGantt
      valore={valore}
      data={data}
      etichetta={etichetta}
      onFine={(nuovo) => {
        setInModifica(false);
        if (nuovo !== null && nuovo !== valore) onSalva(nuovo);
      }}
    />
  );
}

function CasellaGantt({
  valore,
  data,
  etichetta,
  onFine,
}: {
  valore: string;
  data: boolean;
  etichetta: string;
  onFine: (nuovo: string | null) => void;
}) {
  const ref = useRef<HTMLInputElement>(null);
  // Enter blurs the field, which commits; Escape and the calendar end it first, so the blur must not commit again.
  const chiuso = useRef(false);
  useLayoutEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const chiudi = (nuovo: string | null) => {
    if (chiuso.current) return;
    chiuso.current = true;
    onFine(nuovo);
  };
  return (
    <div className="flex h-full w-full items-center gap-0.5 bg-background pr-0.5 ring-2 ring-inset ring-ring">
      <input
        ref={ref}
        defaultValue={valore}
        aria-label={etichetta}
        placeholder={data ? "YYYY-MM-DD" : "e.g. 3, 5SS, 7FS+2g"}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            ref.current?.blur();
          } else if (e.key === "Escape") {
            e.preventDefault();
            chiudi(null);
          }
        }}
        onBlur={(e) => {
          if (versoCalendario(e)) return;
          chiudi(valoreConfermato(e.currentTarget.value, data));
        }}
        className="h-full min-w-0 flex-1 bg-transparent px-1 text-right text-xs tabular-num outline-none"
      />
      {data && (
        <SceltaData
          valore={interpretaData(ref.current?.value ?? valore) ?? null}
          onScegli={(d) => chiudi(d)}
          className="size-5"
        />
      )}
    </div>
  );
}
