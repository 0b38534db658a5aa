import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";
import { storeVersioneDati } from "@/stato/versioneDati";

const { comandoGrezzo, dialogoApri } = vi.hoisted(() => ({ comandoGrezzo: vi.fn(), dialogoApri: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  dialogoApri,
}));
const { SchermataSincronizzazione } = await import("./SchermataSincronizzazione");

const stato = (extra = {}) => ({
  hubConfigurato: true,
  cartella: "/nas/hub",
  commitLocaliInAttesa: 2,
  modificheNonSalvate: 1,
  revisioneNota: null,
  revisioneHub: null,
  ultimoPush: null,
  ultimoPull: null,
  ...extra,
});

const anteprima = {
  pacchetti: 1,
  righe: [
    {
      entity: "task",
      entityGlobalUid: "0190aaaa-1111",
      eNuova: false,
      eliminata: false,
      campi: [{ campo: "name", valorePrima: "A", valoreDopo: "B" }],
      inConflitto: true,
    },
  ],
  conflitti: [
    { entity: "task", entityGlobalUid: "0190aaaa-1111", tipo: { tipo: "campoDiverso", campo: "name", valoreMio: "C", valoreLoro: "B" } },
  ],
};

type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;
function rispondi(r: Risposte) {
  comandoGrezzo.mockImplementation(async (nome: string, args: Record<string, unknown>) => {
    const f = r[nome];
    if (!f) throw `comando \`${nome}\` non trovato`;
    return f(args);
  });
}

beforeEach(() => {
  storeProgetto.setState({ percorso: "/p.evmproj" });
  storeToast.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  dialogoApri.mockReset();
  storeProgetto.setState({ percorso: null });
});

const monta = async () => {
  render(<SchermataSincronizzazione />);
  await act(async () => {});
};
const titoli = () => storeToast.getState().toasts.map((t) => t.title);

describe("Synchronization screen", () => {
  test("without a folder only the folder section shows, and a cancelled dialog sends nothing", async () => {
    rispondi({ sync_stato: () => stato({ hubConfigurato: false, cartella: null }) });
    dialogoApri.mockResolvedValue(null);
    await monta();
    expect(screen.queryByText("Status")).toBeNull();
    fireEvent.click(screen.getByText("Choose folder…"));
    await act(async () => {});
    expect(comandoGrezzo.mock.calls.map((c) => c[0])).toEqual(["sync_stato"]);
  });

  test("status: unreachable hub, no revision, no push or pull, one unsaved change", async () => {
    rispondi({ sync_stato: () => stato() });
    await monta();
    expect(screen.getByText("unreachable")).toBeTruthy();
    expect(screen.getByText("— / —")).toBeTruthy();
    expect(screen.getByText(/^1 change not saved in a version yet/)).toBeTruthy();
  });

  test("a conflict keeps Apply disabled until a side is chosen or its row is excluded; apply sends the choice", async () => {
    let inviato: Record<string, unknown> | null = null;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 2 }),
      sync_anteprima_pull: () => anteprima,
      sync_applica_pull: (args) => {
        inviato = args;
        return { pacchettiApplicati: 1, nuovaRevisione: 2, conflitti: [], nonApplicate: [] };
      },
    });
    const prima = storeVersioneDati.getState().versione;
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const applica = screen.getByText("Apply pull").closest("button")!;
    expect(applica.disabled).toBe(true);
    const casella = screen.getByLabelText("Include task 0190aaaa in this pull");
    fireEvent.click(casella);
    expect(applica.disabled).toBe(false);
    expect(screen.getByText("Excluded from this pull — your local value is kept, no need to choose a side.")).toBeTruthy();
    fireEvent.click(casella);
    expect(applica.disabled).toBe(true);
    fireEvent.click(screen.getByText("Keep theirs"));
    expect(applica.disabled).toBe(false);
    fireEvent.click(applica);
    await act(async () => {});
    expect(inviato).toEqual({
      percorso: "/p.evmproj",
      risoluzioni: [{ entity: "task", entityGlobalUid: "0190aaaa-1111", campo: "name", lato: "loro" }],
      escludi: [],
    });
    expect(titoli()).toContain("Pulled 1 package(s) — now at revision 2");
    expect(storeVersioneDati.getState().versione).toBe(prima + 1);
    expect(screen.queryByText("Pull preview")).toBeNull();
  });

  test("a refused apply keeps the preview and the choices; nothing to push still reloads the status", async () => {
    let letture = 0;
    rispondi({
      sync_stato: () => {
        letture += 1;
        return stato({ revisioneNota: 1, revisioneHub: 1 });
      },
      sync_anteprima_pull: () => anteprima,
      sync_applica_pull: () => {
        throw "conflitto non risolto: task (global_uid x)";
      },
      sync_push: () => ({ inviato: false, nuovaRevisione: null }),
    });
    await monta();
    fireEvent.click(screen.getByText("Push"));
    await act(async () => {});
    expect(titoli()).toContain("Nothing to push");
    expect(letture).toBe(2);
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    fireEvent.click(screen.getByText("Keep mine"));
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(titoli()).toContain("Pull failed");
    expect(screen.getByText("Pull preview")).toBeTruthy();
    expect(screen.getByText("Apply pull").closest("button")!.disabled).toBe(false);
  });
});
