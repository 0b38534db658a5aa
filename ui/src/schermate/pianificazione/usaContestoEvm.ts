import { codicePerimetro as codiceDelPerimetro } from "@/schermate/analisi";
import { usaFigureData } from "@/schermate/analisi/caricoFigure";
import { usaComando } from "@/ponte/hooks";
import { storeProgetto } from "@/stato/progetto";
import type { RigaPerimetro } from "./tipi";

/**
 * What the planning screens take from the context bar: the scope's WBS code and the EVM figures of the chosen status
 * date for that scope, the same figures the analysis screens show at that date. Only that date is computed, in a
 * worker: these screens show no series.
 */
export function usaContestoEvm(percorso: string | null) {
  const [perimetri] = usaComando<RigaPerimetro[]>("perimetri_elenco", percorso);
  const scopeId = storeProgetto((s) => s.scopeId);
  const codice = codiceDelPerimetro(perimetri, scopeId);
  // With a scope chosen, its code is known only once the list has loaded: the whole project's figures are not shown
  // in the meantime.
  const figure = usaFigureData(percorso, codice, scopeId === null || perimetri !== null);
  return {
    figure,
    punto: figure?.punto,
    codicePerimetro: codice,
  };
}
