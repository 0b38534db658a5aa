import { describe, expect, test } from "vitest";
import { elencoCodici, motivoBacZero, testoBacZero, testoBudgetSenzaTask } from "./bacZero";
import { costruisciVistaMonitoraggio, type DatiMonitoraggio, type TaskMonitoraggio } from "./vistaMonitoraggio";

const task = (uid: string, wbs: string | null, riepilogo = false): TaskMonitoraggio => ({
  uid,
  wbs,
  filone: null,
  riepilogo,
  inizio: "2025-01-01",
  fine: "2025-01-10",
  costoBaseline: 100,
});

/** An imported plan's shape: a summary task on each phase node, the work on the nodes below. */
const TASK = [task("1", "1", true), task("2", "1.1"), task("3", "1.2"), task("4", "2", true), task("5", "2.10"), task("6", "2.9")];

function dati(budget: Partial<Record<string, number | null>>, tasks: TaskMonitoraggio[] = TASK): DatiMonitoraggio {
  const codici = ["1", "1.1", "1.2", "2", "2.9", "2.10"];
  return {
    wbs: codici.map((codice) => ({ codice, budget: budget[codice] ?? null })),
    task: tasks,
    snapshot: [{ id: 1, data: "2025-01-05", etichetta: null, sorgente: "manuale", righe: [] }],
    checkpoint: [],
  };
}

describe("why the BAC is 0 €", () => {
  test.each([
    {
      nome: "budgets on the phase nodes only",
      budget: { "1": 5000, "2": 3000 },
      senzaBudget: ["1.1", "1.2", "2.9", "2.10"],
      budgetSenzaTask: ["1", "2"],
      testo:
        "BAC is 0 € because the WBS budgets sit only on nodes that hold no task of their own: 1, 2. A node's budget is spread only over the tasks attached to exactly its code, never over the nodes below it. 4 WBS nodes hold tasks and have no budget: 1.1, 1.2, 2.9, 2.10. Enter their budgets in the BAC column of the WBS screen.",
    },
    {
      nome: "no budget anywhere",
      budget: {},
      senzaBudget: ["1.1", "1.2", "2.9", "2.10"],
      budgetSenzaTask: [],
      testo:
        "BAC is 0 € because no WBS node has a budget: the EVM figures are spread from the WBS budgets, and an imported plan brings its costs into the baseline, not into the WBS. 4 WBS nodes hold tasks and have no budget: 1.1, 1.2, 2.9, 2.10. Enter their budgets in the BAC column of the WBS screen.",
    },
    {
      nome: "budgets of 0 € on every node that holds tasks",
      budget: { "1.1": 0, "1.2": 0, "2.9": 0, "2.10": 0 },
      senzaBudget: ["1.1", "1.2", "2.9", "2.10"],
      budgetSenzaTask: [],
      testo:
        "BAC is 0 € because no WBS node has a budget above 0 €: the EVM figures are spread from the WBS budgets, and an imported plan brings its costs into the baseline, not into the WBS. 4 WBS nodes hold tasks and have no budget (0 €): 1.1, 1.2, 2.9, 2.10. Enter their budgets in the BAC column of the WBS screen.",
    },
    {
      nome: "one phase budgeted, one node left at 0 €",
      budget: { "1": 5000, "1.1": 0 },
      senzaBudget: ["1.1", "1.2", "2.9", "2.10"],
      budgetSenzaTask: ["1"],
      testo:
        "BAC is 0 € because the WBS budgets sit only on a node that holds no task of its own: 1. A node's budget is spread only over the tasks attached to exactly its code, never over the nodes below it. 4 WBS nodes hold tasks and have no budget (or 0 €): 1.1, 1.2, 2.9, 2.10. Enter their budgets in the BAC column of the WBS screen.",
    },
  ])("$nome", ({ budget, senzaBudget, budgetSenzaTask, testo }) => {
    const vista = costruisciVistaMonitoraggio(dati(budget));
    expect(vista.bac).toBe(0);
    const m = motivoBacZero(vista);
    expect(m.senzaBudget).toEqual(senzaBudget);
    expect(m.budgetSenzaTask).toEqual(budgetSenzaTask);
    expect(testoBacZero(m)).toBe(testo);
  });

  test("a single node that holds tasks is named in the singular", () => {
    const vista = costruisciVistaMonitoraggio(dati({ "1": 5000 }, [task("1", "1", true), task("2", "1.1")]));
    expect(testoBacZero(motivoBacZero(vista))).toContain("1 WBS node holds tasks and has no budget: 1.1.");
  });

  test("no task on any WBS node: the tasks need their codes", () => {
    const vista = costruisciVistaMonitoraggio(dati({ "1": 5000 }, [task("1", "1", true), task("2", null)]));
    const m = motivoBacZero(vista);
    expect(m.nodiConTask).toEqual([]);
    expect(testoBacZero(m)).toMatch(/^BAC is 0 € because no task is attached to a WBS node/);
  });

  test.each([
    { nome: "up to eight codes all named", n: 8, atteso: "1, 2, 3, 4, 5, 6, 7, 8" },
    { nome: "past eight, the count of the rest", n: 18, atteso: "1, 2, 3, 4, 5, 6, 7, 8 and 10 more" },
  ])("$nome", ({ n, atteso }) => {
    expect(elencoCodici(Array.from({ length: n }, (_, i) => String(i + 1)))).toBe(atteso);
  });
});

describe("budgets on nodes that hold no task of their own, beside a BAC above 0 €", () => {
  test.each([
    {
      nome: "the phases budgeted and one leaf",
      budget: { "1": 300000, "2": 180000, "1.1": 5000 },
      bac: 5000,
      testo:
        "480.000 € of WBS budget stands on 2 WBS nodes that hold no task of their own: 1, 2; they count in no EVM figure and the BAC leaves them out. A node's budget is spread only over the tasks attached to exactly its code, never over the nodes below it. Move the budget onto the nodes that hold the tasks, in the BAC column of the WBS screen.",
    },
    {
      nome: "one phase budgeted",
      budget: { "2": 3000, "1.1": 5000, "1.2": 100 },
      bac: 5100,
      testo:
        "3.000 € of WBS budget stands on 1 WBS node that holds no task of its own: 2; it counts in no EVM figure and the BAC leaves it out. A node's budget is spread only over the tasks attached to exactly its code, never over the nodes below it. Move the budget onto the nodes that hold the tasks, in the BAC column of the WBS screen.",
    },
    { nome: "every budget reaches a task: no note", budget: { "1.1": 5000, "2.9": 100 }, bac: 5100, testo: null },
  ])("$nome", ({ budget, bac, testo }) => {
    const vista = costruisciVistaMonitoraggio(dati(budget));
    expect(vista.bac).toBe(bac);
    expect(testoBudgetSenzaTask(motivoBacZero(vista))?.replace(/\u00a0/g, " ") ?? null).toBe(testo);
  });
});
