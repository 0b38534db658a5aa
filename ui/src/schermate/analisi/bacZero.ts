// Why a view's BAC is 0 €, read off the same budgets and tasks the series spread. A node's budget reaches only the
// tasks attached to exactly its code, summary tasks excepted, with nothing passed between parent and child nodes: a
// budget typed on a phase node (where an imported plan's summary task sits) reaches no task at all.
import { confrontaCodiciNumerici } from "@/schermate/pianificazione/alberoWbs";
import { formatoEuroIntero } from "@/formati/numeri";
import type { MonitoringView } from "./vistaMonitoraggio";

export interface MotivoBacZero {
  /** Codes holding at least one task that takes a share of budget, in WBS order. */
  nodiConTask: string[];
  /** Of those, the ones whose budget is empty or 0 €, in WBS order. */
  senzaBudget: string[];
  /** Of `senzaBudget`, the ones whose budget is 0 € rather than empty. */
  aZero: string[];
  /** Codes with a budget above 0 € and no such task of their own, in WBS order. */
  budgetSenzaTask: string[];
  /** The sum of those codes' budgets: money typed in the WBS that no figure counts. */
  importoSenzaTask: number;
}

const inOrdineWbs = (codici: Iterable<string>) => [...codici].sort(confrontaCodiciNumerici);

/** The nodes that decide the BAC: which hold tasks and how much budget each node has. */
export function motivoBacZero(vista: Pick<MonitoringView, "budgetPerWbs" | "taskSerie">): MotivoBacZero {
  const conTask = new Set<string>();
  for (const t of vista.taskSerie) if (!t.riepilogo && t.wbs !== null && t.wbs !== undefined) conTask.add(t.wbs);
  const nodiConTask = inOrdineWbs(conTask);
  const senzaBudget = nodiConTask.filter((c) => !((vista.budgetPerWbs.get(c) ?? 0) > 0));
  const aZero = senzaBudget.filter((c) => vista.budgetPerWbs.get(c) === 0);
  const budgetSenzaTask = inOrdineWbs([...vista.budgetPerWbs].filter(([c, b]) => b !== null && b > 0 && !conTask.has(c)).map(([c]) => c));
  const importoSenzaTask = budgetSenzaTask.reduce((t, c) => t + (vista.budgetPerWbs.get(c) ?? 0), 0);
  return { nodiConTask, senzaBudget, aZero, budgetSenzaTask, importoSenzaTask };
}

/** How many codes a note names before it says how many more there are. */
const CODICI_NOMINATI = 8;

export function elencoCodici(codici: readonly string[], quanti = CODICI_NOMINATI): string {
  if (codici.length <= quanti) return codici.join(", ");
  return `${codici.slice(0, quanti).join(", ")} and ${codici.length - quanti} more`;
}

const nodi = (n: number) => (n === 1 ? "1 WBS node" : `${n} WBS nodes`);

/** The note under a BAC of 0 €: why it is 0 and where the budget must go. */
export function testoBacZero(m: MotivoBacZero): string {
  if (m.nodiConTask.length === 0) {
    return "BAC is 0 € because no task is attached to a WBS node: a node's budget is spread only over the tasks (summary tasks excepted) attached to exactly its code. Give the tasks their WBS codes in the Tasks and resources screen.";
  }
  const quanti = m.senzaBudget.length;
  const zero = m.aZero.length === 0 ? "" : m.aZero.length === quanti ? " (0 €)" : " (or 0 €)";
  const tenere = quanti === 1 ? "holds tasks and has" : "hold tasks and have";
  const elenco = `${nodi(quanti)} ${tenere} no budget${zero}: ${elencoCodici(m.senzaBudget)}.`;
  if (m.budgetSenzaTask.length === 0) {
    const sopraZero = m.aZero.length === 0 ? "" : " above 0 €";
    return `BAC is 0 € because no WBS node has a budget${sopraZero}: the EVM figures are spread from the WBS budgets, and an imported plan brings its costs into the baseline, not into the WBS. ${elenco} Enter their budgets in the BAC column of the WBS screen.`;
  }
  const sopra = m.budgetSenzaTask.length === 1 ? "a node that holds no task of its own" : "nodes that hold no task of their own";
  return `BAC is 0 € because the WBS budgets sit only on ${sopra}: ${elencoCodici(m.budgetSenzaTask)}. A node's budget is spread only over the tasks attached to exactly its code, never over the nodes below it. ${elenco} Enter their budgets in the BAC column of the WBS screen.`;
}

/**
 * The note under a BAC above 0 € while budgets stand on nodes that hold no task of their own: that money is in the
 * WBS and in no figure, and nothing else on the Dashboard says so. Null when every budget reaches a task.
 */
export function testoBudgetSenzaTask(m: MotivoBacZero): string | null {
  const n = m.budgetSenzaTask.length;
  if (n === 0) return null;
  const sopra = n === 1 ? "1 WBS node that holds no task of its own" : `${n} WBS nodes that hold no task of their own`;
  const conta = n === 1 ? "it counts" : "they count";
  return `${formatoEuroIntero(m.importoSenzaTask)} of WBS budget stands on ${sopra}: ${elencoCodici(m.budgetSenzaTask)}; ${conta} in no EVM figure and the BAC leaves ${n === 1 ? "it" : "them"} out. A node's budget is spread only over the tasks attached to exactly its code, never over the nodes below it. Move the budget onto the nodes that hold the tasks, in the BAC column of the WBS screen.`;
}
