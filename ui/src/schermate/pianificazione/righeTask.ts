// The task grid's rows and what an edited cell sends to the core. Pure, so both are tested without a window.
import { parseIsoDate, type TrafficLight } from "@orvana/engine";
import { leggiNumero } from "./letturaNumeri";
import type { RigaTaskEvm } from "./tipi";
import { inPerimetroWbs, type EvmPoint } from "@/schermate/analisi";
import type { PuntoData } from "@/schermate/analisi/figureData";

export const PROFONDITA_MASSIMA = 20;

export interface RigaGrigliaTask {
  id: string;
  uid: string;
  nome: string;
  wbs: string | null;
  padreUid: string | null;
  riepilogo: boolean;
  predecessori: string;
  durataGiorni: number | null;
  kanbanBoardNome: string | null;
  metodoEv: string | null;
  inizioPianificato: string | null;
  finePianificata: string | null;
  inizioBaseline: string | null;
  fineBaseline: string | null;
  pctReale: number | null;
  floatDays: number | null;
  critico: boolean;
  milestone: boolean;
  livello: number;
  deltaFineGiorni: number | null;
  bac: number | null;
  pv: number | null;
  ev: number | null;
  ac: number | null;
  cv: number | null;
  sv: number | null;
  cpi: number | null;
  spi: number | null;
  cpiLight: TrafficLight;
  spiLight: TrafficLight;
}

/**
 * Depth of every task by its chain of parent UIDs, at most 20 steps; a step to a UID that is not listed is
 * counted and ends the chain. The bound also ends a cycle of parents.
 */
export function livelliPerUid(tasks: readonly Pick<RigaTaskEvm, "uid" | "padreUid">[]): Map<string, number> {
  const padre = new Map<string, string | null>();
  for (const t of tasks) if (!padre.has(t.uid)) padre.set(t.uid, t.padreUid);
  const livelli = new Map<string, number>();
  for (const t of tasks) {
    let n = 0;
    let p = t.padreUid;
    while (p && n < PROFONDITA_MASSIMA) {
      n++;
      if (!padre.has(p)) break;
      p = padre.get(p) ?? null;
    }
    livelli.set(t.uid, n);
  }
  return livelli;
}

/** Planned finish minus baseline finish in calendar days; null when either is missing or is no date. */
export function scartoFineGiorni(fine: string | null, fineBaseline: string | null): number | null {
  if (!fine || !fineBaseline) return null;
  try {
    return parseIsoDate(fine) - parseIsoDate(fineBaseline);
  } catch {
    return null;
  }
}

/** The grid rows: the scope's tasks with their depth, finish slip and the selected point's per-task figures. */
export function costruisciRigheTask(
  tasks: readonly RigaTaskEvm[],
  codicePerimetro: string | null,
  punto: Pick<EvmPoint | PuntoData, "perTask" | "perTaskMisure"> | undefined,
): RigaGrigliaTask[] {
  const livelli = livelliPerUid(tasks);
  const visibili = codicePerimetro === null ? tasks : tasks.filter((t) => inPerimetroWbs(t.wbs, codicePerimetro));
  // The slip of each pair of dates is worked out once: a large plan's finishes repeat on a few thousand days.
  const scarti = new Map<string, number | null>();
  const scarto = (fine: string | null, fineBaseline: string | null) => {
    if (!fine || !fineBaseline) return null;
    const chiave = `${fine}|${fineBaseline}`;
    let d = scarti.get(chiave);
    if (d === undefined) {
      d = scartoFineGiorni(fine, fineBaseline);
      scarti.set(chiave, d);
    }
    return d;
  };
  return visibili.map((t) => {
    const misure = punto && t.uid in punto.perTaskMisure ? punto.perTaskMisure[t.uid] : undefined;
    const indici = punto && t.uid in punto.perTask ? punto.perTask[t.uid] : undefined;
    return {
      id: String(t.id),
      uid: t.uid,
      nome: t.nome,
      wbs: t.wbs,
      padreUid: t.padreUid,
      riepilogo: t.riepilogo,
      predecessori: t.predecessori,
      durataGiorni: t.durataGiorni,
      kanbanBoardNome: t.kanbanBoardNome,
      metodoEv: t.metodoEv,
      inizioPianificato: t.inizioPianificato,
      finePianificata: t.finePianificata,
      inizioBaseline: t.inizioBaseline,
      fineBaseline: t.fineBaseline,
      pctReale: t.pctReale,
      floatDays: t.floatDays,
      critico: t.critico,
      milestone: t.milestone,
      livello: livelli.get(t.uid) ?? 0,
      deltaFineGiorni: scarto(t.finePianificata, t.fineBaseline),
      bac: misure?.bac ?? null,
      pv: misure?.pv ?? null,
      ev: misure?.ev ?? null,
      ac: misure?.ac ?? null,
      cv: indici?.cv ?? null,
      sv: indici?.sv ?? null,
      cpi: indici?.cpi ?? null,
      spi: indici?.spi ?? null,
      cpiLight: indici?.cpiLight ?? "nd",
      spiLight: indici?.spiLight ?? "nd",
    };
  });
}

export const MESSAGGIO_DURATA = "Duration must be a number of working days (0 or more).";

export type ModificaTask =
  | { comando: string; argomenti: Record<string, unknown> }
  | { errore: string }
  | null;

const vuoto = (testo: string) => testo.trim() === "";

/** The command an edit of a cell sends, a refusal made on screen, or null for a column that sends nothing. */
export function modificaTask(
  riga: Pick<RigaGrigliaTask, "id" | "inizioPianificato" | "finePianificata">,
  colonna: string,
  testo: string,
): ModificaTask {
  const id = Number(riga.id);
  switch (colonna) {
    case "nome":
      return { comando: "task_imposta_nome", argomenti: { id, nome: testo } };
    case "predecessori":
      return { comando: "task_imposta_predecessori", argomenti: { id, predecessori: testo } };
    case "durataGiorni": {
      if (vuoto(testo)) return { comando: "task_imposta_durata", argomenti: { id, durata: null } };
      const durata = leggiNumero(testo);
      if (!Number.isFinite(durata) || durata < 0) return { errore: MESSAGGIO_DURATA };
      return { comando: "task_imposta_durata", argomenti: { id, durata } };
    }
    case "padreUid":
      return { comando: "task_imposta_padre", argomenti: { id, padreUid: vuoto(testo) ? null : testo.trim() } };
    case "wbs":
      return { comando: "task_imposta_wbs", argomenti: { id, codiceWbs: vuoto(testo) ? null : testo } };
    case "inizioPianificato":
      return {
        comando: "task_imposta_pianificazione",
        argomenti: { id, inizio: vuoto(testo) ? null : testo, fine: riga.finePianificata ?? null },
      };
    case "finePianificata":
      return {
        comando: "task_imposta_pianificazione",
        argomenti: { id, inizio: riga.inizioPianificato ?? null, fine: vuoto(testo) ? null : testo },
      };
    default:
      return null;
  }
}
