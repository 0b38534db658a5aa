// Display formats: it-IT numbers and EUR amounts. The formatters are built once per module, since a formatter per
// cell is an order of magnitude slower on long tables.
import { interpretaData } from "./date";

export const TRATTINO = "—";

const euro2 = new Intl.NumberFormat("it-IT", {
  style: "currency",
  currency: "EUR",
  minimumFractionDigits: 2,
  maximumFractionDigits: 2,
});
const euro0 = new Intl.NumberFormat("it-IT", {
  style: "currency",
  currency: "EUR",
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
});
const numero2 = new Intl.NumberFormat("it-IT", { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const percentuali = new Map<number, Intl.NumberFormat>();
const numeri = new Map<string, Intl.NumberFormat>();

// it-IT leaves four-digit numbers without a thousands separator by default; the amounts here always group them.
function conGruppi(f: Intl.NumberFormat, valore: number): string {
  const parti = f.formatToParts(valore);
  const intero = parti.filter((p) => p.type === "integer").map((p) => p.value).join("");
  if (intero.length !== 4 || parti.some((p) => p.type === "group")) return f.format(valore);
  let fatto = false;
  return parti
    .map((p) => {
      if (p.type !== "integer") return p.value;
      if (fatto) return "";
      fatto = true;
      return `${intero[0]}.${intero.slice(1)}`;
    })
    .join("");
}

function finito(valore: unknown): valore is number {
  return typeof valore === "number" && Number.isFinite(valore);
}

/** An amount in euros with two decimals; anything but a finite number is the dash. */
export function formatoEuro(valore: unknown): string {
  return finito(valore) ? conGruppi(euro2, valore) : TRATTINO;
}

/** A value that is already in percent, with the given decimals and "%" right after it. */
export function formatoPercento(valore: unknown, decimali = 1): string {
  if (!finito(valore)) return TRATTINO;
  let f = percentuali.get(decimali);
  if (!f) {
    f = new Intl.NumberFormat("it-IT", { minimumFractionDigits: decimali, maximumFractionDigits: decimali });
    percentuali.set(decimali, f);
  }
  return `${conGruppi(f, valore)}%`;
}

/** An amount in whole euros. */
export function formatoEuroIntero(valore: number | null | undefined): string {
  return valore === null || valore === undefined ? TRATTINO : conGruppi(euro0, valore);
}

/** A number with two decimals and no currency. */
export function formatoNumero2(valore: number | null | undefined): string {
  return valore === null || valore === undefined ? TRATTINO : conGruppi(numero2, valore);
}

/**
 * The one number format of every screen and report where no other is fixed: it-IT, grouped from four digits, at most
 * `decimali` decimals and at least `minimi`; anything but a finite number is the dash. Amounts in euros have their
 * own formats above; this serves counts, hours, days, indices and the axes of charts.
 */
export function formatoNumero(valore: unknown, decimali = 2, minimi = 0): string {
  if (!finito(valore)) return TRATTINO;
  const chiave = `${decimali}/${minimi}`;
  let f = numeri.get(chiave);
  if (!f) {
    f = new Intl.NumberFormat("it-IT", { minimumFractionDigits: minimi, maximumFractionDigits: decimali });
    numeri.set(chiave, f);
  }
  return conGruppi(f, valore);
}

/** An amount in euros with at most two decimals (1.234,5 €, 12 €); the dash for anything but a finite number. */
export function formatoEuroFinoA2(valore: unknown): string {
  return finito(valore) ? `${formatoNumero(valore, 2)}\u00a0€` : TRATTINO;
}

function dueCifre(n: number): string {
  return String(n).padStart(2, "0");
}

function giornoLocale(d: Date): string {
  if (Number.isNaN(d.getTime())) return TRATTINO;
  return `${dueCifre(d.getDate())}/${dueCifre(d.getMonth() + 1)}/${String(d.getFullYear()).padStart(4, "0")}`;
}

/** A date as DD/MM/YYYY: a DataIso keeps its own day in every time zone, an instant shows its local day. */
export function formatoData(valore: string | Date | null | undefined): string {
  if (valore === null || valore === undefined || valore === "") return TRATTINO;
  if (valore instanceof Date) return giornoLocale(valore);
  // An instant is a point in time, so it takes the local day; a bare calendar day is not shifted.
  if (/^\d{4}-\d{2}-\d{2}T/.test(valore)) return giornoLocale(new Date(valore));
  const iso = interpretaData(valore);
  if (!iso) return TRATTINO;
  return `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}`;
}

/**
 * The one date-time format of every screen and report: an instant (IstanteIso, or a date value) as its local day and
 * time, DD/MM/YYYY HH:MM; a bare calendar day as formatoData gives it; the dash for an empty text or one that is no
 * date.
 */
export function formatoDataOra(valore: string | Date | null | undefined): string {
  if (valore === null || valore === undefined || valore === "") return TRATTINO;
  const istante = valore instanceof Date ? valore : /^\d{4}-\d{2}-\d{2}T/.test(valore) ? new Date(valore) : null;
  if (istante === null) return formatoData(valore);
  if (Number.isNaN(istante.getTime())) return TRATTINO;
  return `${giornoLocale(istante)} ${dueCifre(istante.getHours())}:${dueCifre(istante.getMinutes())}`;
}

const GIORNI_BREVI = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

/** A working-day mask (bit 0 Monday … bit 6 Sunday) as short day names. */
export function testoGiorniLavorativi(maschera: number): string {
  const giorni = GIORNI_BREVI.filter((_, i) => (maschera & (1 << i)) !== 0);
  return giorni.length === 0 ? "none" : giorni.join(", ");
}
