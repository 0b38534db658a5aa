// The baseline the context bar shows and the reports print. With none chosen the bar offers the default, the
// project's startup baseline; a baseline that is archived is no longer offered, and must no longer be named either:
// a chosen one that gets archived (or leaves the project) is let go, and with none chosen the name shown is that of
// the newest startup baseline still in use, or "—" when there is none.
import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { usaComando } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";

export interface RigaBaseline {
  id: number;
  nome: string;
  tipo: string;
  bloccata: boolean;
  archiviata: boolean;
}

export const NESSUNA_BASELINE = "—";

/** The id and name to show for the chosen baseline, given the project's list (oldest first, as `baseline_elenco`). */
export function baselineMostrata(elenco: readonly RigaBaseline[], baselineId: number | null): { id: number | null; nome: string } {
  const scelta = baselineId === null ? undefined : elenco.find((b) => b.id === baselineId && !b.archiviata);
  if (scelta) return { id: scelta.id, nome: scelta.nome };
  let predefinita: RigaBaseline | undefined;
  for (const b of elenco) if (b.tipo === "startup" && !b.archiviata && (predefinita === undefined || b.id > predefinita.id)) predefinita = b;
  return { id: null, nome: predefinita?.nome ?? NESSUNA_BASELINE };
}

/**
 * The project's baselines, read again after every change made through the core (a lock, an archiving, an approved
 * change request), with the context's choice and name kept in step with them. Answers the list and its reload.
 */
export function usaBaselineContesto(percorso: string | null): [RigaBaseline[] | null, () => Promise<void>] {
  const [elenco, ricarica] = usaComando<RigaBaseline[]>("baseline_elenco", percorso);
  const modifiche = storeVersioneDati((s) => s.modifiche);
  useEffect(() => {
    if (modifiche !== 0) void ricarica();
  }, [modifiche, ricarica]);
  const { baselineId, baseline, setBaseline } = storeProgetto(
    useShallow((s) => ({ baselineId: s.baselineId, baseline: s.baseline, setBaseline: s.setBaseline })),
  );
  useEffect(() => {
    if (elenco === null) return;
    const mostrata = baselineMostrata(elenco, baselineId);
    if (mostrata.id !== baselineId || mostrata.nome !== baseline) setBaseline(mostrata.id, mostrata.nome);
  }, [elenco, baselineId, baseline, setBaseline]);
  return [elenco, ricarica];
}
