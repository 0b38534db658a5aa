import { usaDatiMonitoraggio, usaVistaAnalisi, codicePerimetro } from "@/schermate/analisi";
import { usaComando } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import type { RigaPerimetro } from "./tipi";

/**
 * What the planning screens take from the context bar, through the same monitoring view as the analysis screens,
 * so a task's or a node's figures here are the figures there: the scope's WBS code, the view of that scope, the
 * point of the chosen snapshot and the budget coverage.
 */
export function usaContestoEvm(percorso: string | null) {
  const dati = usaDatiMonitoraggio(percorso);
  const [perimetri] = usaComando<RigaPerimetro[]>("perimetri_elenco", percorso);
  const analisi = usaVistaAnalisi(dati, perimetri);
  const scopeId = storeProgetto((s) => s.scopeId);
  return {
    dati,
    vista: analisi?.vista ?? null,
    punto: analisi?.punto,
    copertura: analisi?.copertura ?? 0,
    codicePerimetro: codicePerimetro(perimetri, scopeId),
  };
}
