// Every form built on the number field: a figure off the field's limits blocks the form before anything is sent,
// the field says why under itself and takes the focus, and the notice names the field; a figure in its limits goes
// to the core as the number it reads as.
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
// Whole screens with their grids are mounted; on a busy machine the first one can pass the default 5 s.
vi.setConfig({ testTimeout: 30000 });
const { SchermataBaselineCr } = await import("./baseline/SchermataBaselineCr");
const { SchermataBufferRiserve } = await import("./baseline/SchermataBufferRiserve");
const { SchermataGovernanceCosti } = await import("./baseline/SchermataGovernanceCosti");
const { SchedaRisorse } = await import("./pianificazione/SchedaRisorse");
const { SchedaAssegnazioni } = await import("./pianificazione/SchedaAssegnazioni");
const { FormNuovoTask } = await import("./pianificazione/FormNuovoTask");
const { SchermataKanban } = await import("./kanban/SchermataKanban");
const { PannelloFlusso } = await import("./kanban/PannelloFlusso");
const { DialogoModificaSottotask } = await import("./kanban/DialoghiModifica");
const { CellaBudgetWbs } = await import("./pianificazione/RigaTabellaWbs");
const { SchermataAvanzamento } = await import("./avanzamento/SchermataAvanzamento");

const PERCORSO = "/p.evmproj";
const governance = {
  budgetTotale: 125000,
  wbsConBudget: 3,
  contingencyPct: 5,
  contingencyStanziata: 0,
  contingencyUsata: 0,
  riservaGestionePct: 3,
  riservaGestioneUsata: 0,
  consumi: [],
  baseline: [],
  changeRequest: [],
};
const risposte: Record<string, unknown> = {
  governance,
  riserve_dati: {
    contingencyPct: 5,
    mgmtReservePct: 3,
    timeBufferDays: 10,
    bacTotale: 100000,
    contingenzaAllocata: 0,
    rischi: [],
    consumi: [],
  },
  dati_monitoraggio: { wbs: [], task: [], snapshot: [], checkpoint: [] },
  kanban_lavagne: [{ id: 1, nome: "Cantiere" }],
  flusso_elenco: [],
  task_evm_elenco: [{ uid: "7", nome: "Scavi", riepilogo: false, kanbanBoardId: 1, kanbanBoardNome: "Cantiere" }],
  kanban_colonne: [{ id: 10, nome: "To do", posizione: 0, isDone: false, colore: null, wipLimit: 3 }],
  kanban_sottotask_elenco: [],
  kanban_riepilogo_effort: [],
};
const carta = { id: 100, taskUid: "7", taskNome: "Scavi", colonnaId: 10, nome: "Picchetti", puntiEffort: 1.5, posizione: 0, colore: null, numeroNote: 0 };
const SCRITTURE = new Set([
  "blocca_baseline_budget",
  "crea_change_request",
  "aggiorna_parametri",
  "crea_rischio",
  "registra_consumo",
  "crea_risorsa",
  "crea_assegnazione",
  "crea_task",
  "kanban_rinomina_colonna",
  "kanban_modifica_sottotask",
  "kanban_crea_sottotask",
  "crea_periodo_flusso",
]);

beforeEach(() => {
  storeToast.setState({ toasts: [] });
  storeProgetto.setState({ percorso: PERCORSO, attoreId: 2, userName: "Carla", userRuoli: ["coordinatore_piano"] });
  comandoGrezzo.mockImplementation(async (nome: string, argomenti: Record<string, unknown>) => {
    if (SCRITTURE.has(nome)) return 1;
    if (!(nome in risposte)) throw `comando \`${nome}\` non trovato`;
    const r = risposte[nome];
    return typeof r === "function" ? r(argomenti) : r;
  });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  storeProgetto.setState({ percorso: null, attoreId: null, userName: "—", userRuoli: [] });
});

const attendi = () => act(async () => new Promise((r) => setTimeout(r, 50)));
const scrivi = (etichetta: string, testo: string) => fireEvent.change(screen.getByLabelText(etichetta), { target: { value: testo } });
const argomentiDi = (comando: string) => comandoGrezzo.mock.calls.filter((c) => c[0] === comando).map((c) => c[1] as Record<string, unknown>);
const notificheDi = (titolo: string) => storeToast.getState().toasts.filter((t) => t.title === titolo).map((t) => t.description);

const risorse = [
  { id: 4, nome: "Carpentiere", tipo: "lavoro", tariffa: 30, tariffaStraordinario: null, costoPerUso: null, costoOrarioReale: null, fonte: "importata", task: 0, unita: 1 },
];
const tasks = [{ id: 1, uid: "7", nome: "Scavi", inizioPianificato: "2025-03-03", finePianificata: "2025-03-07" }] as never[];
const ricarica = async () => {};

interface Modulo {
  /** Mounts the form and fills its other required fields, so that the figure is the only thing refused. */
  monta: () => Promise<void>;
  etichetta: string;
  titolo: string;
  comando: string;
}

const MODULI: Record<string, Modulo> = {
  indiretto: {
    monta: async () => {
      render(
        <TooltipProvider>
          <SchermataBaselineCr />
        </TooltipProvider>,
      );
      await attendi();
      scrivi("Baseline name", "Startup 2");
    },
    etichetta: "Indirect BAC (€)",
    titolo: "Baseline not created",
    comando: "blocca_baseline_budget",
  },
  deltaDurata: {
    monta: async () => {
      render(
        <TooltipProvider>
          <SchermataBaselineCr />
        </TooltipProvider>,
      );
      await attendi();
      scrivi("Reason", "Varianti");
    },
    etichetta: "Δ duration (days)",
    titolo: "Change request not created",
    comando: "crea_change_request",
  },
  contingenza: { monta: async () => montaRiserve(), etichetta: "Contingency %", titolo: "Parameters not saved", comando: "aggiorna_parametri" },
  buffer: { monta: async () => montaRiserve(), etichetta: "Time buffer (days)", titolo: "Parameters not saved", comando: "aggiorna_parametri" },
  impatto: {
    monta: async () => {
      await montaRiserve();
      scrivi("Description", "Falda");
    },
    etichetta: "Impact (€)",
    titolo: "Risk not created",
    comando: "crea_rischio",
  },
  riservaGestione: consumo(montaRiserve, 0, "Amount (€)"),
  giorniBuffer: consumo(montaRiserve, 1, "Days"),
  consumoGovernance: consumo(montaGovernance, 0, "Amount (€)"),
  tariffa: {
    monta: async () => {
      render(<SchedaRisorse percorso={PERCORSO} task={[tasks, ricarica]} risorse={[risorse, ricarica]} assegnazioni={[[], ricarica]} />);
      scrivi("Name", "Gruista");
    },
    etichetta: "Rate (€/h)",
    titolo: "Resource not created",
    comando: "crea_risorsa",
  },
  percentuale: {
    monta: async () => {
      render(<SchedaAssegnazioni percorso={PERCORSO} task={[tasks, ricarica]} risorse={[risorse, ricarica]} assegnazioni={[[], ricarica]} />);
      scrivi("Task", "7");
      scrivi("Resource", "4");
    },
    etichetta: "Hours on task (%)",
    titolo: "Assignment not created",
    comando: "crea_assegnazione",
  },
  durata: {
    monta: async () => {
      render(<FormNuovoTask percorso={PERCORSO} onCreato={ricarica} />);
      scrivi("Name", "Getto");
    },
    etichetta: "Duration (days)",
    titolo: "Task not created",
    comando: "crea_task",
  },
  wip: {
    monta: async () => {
      await montaKanban();
      fireEvent.click(screen.getByRole("button", { name: "Edit column To do" }));
    },
    etichetta: "WIP limit (max sub-tasks, empty = none)",
    titolo: "Column not updated",
    comando: "kanban_rinomina_colonna",
  },
  oreCarta: {
    monta: async () => {
      // The board draws its cards only in a laid-out page; the dialog its pencil opens stands on its own.
      render(<DialogoModificaSottotask percorso={PERCORSO} carta={carta} onChiudi={() => {}} onSalvata={() => {}} />);
    },
    etichetta: "Estimated development hours",
    titolo: "Sub-task not updated",
    comando: "kanban_modifica_sottotask",
  },
  nuovaCarta: {
    monta: async () => {
      await montaKanban();
      fireEvent.click(screen.getByRole("button", { name: "Add card" }));
      fireEvent.change(screen.getByPlaceholderText("Sub-task name"), { target: { value: "Casseri" } });
    },
    etichetta: "Hours",
    titolo: "Sub-task not created",
    comando: "kanban_crea_sottotask",
  },
  flusso: {
    monta: async () => {
      render(<PannelloFlusso percorso={PERCORSO} periodi={[]} ricarica={ricarica} />);
      scrivi("Period start", "2025-03-03");
      scrivi("Period end", "2025-03-09");
    },
    etichetta: "Throughput (items)",
    titolo: "Flow period not saved",
    comando: "crea_periodo_flusso",
  },
};

/** The n-th consumption form of a screen, its date filled. */
function consumo(montaSchermata: () => Promise<void>, n: number, etichetta: string): Modulo {
  return {
    monta: async () => {
      await montaSchermata();
      fireEvent.change(screen.getAllByLabelText("Date")[n], { target: { value: "2026-03-20" } });
    },
    etichetta,
    titolo: "Consumption not recorded",
    comando: "registra_consumo",
  };
}

async function montaGovernance() {
  render(<SchermataGovernanceCosti />);
  await attendi();
}

async function montaRiserve() {
  render(<SchermataBufferRiserve />);
  // The monitoring reply is asked for a frame after the screen's own lists are in.
  await act(async () => new Promise((r) => setTimeout(r, 100)));
}

async function montaKanban() {
  render(
    <TooltipProvider>
      <SchermataKanban />
    </TooltipProvider>,
  );
  await attendi();
  await attendi();
}

async function invia(campo: HTMLInputElement) {
  const bottone = campo.form!.querySelector<HTMLButtonElement>('button[type="submit"]')!;
  await act(async () => {
    fireEvent.click(bottone);
  });
}

const DUE = (a: string, b: string) => `Please enter a valid value. The two nearest valid values are ${a} and ${b}.`;
const SOTTO_ZERO = "Value must be greater than or equal to 0.";

test.each([
  { modulo: "indiretto", testo: "1000,005", motivo: DUE("1000", "1000,01") },
  { modulo: "indiretto", testo: "-3", motivo: SOTTO_ZERO },
  { modulo: "indiretto", testo: "1.250", motivo: '"1.250" is ambiguous: write 1250 for the thousands, or 1,250 for the decimals.' },
  { modulo: "deltaDurata", testo: "2,25", motivo: DUE("2", "2,5") },
  { modulo: "contingenza", testo: "12,5", motivo: DUE("12", "13") },
  { modulo: "contingenza", testo: "150", motivo: "Value must be less than or equal to 100." },
  { modulo: "buffer", testo: "7,25", motivo: DUE("7", "7,5") },
  { modulo: "impatto", testo: "1500,50", motivo: DUE("1500", "1501") },
  { modulo: "riservaGestione", testo: "10,005", motivo: DUE("10", "10,01") },
  { modulo: "riservaGestione", testo: "", motivo: "Please fill out this field." },
  { modulo: "giorniBuffer", testo: "0,25", motivo: DUE("0", "0,5") },
  { modulo: "consumoGovernance", testo: "-3", motivo: SOTTO_ZERO },
  { modulo: "tariffa", testo: "34,555", motivo: DUE("34,55", "34,56") },
  { modulo: "percentuale", testo: "50,5", motivo: DUE("50", "51") },
  { modulo: "percentuale", testo: "0", motivo: "Value must be greater than or equal to 1." },
  { modulo: "durata", testo: "2,25", motivo: DUE("2", "2,5") },
  { modulo: "wip", testo: "1.250", motivo: '"1.250" is ambiguous: write 1250 for the thousands, or 1,250 for the decimals.' },
  { modulo: "wip", testo: "2,5", motivo: DUE("2", "3") },
  { modulo: "wip", testo: "0", motivo: "Value must be greater than or equal to 1." },
  { modulo: "oreCarta", testo: "1,25", motivo: DUE("1", "1,5") },
  { modulo: "nuovaCarta", testo: "-3", motivo: SOTTO_ZERO },
  { modulo: "flusso", testo: "2,55", motivo: DUE("2,5", "2,6") },
])("$modulo: $testo is refused where the user looks, and nothing is sent", async ({ modulo, testo, motivo }) => {
  const { monta, etichetta, titolo, comando } = MODULI[modulo];
  await monta();
  // Found before it is refused: the reason then stands inside the field's label too.
  const campo = screen.getByLabelText(etichetta) as HTMLInputElement;
  fireEvent.change(campo, { target: { value: testo } });
  await invia(campo);
  expect(campo).toBe(screen.getByRole("textbox", { name: etichetta }));
  expect(argomentiDi(comando)).toEqual([]);
  expect(notificheDi(titolo)).toEqual([`${etichetta}: ${motivo}`]);
  // The reason stands under the field, which is marked, described by it, and holds the focus.
  expect(campo.getAttribute("aria-invalid")).toBe("true");
  const descrizione = document.getElementById(campo.getAttribute("aria-describedby") ?? "");
  expect(descrizione?.textContent).toBe(motivo);
  expect(document.activeElement).toBe(campo);
  // The lock asks for its confirmation only once the form's own checks pass.
  expect(screen.queryByRole("button", { name: "Confirm lock" })).toBeNull();
});

test.each([
  { modulo: "indiretto", testo: "1000,01", argomenti: { bacIndiretto: 1000.01 } },
  { modulo: "indiretto", testo: "1.250,50", argomenti: { bacIndiretto: 1250.5 } },
  { modulo: "deltaDurata", testo: "-1,5", argomenti: { deltaDurata: -1.5 } },
  { modulo: "contingenza", testo: "12", argomenti: { contingencyPct: 12 } },
  { modulo: "buffer", testo: "7,5", argomenti: { timeBufferDays: 7.5 } },
  { modulo: "impatto", testo: "1500", argomenti: { impatto: 1500 } },
  { modulo: "riservaGestione", testo: "0,3", argomenti: { importo: 0.3 } },
  { modulo: "tariffa", testo: "34,55", argomenti: { tariffa: 34.55 } },
  { modulo: "percentuale", testo: "50", argomenti: { unita: 0.5 } },
  { modulo: "durata", testo: "2,5", argomenti: { input: expect.objectContaining({ durataGiorni: 2.5 }) } },
  { modulo: "wip", testo: "", argomenti: { wipLimit: null } },
  { modulo: "wip", testo: "4", argomenti: { wipLimit: 4 } },
  { modulo: "oreCarta", testo: "2,5", argomenti: { puntiEffort: 2.5 } },
  { modulo: "nuovaCarta", testo: "", argomenti: { puntiEffort: 0 } },
  { modulo: "flusso", testo: "0,7", argomenti: { throughput: 0.7 } },
])("$modulo: $testo in its limits goes as a number", async ({ modulo, testo, argomenti }) => {
  const { monta, etichetta, titolo, comando } = MODULI[modulo];
  await monta();
  scrivi(etichetta, testo);
  await invia(screen.getByLabelText(etichetta) as HTMLInputElement);
  const conferma = screen.queryByRole("button", { name: "Confirm lock" });
  if (conferma) await act(async () => fireEvent.click(conferma));
  await attendi();
  expect(notificheDi(titolo)).toEqual([]);
  expect(argomentiDi(comando)).toEqual([expect.objectContaining(argomenti)]);
});

// Two editors stand in no form, and their limits only guide: the field says what is wrong with a figure, and the
// action still goes to the core, which is the one that refuses (a negative budget, a percentage over 100).
test("a WBS budget below 0 or finer than a cent says why in its field, and Save still hands it over", () => {
  const salvati: string[] = [];
  render(<CellaBudgetWbs nodo={{ id: 1, codice: "1.2", nome: "Scavi", genitore: "1", task: 2, budget: 1000.5 }} onSalva={(_, t) => salvati.push(t)} />);
  const campo = screen.getByRole("textbox", { name: "Budget for node 1.2" }) as HTMLInputElement;
  // The stored budget is written as the users type it, and is not marked.
  expect(campo.value).toBe("1000,5");
  expect(campo.getAttribute("aria-invalid")).toBeNull();
  for (const [testo, motivo] of [
    ["-5", SOTTO_ZERO],
    ["1000,005", DUE("1000", "1000,01")],
  ]) {
    fireEvent.change(campo, { target: { value: testo } });
    expect(document.getElementById(campo.getAttribute("aria-describedby") ?? "")?.textContent).toBe(motivo);
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
  }
  expect(salvati).toEqual(["-5", "1000,005"]);
});

test("a progress row's figures are marked against their limits, and the proposal still goes to the core", async () => {
  const alto = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLTableRowElement.prototype, "offsetHeight", { configurable: true, get: () => 60 });
  const righe = [{ uid: "1", nome: "Task 1", pct: 20, inizioEffettivo: null, fineEffettiva: null, statoUltimaVoce: null, notaUltimaVoce: null, ac: 0 }];
  // A first page when a limit is asked for, as the core answers.
  risposte.avanzamento_elenco = (a: Record<string, unknown>) => (typeof a.limite === "number" ? { righe, totale: righe.length } : righe);
  risposte.risorse_elenco = [];
  risposte.assegnazioni_elenco = [];
  SCRITTURE.add("registra_avanzamento");
  try {
    render(
      <TooltipProvider>
        <SchermataAvanzamento />
      </TooltipProvider>,
    );
    await attendi();
    const casi = [
      ["New % for 1", "150", "Value must be less than or equal to 100."],
      ["Actual hours for 1", "7,25", DUE("7", "7,5")],
      ["Cumulative AC for 1", "-1", SOTTO_ZERO],
    ];
    for (const [etichetta, testo, motivo] of casi) {
      const campo = screen.getByRole("textbox", { name: etichetta });
      fireEvent.change(campo, { target: { value: testo } });
      expect(campo.getAttribute("aria-invalid")).toBe("true");
      expect(document.getElementById(campo.getAttribute("aria-describedby") ?? "")?.textContent).toBe(motivo);
    }
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Submit for approval" })));
    await attendi();
    expect(argomentiDi("registra_avanzamento")).toEqual([expect.objectContaining({ uid: "1", pct: 150, ore: 7.25, ac: -1 })]);
  } finally {
    SCRITTURE.delete("registra_avanzamento");
    for (const k of ["avanzamento_elenco", "risorse_elenco", "assegnazioni_elenco"]) delete risposte[k];
    if (alto) Object.defineProperty(HTMLElement.prototype, "clientHeight", alto);
    delete (HTMLTableRowElement.prototype as { offsetHeight?: number }).offsetHeight;
  }
});

test.each([
  {
    nome: "two figures: both named, the first takes the focus",
    monta: async () => {
      await MODULI.deltaDurata.monta();
      scrivi("Δ cost (€)", "1200,005");
      scrivi("Δ duration (days)", "2,25");
    },
    primo: "Δ cost (€)",
    titolo: "Change request not created",
    atteso: `Δ cost (€): ${DUE("1200", "1200,01")} Δ duration (days): ${DUE("2", "2,5")}`,
  },
  {
    nome: "a figure and a missing date",
    monta: async () => {
      await montaGovernance();
      scrivi("Amount (€)", "-3");
    },
    primo: "Amount (€)",
    titolo: "Consumption not recorded",
    atteso: `Amount (€): ${SOTTO_ZERO} Date: required`,
  },
])("a form with several refusals says them all in its notice: $nome", async ({ monta, primo, titolo, atteso }) => {
  await monta();
  const campo = screen.getByRole("textbox", { name: primo }) as HTMLInputElement;
  await invia(campo);
  expect(notificheDi(titolo)).toEqual([atteso]);
  expect(document.activeElement).toBe(campo);
  expect(comandoGrezzo.mock.calls.filter((c) => SCRITTURE.has(c[0] as string))).toEqual([]);
});
