// The replies of the planning commands as the screens read them. Keys and nullability are the core's.

/** One row of `task_evm_elenco`. */
export interface RigaTaskEvm {
  id: number;
  uid: string;
  nome: string;
  wbs: string | null;
  filone: string | null;
  metodoEv: string | null;
  inizioPianificato: string | null;
  finePianificata: string | null;
  inizioBaseline: string | null;
  fineBaseline: string | null;
  /** Fraction 0..1 in the newest snapshot. */
  pctReale: number | null;
  floatDays: number | null;
  critico: boolean;
  riepilogo: boolean;
  milestone: boolean;
  kanbanBoardId: number | null;
  kanbanBoardNome: string | null;
  predecessori: string;
  durataGiorni: number | null;
  padreUid: string | null;
}

/** One row of `gantt_elenco`. */
export interface RigaGantt {
  id: number;
  uid: string;
  nome: string;
  wbs: string | null;
  inizio: string | null;
  fine: string | null;
  inizioBaseline: string | null;
  fineBaseline: string | null;
  durataGiorni: number | null;
  critico: boolean;
  riepilogo: boolean;
  milestone: boolean;
  /** Percent 0..100. */
  pct: number;
  /** One text per link, always with its type: "3FS", "7SS-0.5g". */
  predecessori: string[];
  livello: number;
}

/** One row of `calendari_elenco`. */
export interface RigaCalendario {
  id: number;
  nome: string;
  predefinito: boolean;
  /** Bit 0 Monday … bit 6 Sunday. */
  maschera: number;
  festivi: string[];
}

/** One row of `wbs_elenco`. */
export interface RigaWbs {
  id: number;
  codice: string;
  nome: string;
  genitore: string | null;
  task: number;
  budget: number | null;
}

/** One row of `risorse_elenco`. */
export interface RigaRisorsa {
  id: number;
  nome: string;
  tipo: string | null;
  tariffa: number | null;
  tariffaStraordinario: number | null;
  costoPerUso: number | null;
  costoOrarioReale: number | null;
  fonte: string;
  task: number;
  unita: number;
}

/** One row of `assegnazioni_elenco`. */
export interface RigaAssegnazione {
  id: number;
  taskUid: string;
  taskNome: string;
  risorsaId: number;
  risorsaNome: string;
  unita: number;
}

/** One row of `perimetri_elenco`. */
export interface RigaPerimetro {
  id: number;
  nome: string;
  codiceWbs: string | null;
}

/** A list as its data hook holds it, and the function that loads it again. */
export type Elenco<T> = [T[] | null, () => Promise<void>];
