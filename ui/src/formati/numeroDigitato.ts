// A number as the people of this window type it: a decimal comma, points grouping the thousands ("1.250,50"), or
// the point of a figure the application wrote itself ("1250.5"). A web view's number input takes none of the Italian
// forms: it hands the page an empty value, and a figure typed that way went out as no figure at all. Every number
// field reads its text here, so that what a person typed is either understood or refused before any call.

/** What a typed text stands for: null for an empty field, else the number; or why it is not a number. */
export type NumeroLetto = { valore: number | null } | { errore: string };

const SEGNO = "[-+]?";
// Digits grouped by points in threes (1.250 / 1.250.000), or digits without grouping.
const INTERO = "(?:\\d{1,3}(?:\\.\\d{3})+|\\d+)";
const CON_VIRGOLA = new RegExp(`^(${SEGNO})(${INTERO})?(?:,(\\d*))?$`);
// A plain decimal as a program writes it, exponent included (1250.5, 1e-7); never "Infinity", hexadecimal or a
// typographic minus.
const DECIMALE = /^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$/;
// One point before exactly three digits, after one to three digits not starting with 0: 1.250 is 1250 to an
// Italian reader and 1.25 to a program.
const AMBIGUO = /^[-+]?[1-9]\d{0,2}\.\d{3}$/;

/** The sentence of a text that is not a number; it names the text and the accepted forms. */
export function messaggioNumeroNonValido(testo: string): string {
  return `"${testo.trim()}" is not a number. Write it as 1250,50 or 1.250,50.`;
}

function ambiguo(testo: string): string {
  const t = testo.trim();
  const [intero, decimali] = t.split(".") as [string, string];
  return `"${t}" is ambiguous: write ${intero}${decimali} for the thousands, or ${intero},${decimali} for the decimals.`;
}

/**
 * Reads a typed number: "1.250,50" and "1250,50" are 1250.5, "1250.5", "1250" and "1e3" read as they stand,
 * "1.250.000" is a million; "1.250" alone is refused as ambiguous. Blanks around the text are ignored; anything else
 * (letters, two commas, a grouping that is not in threes, "Infinity") is refused.
 */
export function leggiNumero(testo: string): NumeroLetto {
  const t = testo.trim();
  if (t === "") return { valore: null };
  if (AMBIGUO.test(t)) return { errore: ambiguo(t) };
  let normalizzato: string | null = null;
  if (DECIMALE.test(t)) {
    normalizzato = t;
  } else {
    const virgola = CON_VIRGOLA.exec(t);
    if (virgola !== null && (virgola[2] !== undefined || (virgola[3] ?? "") !== "")) {
      const intero = (virgola[2] ?? "0").replaceAll(".", "");
      const decimali = virgola[3] ?? "";
      normalizzato = `${virgola[1]}${intero}${decimali === "" ? "" : `.${decimali}`}`;
    }
  }
  const valore = normalizzato === null ? Number.NaN : Number(normalizzato);
  return Number.isFinite(valore) ? { valore } : { errore: messaggioNumeroNonValido(t) };
}

/** True when the text is empty or reads as a number. */
export function numeroAccettabile(testo: string): boolean {
  return !("errore" in leggiNumero(testo));
}

/**
 * The number of a text that must be one (an empty text is `vuoto`); throws the refusal's sentence otherwise, for a
 * caller that gathers its arguments and shows one notice.
 */
export function numeroDaTesto<V>(testo: string, vuoto: V, etichetta?: string): number | V {
  const letto = leggiNumero(testo);
  if ("errore" in letto) throw etichetta === undefined ? letto.errore : `${etichetta}: ${letto.errore}`;
  return letto.valore ?? vuoto;
}

/** A number written back into a field the way this window's users type it: 1250.5 → "1250,5". */
export function testoDaNumero(valore: number): string {
  return String(valore).replace(".", ",");
}
