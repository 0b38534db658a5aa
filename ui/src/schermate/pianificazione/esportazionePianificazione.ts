// What the Gantt hands to the planning export. The export dialog belongs to the reports; it registers itself here
// with one line, and until it does the Gantt's "Export PDF" says that it is not available yet.
import type { ComponentType } from "react";
import type { RigaAssegnazione, RigaCalendario, RigaGantt } from "./tipi";

export interface ProprietaEsportazionePianificazione {
  /** The Gantt rows as loaded (the whole plan, not only the rows on screen). */
  righe: RigaGantt[];
  /** The default calendar of `calendari_elenco`, or null. */
  calendario: RigaCalendario | null;
  /** The reply of `assegnazioni_elenco`; empty when it has not loaded. */
  assegnazioni: RigaAssegnazione[];
  nomeProgetto: string;
  baseline: string;
  perimetro: string;
  autore: string;
  onClose: () => void;
}

export const ESPORTAZIONE_PIANIFICAZIONE: {
  dialogo?: ComponentType<ProprietaEsportazionePianificazione>;
} = {};
