import { EngineInputError, testoValore } from "./errori.js";

// Day numbers count days since 1970-01-01 in the proleptic Gregorian calendar. The conversions
// are the civil-calendar ones built on 400-year eras, which stay exact for every year with no
// help from the platform's Date (time zones and DST never enter a day count).

const FORMATO_ISO = /^\d{4}-\d{2}-\d{2}$/;

export function parseIsoDate(text: string): number {
  if (typeof text !== "string" || !FORMATO_ISO.test(text)) {
    throw new EngineInputError("DATE_FORMAT", `data non in formato YYYY-MM-DD: ${testoValore(text)}`);
  }
  const y = Number(text.slice(0, 4));
  const m = Number(text.slice(5, 7));
  const d = Number(text.slice(8, 10));
  if (m < 1 || m > 12 || d < 1 || d > 31) {
    throw new EngineInputError("DATE_RANGE", `data non valida: ${text}`);
  }
  const yy = m <= 2 ? y - 1 : y;
  const era = Math.floor(yy / 400);
  const yoe = yy - 400 * era;
  const mp = m > 2 ? m - 3 : m + 9;
  const doy = Math.floor((153 * mp + 2) / 5) + d - 1;
  const doe = 365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  const giorno = 146097 * era + doe - 719468;
  // A day past the end of its month (02-30, 04-31) rolls into the next month: the round trip
  // is the one test that catches every such day, leap years included.
  if (formatIsoDate(giorno) !== text) {
    throw new EngineInputError("DATE_RANGE", `data inesistente: ${text}`);
  }
  return giorno;
}

export function formatIsoDate(n: number): string {
  const z = n + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - 146097 * era;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const day = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  const year = yoe + 400 * era + (month <= 2 ? 1 : 0);
  // Padding "-1" would give "00-1"; a year before year zero keeps its sign in front of four digits.
  const anno = year < 0 ? `-${String(-year).padStart(4, "0")}` : String(year).padStart(4, "0");
  return `${anno}-${String(month).padStart(2, "0")}-${String(day).padStart(2, "0")}`;
}

/** Calendar days from `from` to `to`, positive when `to` is later. */
export function daysBetween(from: string, to: string): number {
  return parseIsoDate(to) - parseIsoDate(from);
}

export function addDays(date: string, n: number): string {
  return formatIsoDate(parseIsoDate(date) + n);
}
