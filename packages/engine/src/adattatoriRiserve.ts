import { bufferHealth, contingencyStatus, managementReserveStatus, remainingBuffer } from "./riserve.js";
import type { BufferHealth, ContingencyStatus, ManagementReserveStatus } from "./riserve.js";

export type TipoConsumo = "contingency" | "management_reserve" | "buffer_tempo";

export interface RischioRiserve {
  id: number;
  contingenza: number | null;
  utilizzato: number | null;
  dataUtilizzo: string | null;
}

export interface ConsumoRiserva {
  tipo: TipoConsumo | string;
  importo: number;
  approvato: boolean;
}

/** The fields of the `riserve_dati` reply that the reserve checks read; percentages are 0..100. */
export interface DatiRiserve {
  bacTotale: number | null;
  contingencyPct: number;
  mgmtReservePct: number;
  timeBufferDays: number;
  contingenzaAllocata?: number;
  rischi: readonly RischioRiserve[];
  consumi: readonly ConsumoRiserva[];
}

function sommaConsumi(dati: DatiRiserve, tipo: TipoConsumo): number {
  let somma = 0;
  for (const c of dati.consumi) if (c.tipo === tipo) somma += c.importo;
  return somma;
}

export function controlloContingency(dati: DatiRiserve): ContingencyStatus {
  const rischi = dati.rischi.map((r) => ({
    id: String(r.id),
    allocated: r.contingenza ?? 0,
    used: r.utilizzato ?? 0,
    usageDate: r.dataUtilizzo,
  }));
  return contingencyStatus(rischi, ((dati.bacTotale ?? 0) * dati.contingencyPct) / 100);
}

export function controlloRiservaGestione(dati: DatiRiserve): ManagementReserveStatus {
  const totale = ((dati.bacTotale ?? 0) * dati.mgmtReservePct) / 100;
  // With no usage there is nothing left unapproved.
  const approvato = dati.consumi.every((c) => c.tipo !== "management_reserve" || c.approvato === true);
  return managementReserveStatus(totale, sommaConsumi(dati, "management_reserve"), approvato);
}

/** Buffer days used: the usages of the time buffer are recorded in days, not euros. */
export function bufferConsumato(dati: DatiRiserve): number {
  return sommaConsumi(dati, "buffer_tempo");
}

export function bufferResiduo(dati: DatiRiserve): number {
  return remainingBuffer(dati.timeBufferDays, bufferConsumato(dati));
}

export function controlloBuffer(dati: DatiRiserve, workCompletedPct: number): BufferHealth {
  const consumatoPct = dati.timeBufferDays > 0 ? (bufferConsumato(dati) / dati.timeBufferDays) * 100 : 0;
  return bufferHealth(consumatoPct, workCompletedPct);
}

// The reserves screen knows the three checks under these names.
export const statoContingency = controlloContingency;
export const statoRiservaGestione = controlloRiservaGestione;
export const saluteBuffer = controlloBuffer;
