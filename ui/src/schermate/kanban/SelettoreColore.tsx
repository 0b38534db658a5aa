import { memo } from "react";
import { unisciClassi } from "@/componenti/classi";
import { COLORI_KANBAN } from "./colori";

/** The colour dots of a column or card: a dashed one for no colour, then the vocabulary in order. */
export const SelettoreColore = memo(function SelettoreColore({
  didascalia,
  valore,
  onScegli,
}: {
  didascalia: string;
  valore: string | null;
  onScegli: (colore: string | null) => void;
}) {
  const punto = "size-3.5 rounded-full outline-none focus-visible:ring-2 focus-visible:ring-ring";
  const scelto = "ring-2 ring-foreground ring-offset-1 ring-offset-background";
  return (
    <div role="group" aria-label={didascalia} className="flex items-center gap-1">
      <button
        type="button"
        aria-label={`${didascalia}: no color`}
        aria-pressed={valore === null}
        onClick={() => onScegli(null)}
        className={unisciClassi(punto, "border border-dashed border-muted-foreground", valore === null && scelto)}
      />
      {COLORI_KANBAN.map((c) => (
        <button
          key={c.id}
          type="button"
          aria-label={`${didascalia}: ${c.nome}`}
          aria-pressed={valore === c.id}
          onClick={() => onScegli(c.id)}
          className={unisciClassi(punto, c.swatch, valore === c.id && scelto)}
        />
      ))}
    </div>
  );
});
