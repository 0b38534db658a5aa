import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
// Charts need a canvas, which jsdom has not; the Dashboard's figures are read off its cards.
vi.mock("./Grafico", () => ({ Grafico: () => null, preparaGrafici: () => {} }));
const { SchermataQualitaDati } = await import("./SchermataQualitaDati");
const { ValoreConLuce } = await import("./ValoreConLuce");
const { SchermataDashboard } = await import("./SchermataDashboard");

afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  storeProgetto.setState({ percorso: null, snapshotId: null, attoreId: null, baselineId: null, baseline: "Startup" });
});
beforeEach(() => storeToast.setState({ toasts: [] }));

describe("an index with its light", () => {
  test.each([
    { nome: "a yellow CPI", valore: 0.8534, luce: "giallo" as const, testo: "0,85 (yellow)", classe: "text-semaforo-giallo" },
    { nome: "an undefined index", valore: null, luce: "nd" as const, testo: "—", classe: "text-muted-foreground" },
  ])("$nome", ({ valore, luce, testo, classe }) => {
    const { container } = render(
      <TooltipProvider>
        <ValoreConLuce valore={valore} luce={luce} />
      </TooltipProvider>,
    );
    const el = container.firstElementChild as HTMLElement;
    expect(el.textContent).toBe(testo);
    expect(el.className).toContain(classe);
  });
});

const problema = {
  id: 8,
  snapshotId: 2,
  code: "WBS_NO_BUDGET",
  severity: "avviso",
  category: "costi",
  taskUid: null,
  wbsCodice: "1.2",
  scopeId: null,
  message: "Nodo WBS 1.2: nessun budget assegnato",
  suggestion: "Assegna un budget al nodo WBS nella schermata WBS.",
  state: "aperta",
  acceptedBy: null,
  acceptedReason: null,
  acceptedAt: null,
  resolvedAt: null,
  source: "motore",
  createdAt: "2025-01-06T10:00:00Z",
};

const liste: Record<string, unknown> = {
  elenco_problemi: [problema],
  dati_monitoraggio: {
    wbs: [{ codice: "1.2", budget: null }],
    task: [{ uid: "1", wbs: "1.2", filone: null, riepilogo: false, inizio: "2025-01-01", fine: "2025-01-11", costoBaseline: 0 }],
    snapshot: [{ data: "2025-01-06", etichetta: null, sorgente: "manuale", righe: [] }],
    checkpoint: [],
  },
  risorse_elenco: [],
  flusso_elenco: [],
  elenco_filoni: [],
  riserve_dati: { bacTotale: null, contingencyPct: 0, mgmtReservePct: 0, timeBufferDays: 0, rischi: [], consumi: [] },
  snapshot_elenco: [{ id: 2, statusDate: "2025-01-06", label: null, source: "manuale", state: "provvisorio" }],
  dashboard: { taskTotali: 1, taskCritici: 0, milestone: 0, bacTotale: null, avanzamentoMedioPct: 0, dataDiStato: "2025-01-06", anomalie: [] },
};

function rispondi(mancante?: string) {
  comandoGrezzo.mockImplementation(async (nome: string) => {
    if (nome === "ricalcola_problemi") return { nuove: 0, riaperte: 0, risolte: 0 };
    if (nome === mancante || !(nome in liste)) throw `comando \`${nome}\` non trovato`;
    return liste[nome];
  });
}

const monta = async () => {
  storeProgetto.setState({ percorso: "/p.evmproj" });
  render(
    <TooltipProvider>
      <SchermataQualitaDati />
    </TooltipProvider>,
  );
  // The monitoring reply is asked for a frame after the screen's own lists are in.
  await act(async () => {
    await new Promise((r) => setTimeout(r, 100));
  });
};

describe("Data quality screen", () => {
  test("a list that never loads keeps it on Loading…, so no recalculation runs on a partial picture", async () => {
    rispondi("flusso_elenco");
    await monta();
    expect(screen.getByText("Loading…")).toBeTruthy();
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["Loading failed (flusso_elenco)"]);
  });

  test("Recalculate sends the findings for the newest snapshot under the source motore", async () => {
    rispondi();
    await monta();
    await act(async () => screen.getByRole("button", { name: "Recalculate" }).click());
    const chiamata = comandoGrezzo.mock.calls.find((c) => c[0] === "ricalcola_problemi");
    expect(chiamata?.[1]).toMatchObject({ percorso: "/p.evmproj", snapshotId: 2, source: "motore" });
    expect((chiamata?.[1] as { problemi: { code: string }[] }).problemi.map((p) => p.code)).toEqual([
      "EVM_CPI_UNDEFINED",
      "EVM_NO_CPI",
      "WBS_NO_BUDGET",
      "BUFFER_NO_PROGRESS",
    ]);
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["Data quality recalculated"]);
  });

  test("accepting with a blank reason sends nothing", async () => {
    rispondi();
    await monta();
    expect(screen.getByText("1.2")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Reason"), { target: { value: "   " } });
    await act(async () => screen.getByRole("button", { name: "Accept" }).click());
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["Specify a reason to accept this issue"]);
    expect(comandoGrezzo.mock.calls.some((c) => c[0] === "accetta_problema")).toBe(false);
  });

  test("the Open filter hides a resolved issue until it is turned off", async () => {
    liste.elenco_problemi = [{ ...problema, state: "risolta" }];
    rispondi();
    await monta();
    expect(screen.getByText(/No data quality issue matches these filters/)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    expect(screen.getByText("Resolved")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Reopen" })).toBeTruthy();
    liste.elenco_problemi = [problema];
  });
});

describe("the Dashboard's Budget baseline card", () => {
  const riga = (id: number, nome: string, tipo: string, bacTotale: number, archiviata = false) => ({
    id,
    nome,
    tipo,
    creataIl: "2026-12-01T09:00:00Z",
    creataDa: "Carla",
    bloccata: true,
    archiviata,
    bacDiretto: bacTotale,
    bacIndiretto: 0,
    bacContingency: 0,
    bacTotale,
  });
  const STARTUP = riga(1, "Startup", "startup", 420000);
  const CONTRATTO = riga(2, "Contract budget", "startup", 443200);
  const CR = riga(3, "CR #1", "altra", 461200);

  test.each([
    { nome: "the core's figure, whatever the bar names", bacTotale: 461200, scelta: null, valore: "461.200 €" },
    { nome: "the core's figure with a baseline chosen in the bar", bacTotale: 461200, scelta: 1, valore: "461.200 €" },
    { nome: "no baseline: none", bacTotale: null, scelta: null, valore: "—" },
  ])("$nome", async ({ bacTotale, scelta, valore }) => {
    const elenco = [STARTUP, CONTRATTO, CR];
    comandoGrezzo.mockImplementation(async (nome: string) => {
      if (nome === "baseline_elenco") return elenco;
      if (nome === "dashboard") return { ...(liste.dashboard as object), bacTotale };
      if (nome === "perimetri_elenco") return [];
      if (nome === "input_workbook") return null;
      if (!(nome in liste)) throw `comando \`${nome}\` non trovato`;
      return liste[nome];
    });
    storeProgetto.setState({ percorso: "/p.evmproj", baselineId: scelta });
    render(
      <TooltipProvider>
        <SchermataDashboard />
      </TooltipProvider>,
    );
    await act(async () => {
      await new Promise((r) => setTimeout(r, 100));
    });
    const card = (await screen.findAllByText("Budget baseline"))[0].parentElement as HTMLElement;
    expect(card.textContent?.replace(/\s+/g, " ")).toContain(valore.replace(/\s+/g, " "));
    expect(card.textContent).toContain("WBS + indirect + contingency");
    expect(card.textContent).not.toMatch(/Startup|Contract budget|CR #1|no baseline/);
  });
});
