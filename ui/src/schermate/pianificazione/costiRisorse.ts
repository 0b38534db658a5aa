// Planned hours and cost of assignments, from the task dates and the resource rates as loaded. Nothing of it is
// stored: the figures follow the last load of the lists.
import { assignmentCost, missingRateFindings, parseIsoDate, unverifiedCostFindings } from "@orvana/engine";
import type { RigaAssegnazione, RigaRisorsa, RigaTaskEvm } from "./tipi";

export const ORE_PER_GIORNO = 8;

export type TaskPerCosti = Pick<RigaTaskEvm, "uid" | "nome" | "inizioPianificato" | "finePianificata">;

/** The verified real cost when there is one, else the imported rate. */
export function tariffaRisorsa(r: Pick<RigaRisorsa, "tariffa" | "costoOrarioReale">): number | null {
  return r.costoOrarioReale ?? r.tariffa ?? null;
}

/** Calendar days from planned start to planned finish, both counted; null without both or for a date unread. */
export function giorniTask(t: TaskPerCosti | undefined): number | null {
  if (!t?.inizioPianificato || !t.finePianificata) return null;
  try {
    return parseIsoDate(t.finePianificata) - parseIsoDate(t.inizioPianificato) + 1;
  } catch {
    return null;
  }
}

export interface RigaGrigliaAssegnazione {
  id: string;
  taskUid: string;
  taskNome: string;
  risorsaNome: string;
  percentuale: number;
  orePianificate: number | null;
  costoPianificato: number | null;
}

export interface RigaGrigliaRisorsa {
  id: string;
  nome: string;
  tipo: string | null;
  tariffa: number | null;
  costoOrarioReale: number | null;
  fonte: string;
  task: number;
  costoPianificato: number;
}

/** Each assignment with its share in percent (two decimals at most), planned hours and planned cost. */
export function righeAssegnazioni(
  assegnazioni: readonly RigaAssegnazione[],
  risorse: readonly RigaRisorsa[],
  tasks: readonly TaskPerCosti[],
): RigaGrigliaAssegnazione[] {
  const taskPerUid = new Map<string, TaskPerCosti>();
  for (const t of tasks) if (!taskPerUid.has(t.uid)) taskPerUid.set(t.uid, t);
  const tariffe = new Map(risorse.map((r) => [r.id, tariffaRisorsa(r)]));
  return assegnazioni.map((a) => {
    const giorni = giorniTask(taskPerUid.get(a.taskUid));
    const ore = giorni === null ? null : giorni * ORE_PER_GIORNO;
    const tariffa = tariffe.get(a.risorsaId) ?? null;
    return {
      id: String(a.id),
      taskUid: a.taskUid,
      taskNome: a.taskNome,
      risorsaNome: a.risorsaNome,
      percentuale: Math.round(a.unita * 10000) / 100,
      orePianificate: ore,
      costoPianificato: ore === null || tariffa === null ? null : assignmentCost(a.unita, ore, tariffa),
    };
  });
}

/** Each resource with the sum of its assignments' planned costs (those that have one). */
export function righeRisorse(
  risorse: readonly RigaRisorsa[],
  assegnazioni: readonly RigaAssegnazione[],
  tasks: readonly TaskPerCosti[],
): RigaGrigliaRisorsa[] {
  const costi = righeAssegnazioni(assegnazioni, risorse, tasks);
  const totale = new Map<number, number>();
  assegnazioni.forEach((a, i) => {
    const c = costi[i].costoPianificato;
    if (c !== null) totale.set(a.risorsaId, (totale.get(a.risorsaId) ?? 0) + c);
  });
  return risorse.map((r) => ({
    id: String(r.id),
    nome: r.nome,
    tipo: r.tipo,
    tariffa: r.tariffa,
    costoOrarioReale: r.costoOrarioReale,
    fonte: r.fonte === "costo_reale" ? "verified real cost" : "imported rate",
    task: r.task,
    costoPianificato: totale.get(r.id) ?? 0,
  }));
}

/** The rate findings: resources without a rate first, then rates not backed by a real cost. */
export function rilieviTariffe(risorse: readonly RigaRisorsa[]): string[] {
  const voci = risorse.map((r) => ({ name: r.nome, rate: r.tariffa, realHourlyCost: r.costoOrarioReale }));
  return [...missingRateFindings(voci), ...unverifiedCostFindings(voci)].map((f) => f.message);
}
