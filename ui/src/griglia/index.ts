// The application's data grid and its saved views.
export { GrigliaDati } from "./GrigliaDati";
export { CellaGriglia, type CellaGrigliaProps } from "./CellaGriglia";
export { TABELLE_GRIGLIA, FILTRI_RAPIDI_TASK, tipiPerColonna, tipoCellaScope, type RigaFiltriTask } from "./tabelle";
export type { ColonnaGriglia, FiltroRapido, IndirizzoCella, ProprietaGriglia, RigaGriglia, TipoCella } from "./tipi";
export type { VistaSalvata } from "./viste";
