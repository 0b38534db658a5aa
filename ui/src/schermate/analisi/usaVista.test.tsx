import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";
import { dimenticaMonitoraggio } from "./caricoMonitoraggio";
import { usaRispostaMonitoraggio } from "./usaVista";
import type { DatiMonitoraggio } from "./vistaMonitoraggio";

const chiamate: { risolvi: (d: DatiMonitoraggio) => void }[] = [];

vi.mock("@/ponte/shell", () => ({
  inVolo: () => 0,
  comandoGrezzo: vi.fn(
    () =>
      new Promise((risolvi) => {
        chiamate.push({ risolvi });
      }),
  ),
}));

const risposta = (nome: string) => ({ wbs: [], task: [], snapshot: [], nome }) as unknown as DatiMonitoraggio;
const PERCORSO = "/progetti/p.evmproj";

beforeEach(() => {
  chiamate.length = 0;
  dimenticaMonitoraggio();
  storeProgetto.setState({ percorso: PERCORSO });
});
afterEach(() => {
  dimenticaMonitoraggio();
});

describe("the shared monitoring reply", () => {
  test("after a refresh the older reply is hidden, and the newer one is shown once it arrives", async () => {
    const { result } = renderHook(() => usaRispostaMonitoraggio(PERCORSO));
    await waitFor(() => expect(chiamate).toHaveLength(1));
    await act(async () => chiamate[0].risolvi(risposta("prima")));
    await waitFor(() => expect(result.current).toMatchObject({ nome: "prima" }));

    act(() => storeVersioneDati.getState().aggiorna());
    expect(result.current).toBeNull();
    await waitFor(() => expect(chiamate).toHaveLength(2));
    await act(async () => chiamate[1].risolvi(risposta("dopo")));
    await waitFor(() => expect(result.current).toMatchObject({ nome: "dopo" }));
  });

  test("a reply that arrives after a refresh it predates is never shown", async () => {
    const { result } = renderHook(() => usaRispostaMonitoraggio(PERCORSO));
    await waitFor(() => expect(chiamate).toHaveLength(1));
    act(() => storeVersioneDati.getState().aggiorna());
    await waitFor(() => expect(chiamate).toHaveLength(2));
    await act(async () => chiamate[0].risolvi(risposta("vecchia")));
    expect(result.current).toBeNull();
    await act(async () => chiamate[1].risolvi(risposta("nuova")));
    await waitFor(() => expect(result.current).toMatchObject({ nome: "nuova" }));
  });
});
