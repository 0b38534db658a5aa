// The reserve and baseline arithmetic of the screens, apart from the components so it can be tested. Every reserve
// figure goes through the engine's checks; what is added here is where the screens must agree with each other.
import { leggiNumero } from "@/formati/numeroDigitato";
import {
  bufferConsumato,
  bufferResiduo,
  saluteBuffer,
  statoContingency,
  statoRiservaGestione,
  type BufferHealth,
  type ContingencyStatus,
  type DatiRiserve as DatiRiserveMotore,
  type ManagementReserveStatus,
} from "@orvana/engine";

export const ETICHETTE_TIPO_BASELINE: Record<string, string> = { startup: "Startup", stima: "Estimate", altra: "Other" };
export const ETICHETTE_STATO_CR: Record<string, string> = { pending: "Pending", approved: "Approved", rejected: "Rejected" };

export function etichetta(mappa: Record<string, string>, valore: string): string {
  return Object.hasOwn(mappa, valore) ? mappa[valore] : valore;
}

export const RUOLO_COORDINATORE = "coordinatore_piano";

/** The colour of a Δ % cell: above 30 in absolute value red, above 20 yellow, otherwise none. */
export function coloreDeltaPct(pct: number | null): string | undefined {
  if (pct === null) return undefined;
  const a = Math.abs(pct);
  if (a > 30) return "text-semaforo-rosso";
  if (a > 20) return "text-semaforo-giallo";
  return undefined;
}

/** The number of a number field's text for an announced figure; an empty or unreadable text counts 0. */
export function numeroOZero(testo: string): number {
  const letto = leggiNumero(testo);
  return "errore" in letto ? 0 : (letto.valore ?? 0);
}

/** The total the lock dialog announces; the core computes it again from the stored budgets. */
export function totaleAnnunciato(budgetTotale: number, indiretto: string, contingency: string): number {
  return budgetTotale + numeroOZero(indiretto) + numeroOZero(contingency);
}

/** A percentage field: empty keeps the current value, an integer text is that integer, anything else is invalid. */
export function leggiPercentualeIntera(testo: string, attuale: number | null): { valido: true; valore: number | null } | { valido: false } {
  const t = testo.trim();
  if (t === "") return { valido: true, valore: attuale };
  const letto = leggiNumero(t);
  return !("errore" in letto) && Number.isInteger(letto.valore) ? { valido: true, valore: letto.valore } : { valido: false };
}

/** Σ of the ledger's uses of one kind, approved or not. */
export function sommaConsumi(dati: Pick<DatiRiserveMotore, "consumi">, tipo: string): number {
  let s = 0;
  for (const c of dati.consumi) if (c.tipo === tipo) s += c.importo;
  return s;
}

/**
 * The contingency's state with one definition of "used" on every screen: what the risks record as used plus the
 * ledger's contingency uses, so a use recorded on the cost-governance screen shows here too.
 */
export function contingencyComplessiva(dati: DatiRiserveMotore): ContingencyStatus {
  const stato = statoContingency(dati);
  const used = stato.used + sommaConsumi(dati, "contingency");
  return { ...stato, used, residual: stato.allocatedTotal - used };
}

export const AVVISO_BUFFER_NULLO = "Buffer di tempo di 0 giorni già consumato: nessun margine residuo";

/**
 * The engine's buffer health, except that a buffer of 0 days with uses recorded is overrun: the engine counts its
 * consumed share as 0 % and would show green. It is red, or "nd" with the engine's warning while no work is done.
 */
export function saluteBufferSicura(dati: DatiRiserveMotore, completatoPct: number): BufferHealth {
  const salute = saluteBuffer(dati, completatoPct);
  if (dati.timeBufferDays > 0 || sommaConsumi(dati, "buffer_tempo") <= 0 || salute.light === "nd") return salute;
  return {
    ratio: null,
    light: "rosso",
    warnings: [{ code: "BUFFER_ZERO_USED", message: AVVISO_BUFFER_NULLO, ref: "§3.7" }],
  };
}

/** Every reserve figure the screens and reports show, from one reply and the work completed (percent). */
export interface FigureRiserve {
  contingency: ContingencyStatus;
  gestione: ManagementReserveStatus;
  bufferConsumato: number;
  bufferResiduo: number;
  salute: BufferHealth;
}

/**
 * The reserves with one definition for the Buffer and reserves screen, the status report and the data-quality checks:
 * contingency used counts the risks' usage and the ledger's, a 0-day buffer already drawn on is overrun.
 */
export function figureRiserve(dati: DatiRiserveMotore, completatoPct: number): FigureRiserve {
  return {
    contingency: contingencyComplessiva(dati),
    gestione: statoRiservaGestione(dati),
    bufferConsumato: bufferConsumato(dati),
    bufferResiduo: bufferResiduo(dati),
    salute: saluteBufferSicura(dati, completatoPct),
  };
}
