import type { ReactNode } from "react";
import { Bold, Heading2, List, ListOrdered, Table, type LucideIcon } from "lucide-react";
import { Button } from "@/componenti";
import { MARCATORI, type Marcatore } from "./marcatori";

const ICONE: Record<Marcatore, LucideIcon> = {
  grassetto: Bold,
  titolo: Heading2,
  elenco: List,
  elencoNumerato: ListOrdered,
  tabella: Table,
};

/** Keeps the focus and the selection in the text area while a toolbar button is pressed. */
export function trattieniFocus(e: { preventDefault(): void }) {
  e.preventDefault();
}

export function BarraMarkdown({ onInserisci, extra }: { onInserisci: (marcatore: Marcatore) => void; extra?: ReactNode }) {
  return (
    <div className="flex items-center gap-0.5 border-b px-1 py-0.5">
      {MARCATORI.map(({ marcatore, etichetta }) => {
        const Icona = ICONE[marcatore];
        return (
          <Button
            key={marcatore}
            type="button"
            variant="ghost"
            size="icon"
            aria-label={etichetta}
            title={etichetta}
            onMouseDown={trattieniFocus}
            onClick={() => onInserisci(marcatore)}
          >
            <Icona aria-hidden />
          </Button>
        );
      })}
      {extra && <div className="ml-auto flex items-center">{extra}</div>}
    </div>
  );
}
