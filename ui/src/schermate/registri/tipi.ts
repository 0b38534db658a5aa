// The records the site-register commands answer, as the core writes them.

export interface GiornoDailyReport {
  id: number;
  data: string;
  nota: string | null;
}

export type TipoCampo = "number" | "text" | "boolean" | "markdown";

export interface CampoDailyReport {
  id: number;
  nome: string;
  tipo: string;
  attivo: boolean;
}

export interface CampoDelGiorno {
  campoId: number;
  nome: string;
  tipo: string;
  valore: string | null;
}

export interface DatiGiorno {
  giorno: GiornoDailyReport;
  campi: CampoDelGiorno[];
  avanzamentiCollegati: number;
}

export type StatoVoce = "open" | "in_progress" | "closed" | "verified";

interface RigaVoceComune {
  id: number;
  taskUid: string | null;
  taskNome: string | null;
  description: string;
  ownerUid: string | null;
  ownerNome: string | null;
  dueDate: string | null;
  state: string;
  createdByNome: string | null;
  createdAt: string;
  closedAt: string | null;
  verifiedByNome: string | null;
  verifiedAt: string | null;
}

export interface RigaPunchItem extends RigaVoceComune {
  category: string | null;
  severity: string;
}

export interface RigaOpenPoint extends RigaVoceComune {
  priority: string;
}

/** One user as `utenti_elenco` lists it (only what the owner choice needs). */
export interface UtenteElenco {
  uid: string;
  nome: string;
}
