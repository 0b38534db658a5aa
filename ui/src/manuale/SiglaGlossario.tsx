import type { ReactNode } from "react";
import { Tooltip } from "radix-ui";
import { TooltipContent } from "@/componenti";
import { voceGlossario } from "./glossario";

/**
 * An EVM acronym with its glossary entry as a tooltip; focusable, so the entry is reachable from the keyboard.
 * An acronym the glossary does not hold shows plainly.
 */
export function SiglaGlossario({ sigla, children }: { sigla: string; children?: ReactNode }) {
  const voce = voceGlossario(sigla);
  const contenuto = children ?? sigla;
  if (!voce) return <>{contenuto}</>;
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <span
          tabIndex={0}
          className="cursor-help rounded-sm underline decoration-dotted underline-offset-2 outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          {contenuto}
        </span>
      </Tooltip.Trigger>
      <TooltipContent side="top" className="max-w-80 space-y-1 text-sm">
        <p>
          <span className="font-semibold">
            {sigla} · {voce.nome}
          </span>
        </p>
        <p>{voce.significato}</p>
        <p className="text-muted-foreground">{voce.lettura}</p>
        {voce.formula !== "" && <p className="font-mono text-xs">{voce.formula}</p>}
        <p className="text-xs text-muted-foreground">Book {voce.riferimento}</p>
      </TooltipContent>
    </Tooltip.Root>
  );
}
