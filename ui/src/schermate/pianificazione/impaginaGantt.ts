// The Gantt chart's geometry, shared by the screen and the planning export: days of the range, bars, baseline bars
// and dependency arrows in pixels. Pure, so the export draws exactly what the screen draws.
import { formatIsoDate, parseIsoDate } from "@orvana/engine";
import type { RigaGantt } from "./tipi";

export const LIVELLI_ZOOM_GANTT = [
  { id: "giorno", label: "Day", pxGiorno: 18 },
  { id: "settimana", label: "Week", pxGiorno: 6 },
  { id: "mese", label: "Month", pxGiorno: 2.2 },
  { id: "trimestre", label: "Quarter", pxGiorno: 0.8 },
] as const;

export type IdZoomGantt = (typeof LIVELLI_ZOOM_GANTT)[number]["id"];

export const ALTEZZA_TESTATA_GANTT = 46;
export const ALTEZZA_RIGA_GANTT = 28;
export const ALTEZZA_BARRA = 12;
export const ALTEZZA_BASELINE = 4;
export const ALTEZZA_RIEPILOGO = 8;
export const LATO_MILESTONE = 12;

/** Mask of Monday to Friday, used when the project has no calendar. */
export const MASCHERA_PREDEFINITA = 31;

export interface CalendarioGantt {
  maschera: number;
  festivi: readonly string[];
}

export interface GiornoGantt {
  giorno: number;
  iso: string;
  /** Monday 0 … Sunday 6. */
  settimana: number;
  weekend: boolean;
  festivo: boolean;
}

export interface BarraGantt {
  id: number;
  x: number;
  larghezza: number;
  pct: number;
  critico: boolean;
  riepilogo: boolean;
  milestone: boolean;
  xInizio: number;
  xFine: number;
  baseline: { x: number; larghezza: number } | null;
}

export type TipoLegame = "FS" | "SS" | "FF" | "SF";

export interface FrecciaGantt {
  /** Row indexes in the full row list. */
  da: number;
  a: number;
  xDa: number;
  xA: number;
  tipo: TipoLegame;
}

export interface ImpaginazioneGantt {
  giorni: GiornoGantt[];
  larghezzaPx: number;
  barre: BarraGantt[];
  frecce: FrecciaGantt[];
  conDate: number;
  inizio: string | null;
  fine: string | null;
  /** Day number of the first day of the range; x(day) = (day − primoGiorno) × px per day. */
  primoGiorno: number;
}

const VUOTA: ImpaginazioneGantt = {
  giorni: [],
  larghezzaPx: 0,
  barre: [],
  frecce: [],
  conDate: 0,
  inizio: null,
  fine: null,
  primoGiorno: 0,
};

/** Day number of a stored date, or null for an empty text or one that is no YYYY-MM-DD date. */
export function giornoDi(testo: string | null | undefined): number | null {
  if (!testo) return null;
  try {
    return parseIsoDate(testo.slice(0, 10));
  } catch {
    return null;
  }
}

/**
 * `giornoDi` remembered by text for one layout: a plan's dates repeat (50,000 tasks fall on a few thousand days),
 * and reading a date checks it by writing it back, which for four dates a row was most of the layout's time.
 */
function giornoDiRicordato(): (testo: string | null | undefined) => number | null {
  const letti = new Map<string, number | null>();
  return (testo) => {
    if (!testo) return null;
    let g = letti.get(testo);
    if (g === undefined) {
      g = giornoDi(testo);
      letti.set(testo, g);
    }
    return g;
  };
}

export const settimanaDi = (giorno: number) => (((giorno + 3) % 7) + 7) % 7;

const LEGAME = /^(\d+)(FS|SS|FF|SF)/;

export function impaginaGantt(
  righe: readonly RigaGantt[],
  calendario: CalendarioGantt | null,
  px = 18,
): ImpaginazioneGantt {
  const giornoDi = giornoDiRicordato();
  // A row is dated when both planned dates read as days; a stored text that is no date leaves the row without a
  // bar rather than the whole chart without a drawing.
  const date = righe.map((r) => {
    const s = giornoDi(r.inizio);
    const f = giornoDi(r.fine);
    return s !== null && f !== null ? { s, f } : null;
  });
  const conDate = date.filter((d) => d !== null).length;
  if (conDate === 0) return VUOTA;

  const maschera = calendario?.maschera ?? MASCHERA_PREDEFINITA;
  const festivi = new Set<number>();
  for (const t of calendario?.festivi ?? []) {
    const g = giornoDi(t);
    if (g !== null) festivi.add(g);
  }

  let minimo = Infinity;
  let massimo = -Infinity;
  let primoInizio = Infinity;
  let ultimaFine = -Infinity;
  const basi = righe.map((r) => {
    const s = giornoDi(r.inizioBaseline);
    const f = giornoDi(r.fineBaseline);
    return s !== null && f !== null ? { s, f } : null;
  });
  date.forEach((d, i) => {
    if (d) {
      minimo = Math.min(minimo, d.s, d.f);
      massimo = Math.max(massimo, d.s, d.f);
      primoInizio = Math.min(primoInizio, d.s);
      ultimaFine = Math.max(ultimaFine, d.f);
    }
    const b = basi[i];
    if (b) {
      minimo = Math.min(minimo, b.s, b.f);
      massimo = Math.max(massimo, b.s, b.f);
    }
  });
  const primo = minimo - 3;
  const ultimo = massimo + 3;
  const x = (g: number) => (g - primo) * px;

  const giorni: GiornoGantt[] = [];
  for (let g = primo; g <= ultimo; g++) {
    const settimana = settimanaDi(g);
    giorni.push({
      giorno: g,
      iso: formatIsoDate(g),
      settimana,
      weekend: (maschera & (1 << settimana)) === 0,
      festivo: festivi.has(g),
    });
  }

  const barre: BarraGantt[] = [];
  const barraDiRiga: (BarraGantt | null)[] = righe.map(() => null);
  righe.forEach((r, i) => {
    const d = date[i];
    if (!d) return;
    const s = x(d.s);
    const e = x(d.f) + px;
    const b = basi[i];
    const barra: BarraGantt = {
      id: r.id,
      x: r.milestone ? s + px / 2 : s,
      larghezza: r.milestone ? 0 : Math.max(e - s, px / 2),
      pct: r.pct,
      critico: r.critico,
      riepilogo: r.riepilogo,
      milestone: r.milestone,
      xInizio: s,
      xFine: r.milestone ? s + px / 2 : e,
      baseline: b ? { x: x(b.s), larghezza: Math.max(x(b.f) + px - x(b.s), px / 2) } : null,
    };
    barre.push(barra);
    barraDiRiga[i] = barra;
  });

  const indicePerUid = new Map<string, number>();
  righe.forEach((r, i) => {
    if (!indicePerUid.has(r.uid)) indicePerUid.set(r.uid, i);
  });
  const frecce: FrecciaGantt[] = [];
  righe.forEach((r, a) => {
    const verso = barraDiRiga[a];
    if (!verso) return;
    for (const testo of r.predecessori) {
      const m = LEGAME.exec(testo);
      if (!m) continue;
      const da = indicePerUid.get(m[1]);
      const dalla = da === undefined ? null : barraDiRiga[da];
      if (da === undefined || !dalla) continue;
      const tipo = m[2] as TipoLegame;
      frecce.push({
        da,
        a,
        tipo,
        xDa: tipo === "SS" || tipo === "SF" ? dalla.xInizio : dalla.xFine,
        xA: tipo === "SS" || tipo === "FS" ? verso.xInizio : verso.xFine,
      });
    }
  });

  return {
    giorni,
    larghezzaPx: giorni.length * px,
    barre,
    frecce,
    conDate,
    inizio: formatIsoDate(primoInizio),
    fine: formatIsoDate(ultimaFine),
    primoGiorno: primo,
  };
}

const MESI = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

export interface FasciaMese {
  etichetta: string;
  left: number;
  larghezza: number;
}

/** The month bands of the time-line header: consecutive days with the same "Mmm YYYY" label. */
export function fasceMesi(giorni: readonly GiornoGantt[], px: number): FasciaMese[] {
  const fasce: FasciaMese[] = [];
  giorni.forEach((g, i) => {
    const etichetta = `${MESI[Number(g.iso.slice(5, 7)) - 1]} ${g.iso.slice(0, 4)}`;
    const ultima = fasce[fasce.length - 1];
    if (ultima && ultima.etichetta === etichetta) ultima.larghezza += px;
    else fasce.push({ etichetta, left: i * px, larghezza: px });
  });
  return fasce;
}
