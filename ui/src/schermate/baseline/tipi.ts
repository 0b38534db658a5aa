// The replies of the baseline, change-request, reserve and governance commands, as the screens read them.
import type { DatiRiserve as DatiRiserveMotore } from "@orvana/engine";

export interface RigaBaseline {
  id: number;
  nome: string;
  tipo: string;
  creataIl: string;
  creataDa: string | null;
  bloccata: boolean;
  archiviata: boolean;
  bacDiretto: number | null;
  bacIndiretto: number | null;
  bacContingency: number | null;
  bacTotale: number | null;
}

export interface RigaChangeRequest {
  id: number;
  richiestaIl: string;
  richiestaDa: string | null;
  motivo: string;
  deltaCosto: number | null;
  deltaDurata: number | null;
  deltaScope: string | null;
  stato: string;
  approvataIl: string | null;
  approvataDa: string | null;
  baselineDaId: number | null;
  baselineAId: number | null;
}

export interface RigaConsumoGovernance {
  id: number;
  tipo: string;
  importo: number;
  data: string;
  nota: string | null;
}

export interface DatiGovernance {
  budgetTotale: number;
  wbsConBudget: number;
  contingencyPct: number;
  contingencyStanziata: number;
  contingencyUsata: number;
  riservaGestionePct: number;
  riservaGestioneUsata: number;
  consumi: RigaConsumoGovernance[];
  baseline: RigaBaseline[];
  changeRequest: RigaChangeRequest[];
}

export interface RigaConfronto {
  codice: string;
  nome: string;
  costoA: number;
  costoB: number;
  deltaCosto: number;
  deltaCostoPct: number | null;
  durataA: number | null;
  durataB: number | null;
  deltaDurata: number | null;
  inizioA: string | null;
  inizioB: string | null;
  fineA: string | null;
  fineB: string | null;
  deltaInizio: number | null;
  deltaFine: number | null;
}

export interface RigaScopeBaseline {
  wbsId: number;
  codice: string;
  nome: string;
  incluso: boolean;
  nota: string | null;
}

export interface RigaRischio {
  id: number;
  descrizione: string;
  probabilitaPct: number | null;
  impatto: number | null;
  contingenza: number | null;
  utilizzato: number | null;
  dataUtilizzo: string | null;
  stato: string;
}

export interface RigaConsumo {
  id: number;
  tipo: string;
  importo: number;
  data: string;
  nota: string | null;
  approvato: boolean;
}

/** The whole `riserve_dati` reply: what the engine's reserve checks read, and the rows the screen lists. */
export interface DatiRiserve extends DatiRiserveMotore {
  contingenzaAllocata: number;
  rischi: RigaRischio[];
  consumi: RigaConsumo[];
}
