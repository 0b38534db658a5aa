import { finding, type EngineFinding } from "./avvisi.js";
import { nuovaMappa, type Mappa } from "./mappe.js";

export interface WbsBudget {
  codice: string;
  /** Euros, or null when the node has no budget. */
  budget: number | null;
}

export interface SeriesTask {
  uid: string;
  wbs: string | null;
  /** Workstream name. */
  filone: string | null;
  riepilogo: boolean;
  start: string | null;
  finish: string | null;
  /** Cost in the startup baseline, 0 when none: the weight of the task's share of its node. */
  costoBaseline: number;
}

export interface BudgetSpread {
  budgetTask: Mappa<number>;
  warnings: EngineFinding[];
}

/** Summary tasks would count their children twice, and a task without a node has no budget to share. */
export function riceveBudget(task: SeriesTask): boolean {
  return !task.riepilogo && task.wbs !== null && task.wbs !== undefined;
}

/**
 * A budget reaches only the tasks attached to exactly its code: parent and child nodes are
 * budgeted separately, so inheriting would count the same money twice.
 */
export function spreadWbsBudget(wbsBudgets: readonly WbsBudget[], tasks: readonly SeriesTask[]): BudgetSpread {
  const budgetTask = nuovaMappa<number>();
  const gruppi = new Map<string, SeriesTask[]>();
  for (const task of tasks) {
    if (!riceveBudget(task)) continue;
    budgetTask[task.uid] = 0;
    const codice = task.wbs as string;
    const gruppo = gruppi.get(codice);
    if (gruppo) gruppo.push(task);
    else gruppi.set(codice, [task]);
  }

  const budgetPerCodice = new Map<string, number | null>();
  for (const voce of wbsBudgets) budgetPerCodice.set(voce.codice, voce.budget);

  const warnings: EngineFinding[] = [];
  for (const [codice, gruppo] of gruppi) {
    const budget = budgetPerCodice.get(codice);
    if (budget === undefined || budget === null) {
      warnings.push(finding("WBS_NO_BUDGET", `Nodo WBS ${codice}: nessun budget assegnato`, "§3.4"));
      continue;
    }
    let pesoTotale = 0;
    for (const task of gruppo) pesoTotale += task.costoBaseline;
    for (const task of gruppo) {
      // Without baseline costs to weigh by (or with weights that cancel out) equal shares are
      // the only spread that still adds up to the node's budget.
      budgetTask[task.uid] = pesoTotale > 0 ? (budget * task.costoBaseline) / pesoTotale : budget / gruppo.length;
    }
  }

  for (const voce of wbsBudgets) {
    if (voce.budget !== null && voce.budget > 0 && !gruppi.has(voce.codice)) {
      warnings.push(
        finding("WBS_BUDGET_UNALLOCABLE", `Nodo WBS ${voce.codice}: budget senza task su cui distribuirlo`, "§3.4"),
      );
    }
  }
  return { budgetTask, warnings };
}

/**
 * The task behind each key of `budgetTask`. UIDs are unique in a project; should one repeat,
 * the later task wins, as the later write wins in `budgetTask`.
 */
export function taskBudgetizzati(tasks: readonly SeriesTask[]): Map<string, SeriesTask> {
  const perUid = new Map<string, SeriesTask>();
  for (const task of tasks) if (riceveBudget(task)) perUid.set(task.uid, task);
  return perUid;
}
