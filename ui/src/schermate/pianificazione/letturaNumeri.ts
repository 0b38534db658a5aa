// Numbers typed into cells. Italian users write a decimal comma, so the first comma counts as the point; anything
// that is not a plain decimal (letters, "Infinity", hexadecimal, a typographic minus) is no number at all, so a
// slip of the keyboard is refused on screen instead of reaching the core as a value.

const DECIMALE = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;

/** The number a text stands for, or NaN. */
export function leggiNumero(testo: string): number {
  const t = testo.trim().replace(",", ".");
  return DECIMALE.test(t) ? Number(t) : Number.NaN;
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
