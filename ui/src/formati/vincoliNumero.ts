// The limits of a number field (a minimum, a maximum, a step) checked the way a browser's number input checks them,
// on a field that reads the decimal comma. The step is counted in decimal, from the minimum (from 0 without one):
// 0,3 is three steps of 0,1 here, where binary floating point makes 0.3 / 0.1 come out as 2.9999999999999996. The
// figure checked is the number that will be sent, written in its shortest exact form, so what passes is what goes.
// The reasons are worded as that input's own constraint messages, with the figures written as this window's users
// type them: every number field and every form says them in these words.
import { leggiNumero, testoDaNumero } from "./numeroDigitato";

export interface VincoliNumero {
  min?: number;
  max?: number;
  /** The distance between two accepted figures, counted from the minimum (from 0 without one); none: any figure. */
  step?: number;
  /** An empty field is refused. */
  obbligatorio?: boolean;
}

export const MOTIVO_OBBLIGATORIO = "Please fill out this field.";

export const motivoMinimo = (min: number) => `Value must be greater than or equal to ${testoDaNumero(min)}.`;
export const motivoMassimo = (max: number) => `Value must be less than or equal to ${testoDaNumero(max)}.`;

/** A decimal figure as an integer and its count of decimals: `n` / 10^`decimali`. */
interface Decimale {
  n: bigint;
  decimali: number;
}

// A finite double's shortest form ("1000.005", "1e-7", "1.2e+21", "5e-324") read as an exact decimal.
function decimale(valore: number): Decimale {
  const [mantissa, esponente = "0"] = String(valore).split("e");
  const [intero, frazione = ""] = mantissa.split(".");
  const decimali = frazione.length - Number(esponente);
  const n = BigInt(intero + frazione);
  return decimali >= 0 ? { n, decimali } : { n: n * 10n ** BigInt(-decimali), decimali: 0 };
}

const scala = (d: Decimale, decimali: number) => d.n * 10n ** BigInt(decimali - d.decimali);

/** n / 10^decimali written as the window's users type it: a decimal comma, no grouping, no trailing zeros. */
function scriviDecimale(n: bigint, decimali: number): string {
  const segno = n < 0n ? "-" : "";
  const cifre = (n < 0n ? -n : n).toString().padStart(decimali + 1, "0");
  const intero = cifre.slice(0, cifre.length - decimali);
  const frazione = cifre.slice(cifre.length - decimali).replace(/0+$/, "");
  return `${segno}${intero}${frazione === "" ? "" : `,${frazione}`}`;
}

/** Why a number breaks the limits, or the empty text when it keeps them. */
export function motivoFuoriLimiti(valore: number, { min, max, step }: VincoliNumero): string {
  if (min !== undefined && valore < min) return motivoMinimo(min);
  if (max !== undefined && valore > max) return motivoMassimo(max);
  if (step === undefined || !(step > 0)) return "";
  const v = decimale(valore);
  const base = decimale(min ?? 0);
  const passo = decimale(step);
  const decimali = Math.max(v.decimali, base.decimali, passo.decimali);
  const p = scala(passo, decimali);
  const distanza = scala(v, decimali) - scala(base, decimali);
  const resto = ((distanza % p) + p) % p;
  if (resto === 0n) return "";
  const sotto = scala(base, decimali) + distanza - resto;
  const sopra = sotto + p;
  const [testoSotto, testoSopra] = [scriviDecimale(sotto, decimali), scriviDecimale(sopra, decimali)];
  if (max !== undefined && sopra > scala(decimale(max), decimali)) {
    return `Please enter a valid value. The nearest valid value is ${testoSotto}.`;
  }
  return `Please enter a valid value. The two nearest valid values are ${testoSotto} and ${testoSopra}.`;
}

/**
 * Why a typed text cannot be sent: an empty text in a field that needs one, a text that reads as no number (or as
 * an ambiguous one, "1.250"), or a figure outside the limits; the empty text when it can.
 */
export function motivoNumero(testo: string, vincoli: VincoliNumero = {}): string {
  const letto = leggiNumero(testo);
  if ("errore" in letto) return letto.errore;
  if (letto.valore === null) return vincoli.obbligatorio ? MOTIVO_OBBLIGATORIO : "";
  return motivoFuoriLimiti(letto.valore, vincoli);
}
