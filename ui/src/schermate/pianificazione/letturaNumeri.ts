// Numbers typed into cells, read as every number field of the window reads them (a decimal comma, points grouping
// the thousands); anything that is not a number is refused on screen instead of reaching the core as a value.
import { leggiNumero as leggiNumeroDigitato } from "@/formati/numeroDigitato";

/** The number a text stands for, or NaN (also for an empty text). */
export function leggiNumero(testo: string): number {
  const letto = leggiNumeroDigitato(testo);
  return "errore" in letto || letto.valore === null ? Number.NaN : letto.valore;
}

export type LetturaCella = { tipo: "vuota" } | { tipo: "numero"; valore: number } | { tipo: "non-numero" };

/** An amount or duration cell: empty clears the value, a number sets it, anything else is refused. */
export function leggiCellaNumero(testo: string): LetturaCella {
  if (testo.trim() === "") return { tipo: "vuota" };
  const valore = leggiNumero(testo);
  return Number.isFinite(valore) ? { tipo: "numero", valore } : { tipo: "non-numero" };
}

/** A share of the task's hours in percent ("50", "50%", "12,5"), or null when it is not above 0 and up to 1000. */
export function leggiPercentuale(testo: string): number | null {
  const valore = leggiNumero(testo.replace("%", ""));
  return Number.isFinite(valore) && valore > 0 && valore <= 1000 ? valore : null;
}
