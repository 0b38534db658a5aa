// Dates as users type them, read leniently into DataIso ("YYYY-MM-DD"). The day always comes before the month in
// the short forms: the application speaks Italian dates, never the American order.

/** The spellings the date field accepts, shown in its tooltip and in its error. */
export const FORMATI_DATA_ACCETTATI = "YYYY-MM-DD, DD.MM.YYYY, D.M.YYYY, YYYY.M.D, DD/MM/YY…";

export const NOMI_MESI = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
] as const;

export const INTESTAZIONI_GIORNI = ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"] as const;

function bisestile(anno: number): boolean {
  return (anno % 4 === 0 && anno % 100 !== 0) || anno % 400 === 0;
}

/** Days in a month of the proleptic Gregorian calendar (month 1..12). */
export function giorniNelMese(anno: number, mese: number): number {
  if (mese === 2) return bisestile(anno) ? 29 : 28;
  return [4, 6, 9, 11].includes(mese) ? 30 : 31;
}

function dueCifre(n: number): string {
  return String(n).padStart(2, "0");
}

/** A DataIso text for a real day, or undefined. */
export function componiData(anno: number, mese: number, giorno: number): string | undefined {
  if (![anno, mese, giorno].every(Number.isInteger)) return undefined;
  if (anno < 1 || anno > 9999 || mese < 1 || mese > 12 || giorno < 1 || giorno > 31) return undefined;
  if (giorno > giorniNelMese(anno, mese)) return undefined;
  return `${String(anno).padStart(4, "0")}-${dueCifre(mese)}-${dueCifre(giorno)}`;
}

const SOLO_CIFRE = /^[0-9]+$/;

/** Reads a date in any of the usual spellings; undefined when the text names no real day. */
export function interpretaData(testo: string): string | undefined {
  // Only a capital T starts a time: "t" may belong to a word, and the word is then refused below.
  const finoAllOra = testo.split("T")[0];
  const parole = finoAllOra
    .trim()
    .split(/\s+/)
    .filter((p) => p !== "" && !p.includes(":"));
  const resto = parole.join(" ");
  if (resto === "") return undefined;

  if (/^[0-9]{8}$/.test(resto)) {
    return componiData(Number(resto.slice(0, 4)), Number(resto.slice(4, 6)), Number(resto.slice(6, 8)));
  }

  const pezzi = resto.split(/[\s./-]+/).filter((p) => p !== "");
  if (pezzi.length !== 3 || !pezzi.every((p) => SOLO_CIFRE.test(p))) return undefined;
  const [p1, p2, p3] = pezzi;
  const [n1, n2, n3] = pezzi.map(Number);

  if (p1.length === 4) return componiData(n1, n2, n3);
  if (p1.length > 2 || p2.length > 2) return undefined;
  if (p3.length === 4) return componiData(n3, n2, n1);
  if (p3.length === 2) return componiData(2000 + n3, n2, n1);
  return undefined;
}

/** Today on the machine's own clock and time zone (the core's "today" is the UTC day instead). */
export function oggi(adesso: Date = new Date()): string {
  return `${String(adesso.getFullYear()).padStart(4, "0")}-${dueCifre(adesso.getMonth() + 1)}-${dueCifre(adesso.getDate())}`;
}

/** The attribute that marks the calendar button and its pop-up. */
export const ATTRIBUTO_CALENDARIO = "data-calendario";

/**
 * True when the focus is leaving for the calendar: a field that commits on blur must then wait for the calendar's
 * choice instead of committing its half-typed text.
 */
export function versoCalendario(evento: { relatedTarget: EventTarget | null }): boolean {
  const destinazione = evento.relatedTarget;
  if (!destinazione || typeof (destinazione as Element).closest !== "function") return false;
  return (destinazione as Element).closest(`[${ATTRIBUTO_CALENDARIO}]`) !== null;
}

/** Weekday of a DataIso day, 0 for Monday … 6 for Sunday. */
export function giornoSettimana(anno: number, mese: number, giorno: number): number {
  // UTC so that no time zone or summer-time change can move the day.
  const domenicaZero = new Date(Date.UTC(anno, mese - 1, giorno)).getUTCDay();
  return (domenicaZero + 6) % 7;
}
