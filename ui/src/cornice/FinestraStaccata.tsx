import { useEffect, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { comandoGrezzo, mostraErrore, nellaShell } from "@/ponte/comandi";
import { storeProgetto } from "@/stato/progetto";
import { TooltipProvider } from "@/componenti/Tooltip";
import { ModuloAccesso } from "@/schermate/ModuloAccesso";
import { ConfineErrori } from "./ConfineErrori";
import { ContenitoreToast } from "./ContenitoreToast";
import { RouterSchermate } from "./RouterSchermate";
import { applicaInfoProgetto, type InfoProgetto } from "./progetti";

/**
 * Opens, in this window, the project the main window had open. Like every opening it leaves nobody signed in, so
 * the login page comes first. A failure is said in a notice and leaves the window without a project.
 */
export async function apriProgettoFinestra(percorso: string): Promise<void> {
  try {
    const info = await comandoGrezzo<InfoProgetto>("apri_progetto", { percorso });
    applicaInfoProgetto(info);
  } catch (e) {
    mostraErrore("Project opening failed", e);
  }
}

/**
 * A detached window: a title strip and one screen, on the project its query names (the main window's). Its store
 * is its own, so it asks for a sign-in of its own before the screen.
 */
export function FinestraStaccata({
  screenId,
  titolo,
  percorsoIniziale = null,
}: {
  screenId: string;
  titolo: string;
  percorsoIniziale?: string | null;
}) {
  const { percorso, projectName, attoreId } = storeProgetto(
    useShallow((s) => ({ percorso: s.percorso, projectName: s.projectName, attoreId: s.attoreId })),
  );
  const [inApertura, setInApertura] = useState(percorsoIniziale !== null && nellaShell());
  useEffect(() => {
    if (percorsoIniziale === null || !nellaShell()) return;
    void apriProgettoFinestra(percorsoIniziale).finally(() => setInApertura(false));
  }, [percorsoIniziale]);
  return (
    <ConfineErrori>
      <TooltipProvider delayDuration={300}>
        {inApertura ? (
          <div className="flex h-screen items-center justify-center bg-zona-schede text-sm text-muted-foreground">
            Opening project…
          </div>
        ) : percorso && attoreId === null ? (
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
