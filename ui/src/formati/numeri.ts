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

function giornoLocale(d: Date): string {
  if (Number.isNaN(d.getTime())) return TRATTINO;
  const gg = String(d.getDate()).padStart(2, "0");
  const mm = String(d.getMonth() + 1).padStart(2, "0");
  return `${gg}/${mm}/${String(d.getFullYear()).padStart(4, "0")}`;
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

const GIORNI_BREVI = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

/** A working-day mask (bit 0 Monday … bit 6 Sunday) as short day names. */
export function testoGiorniLavorativi(maschera: number): string {
  const giorni = GIORNI_BREVI.filter((_, i) => (maschera & (1 << i)) !== 0);
  return giorni.length === 0 ? "none" : giorni.join(", ");
}
