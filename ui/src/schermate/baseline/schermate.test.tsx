import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { storeLayout } from "@/stato/layout";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
// Each test mounts a whole screen with its grids; on a busy machine the first one can pass the default 5 s.
vi.setConfig({ testTimeout: 20000 });
const { SchermataBufferRiserve } = await import("./SchermataBufferRiserve");
const { SchermataBaselineCr, TESTO_SOLA_LETTURA, TESTO_RUOLO_AMMINISTRATORE, TESTO_RUOLO_ALTRI } = await import("./SchermataBaselineCr");

const risposte: Record<string, unknown> = {
  riserve_dati: {
    contingencyPct: 5,
    mgmtReservePct: 3,
    timeBufferDays: 0,
    bacTotale: 100000,
    contingenzaAllocata: 0,
    rischi: [],
    consumi: [
      { id: 1, tipo: "management_reserve", importo: 1800, data: "2026-03-15", nota: null, approvato: false },
      { id: 2, tipo: "buffer_tempo", importo: 2, data: "2026-03-16", nota: "pioggia", approvato: false },
    ],
  },
  dati_monitoraggio: { wbs: [], task: [], snapshot: [], checkpoint: [] },
  governance: {
    budgetTotale: 125000,
    wbsConBudget: 3,
    contingencyPct: 5,
    contingencyStanziata: 0,
    contingencyUsata: 0,
    riservaGestionePct: 3,
    riservaGestioneUsata: 0,
    consumi: [],
    baseline: [
      {
        id: 1,
        nome: "Startup",
        tipo: "startup",
        creataIl: "2026-03-01T10:00:00Z",
        creataDa: "Carla",
        bloccata: true,
        archiviata: false,
        bacDiretto: 125000,
        bacIndiretto: 0,
        bacContingency: 0,
        bacTotale: 125000,
      },
    ],
    changeRequest: [],
  },
  baseline_scope_elenco: [{ wbsId: 1, codice: "1", nome: "Strutture", incluso: true, nota: null }],
  approva_consumo_riserva: null,
};

beforeEach(() => {
  storeToast.setState({ toasts: [] });
  comandoGrezzo.mockImplementation(async (nome: string) => {
    if (!(nome in risposte)) throw `comando \`${nome}\` non trovato`;
    return risposte[nome];
  });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  storeProgetto.setState({ percorso: null, attoreId: null, userName: "—", userRuoli: [] });
});

const monta = async (ruoli: string[], schermata: "riserve" | "baseline") => {
  storeProgetto.setState({ percorso: "/p.evmproj", attoreId: 2, userName: "Carla", userRuoli: ruoli });
  render(<TooltipProvider>{schermata === "riserve" ? <SchermataBufferRiserve /> : <SchermataBaselineCr />}</TooltipProvider>);
  // The monitoring reply is asked for a frame after the screen's own lists are in.
  await act(async () => {
    await new Promise((r) => setTimeout(r, 100));
  });
};

describe("Buffer and reserves", () => {
  test("a coordinator approves a management-reserve use", async () => {
    await monta(["coordinatore_piano"], "riserve");
    const approva = screen.getByRole("button", { name: "Approve" }) as HTMLButtonElement;
    expect(approva.disabled).toBe(false);
    await act(async () => approva.click());
    const chiamata = comandoGrezzo.mock.calls.find((c) => c[0] === "approva_consumo_riserva");
    expect(chiamata?.[1]).toEqual({ percorso: "/p.evmproj", attoreId: 2, id: 1 });
    expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["Consumption approved"]);
  });

  test("without the role the Approve button is disabled", async () => {
    await monta(["project_engineer"], "riserve");
    expect((screen.getByRole("button", { name: "Approve" }) as HTMLButtonElement).disabled).toBe(true);
    // Recording uses stays open to everyone.
    expect((screen.getAllByRole("button", { name: "Record consumption" })[0] as HTMLButtonElement).disabled).toBe(false);
  });

  test("a buffer of 0 days already used, no work done: negative residual days and the nd warning", async () => {
    await monta([], "riserve");
    expect(screen.getByText("-2,00")).toBeTruthy();
    expect(screen.getByText("Lavoro completato zero: indice di salute non calcolabile")).toBeTruthy();
    expect(screen.getByRole("columnheader", { name: "Days" })).toBeTruthy();
  });
});

describe("Buffer and reserves: dates as stored, findings as the check wrote them", () => {
  test("the uses' dates and the findings' texts", async () => {
    await monta([], "riserve");
    expect(screen.getByText("2026-03-15")).toBeTruthy();
    expect(screen.getByText("2026-03-16")).toBeTruthy();
    const avvisi = [...document.querySelectorAll("li")].map((l) => l.textContent);
    expect(avvisi).toContain("Contingency a budget 5000.00 € diversa dalla somma stanziata 0.00 €");
  });
});

describe("Baseline and change requests", () => {
  test("Created on, Requested on and the decision: the first ten characters of the instant", async () => {
    const governance = risposte.governance as { changeRequest: unknown[] };
    const prima = governance.changeRequest;
    governance.changeRequest = [
      {
        id: 1,
        richiestaIl: "2026-03-05T23:30:00Z",
        richiestaDa: "Carla",
        motivo: "Varianti",
        deltaCosto: 1000,
        deltaDurata: null,
        deltaScope: null,
        stato: "approved",
        approvataIl: "2026-03-09T23:45:00Z",
        approvataDa: "Ada",
        baselineDaId: 1,
        baselineAId: 1,
      },
    ];
    // jsdom lays nothing out: the grids' scroll areas need a size for their rows to be drawn at all.
    const alto = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
    const largo = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientWidth");
    Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 600 });
    Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 1600 });
    try {
      await monta(["supervisore"], "baseline");
      const celle = [...document.querySelectorAll('[role="gridcell"]')].map((c) => c.textContent);
      expect(celle).toContain("2026-03-01");
      expect(celle).toContain("2026-03-05");
      expect(celle).toContain("Ada on 2026-03-09");
    } finally {
      governance.changeRequest = prima;
      if (alto) Object.defineProperty(HTMLElement.prototype, "clientHeight", alto);
      if (largo) Object.defineProperty(HTMLElement.prototype, "clientWidth", largo);
    }
  });

  test("without the role: the banner and a disabled lock form; requests stay open", async () => {
    await monta(["supervisore"], "baseline");
    expect(screen.getByText(TESTO_SOLA_LETTURA)).toBeTruthy();
    expect((screen.getByRole("button", { name: "Lock baseline" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Request change" }) as HTMLButtonElement).disabled).toBe(false);
  });

  test.each([
    { nome: "an administrator is told where to give the role, with the way there", ruoli: ["amministratore"], testo: TESTO_RUOLO_AMMINISTRATORE, pulsante: true },
    { nome: "anyone else is told who gives it", ruoli: ["supervisore"], testo: TESTO_RUOLO_ALTRI, pulsante: false },
  ])("read-only: $nome", async ({ ruoli, testo, pulsante }) => {
    await monta(ruoli, "baseline");
    expect(screen.getByText(testo)).toBeTruthy();
    const apri = screen.queryByRole("button", { name: "Open User scopes" });
    expect(apri !== null).toBe(pulsante);
    if (apri) {
      fireEvent.click(apri);
      expect(storeLayout.getState().tabs.some((t) => t.screenId === "perimetri-utenti")).toBe(true);
    }
  });

  test("a coordinator sees no banner and may lock", async () => {
    await monta(["coordinatore_piano"], "baseline");
    expect(screen.queryByText(TESTO_SOLA_LETTURA)).toBeNull();
    expect((screen.getByRole("button", { name: "Lock baseline" }) as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByText(/Direct BAC is computed from the WBS budget: 125\.000/)).toBeTruthy();
  });
});
