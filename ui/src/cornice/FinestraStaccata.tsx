import { useShallow } from "zustand/react/shallow";
import { storeProgetto } from "@/stato/progetto";
import { TooltipProvider } from "@/componenti/Tooltip";
import { ModuloAccesso } from "@/schermate/ModuloAccesso";
import { ConfineErrori } from "./ConfineErrori";
import { ContenitoreToast } from "./ContenitoreToast";
import { RouterSchermate } from "./RouterSchermate";

/** A detached window: a title strip and one screen. It starts with no project, like any new window. */
export function FinestraStaccata({ screenId, titolo }: { screenId: string; titolo: string }) {
  const { percorso, projectName, attoreId } = storeProgetto(
    useShallow((s) => ({ percorso: s.percorso, projectName: s.projectName, attoreId: s.attoreId })),
  );
  return (
    <ConfineErrori>
      <TooltipProvider delayDuration={300}>
        {percorso && attoreId === null ? (
          <ModuloAccesso percorso={percorso} nomeProgetto={projectName} />
        ) : (
          <div className="flex h-screen flex-col overflow-hidden">
            <div className="flex h-9 shrink-0 items-center border-b bg-zona-contesto px-3 text-sm font-medium">
              <span className="truncate">{titolo}</span>
            </div>
            <main className="min-h-0 flex-1 overflow-auto bg-zona-area">
              <RouterSchermate screenId={screenId} titolo={titolo} />
            </main>
          </div>
        )}
        <ContenitoreToast />
      </TooltipProvider>
    </ConfineErrori>
  );
}
