// The workbook record as the core answers it (`anteprima_workbook`, `input_workbook`, `importa_workbook`'s `dati`)
// and the value cache the export sends back with its computed cells.

export type Gravita = "critico" | "avviso" | "info";

export interface AvvisoWorkbook {
  gravita: Gravita;
  foglio: string;
  cella: string;
  codice: string;
  messaggio: string;
  suggerimento: string;
}

export interface MetaWorkbook {
  schemaVersion: number | null;
  projectId: number | null;
  exportedAt: string | null;
  appVersion: string | null;
  projectGlobalUid?: string | null;
}

export interface ParametriWorkbook {
  overhead: number | null;
  contingency: number | null;
  riservaGestione: number | null;
  sogliaVerde: number | null;
  sogliaGialla: number | null;
  inizio: string | null;
  fine: string | null;
  bufferGiorni: number | null;
  baseEv: string | null;
}

export interface AttivitaWorkbook {
  id: string;
  attivita: string | null;
  fase: string | null;
  risorsa: string | null;
  costoOrario: number | null;
  o: number | null;
  m: number | null;
  p: number | null;
  oreGiorno: number | null;
  materiali: number | null;
  serviziEsterni: number | null;
  dataInizio: string | null;
  filone: string | null;
}

export interface CheckpointWorkbook {
  date: string;
  note: string | null;
  pctPlanned: number | null;
  pctActual: number | null;
  ac: number | null;
}

export interface RischioWorkbook {
  descrizione: string;
  probabilita: number | null;
  impatto: number | null;
  contingenza: number | null;
  dataUtilizzo: string | null;
  importoUtilizzato: number | null;
}

export type MappaNumeri = Record<string, number>;

export interface DatiWorkbookCompleti {
  meta: MetaWorkbook | null;
  parametri: ParametriWorkbook;
  attivita: AttivitaWorkbook[];
  checkpoint: CheckpointWorkbook[];
  rischi: RischioWorkbook[];
  cache: { totali: MappaNumeri; checkpoint: MappaNumeri[] };
  avvisi: AvvisoWorkbook[];
}

export interface CacheExport {
  righe: MappaNumeri[];
  sintesi: MappaNumeri;
  checkpoint: MappaNumeri[];
  buffer: MappaNumeri;
}

export const ETICHETTE_GRAVITA: Record<Gravita, string> = { critico: "Critical", avviso: "Warning", info: "Info" };

export const FILTRO_WORKBOOK = [{ name: "Workbook Serdana", extensions: ["xlsx", "xlsm"] }];
