import { afterEach, describe, expect, test } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { BarraContesto } from "./BarraContesto";
import { TooltipProvider } from "@/componenti";
import { eseguiAzione } from "@/ponte/comandi";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";

afterEach(() => {
  cleanup();
  delete (window as Window).webkit;
  storeProgetto.setState({ percorso: null, snapshotId: null, statusDate: "—", baselineId: null, baseline: "Startup" });
  storeVersioneDati.setState({ versione: 0, modifiche: 0 });
});

describe("the context bar after a change made on a screen", () => {
  test.each([
    { nome: "Latest moves to a status date an approval has just made", scelto: null, atteso: "2003-02-28" },
    { nome: "a status date chosen by hand stays chosen", scelto: 1, atteso: "2003-01-06" },
  ])("$nome", async ({ scelto, atteso }) => {
    let snapshot = [{ id: 1, statusDate: "2003-01-06", label: "Import piano", state: "provvisorio" }];
    (window as Window).webkit = {
      messageHandlers: {
        core: {
          postMessage: async (m: { cmd: string }) => JSON.stringify(m.cmd === "snapshot_elenco" ? snapshot : []),
        },
      },
    };
    storeProgetto.setState({ percorso: "/p.evmproj", snapshotId: scelto, statusDate: "2003-01-06", statusDateState: "provvisorio" });
    render(
      <TooltipProvider>
        <BarraContesto />
      </TooltipProvider>,
    );
    await screen.findByText("2003-01-06");

    snapshot = [{ id: 2, statusDate: "2003-02-28", label: "Avanzamento manuale", state: "provvisorio" }, ...snapshot];
    await act(async () => void (await eseguiAzione("Approval failed", async () => null)));
    await waitFor(() => expect(storeProgetto.getState().statusDate).toBe(atteso));
    expect(screen.getByText(atteso)).toBeTruthy();
  });
});

describe("the context bar's baseline once a baseline is archived", () => {
  test.each([
    { nome: "none chosen: the imported baseline's name goes", scelta: null, attesoPrima: "Startup", atteso: "—", attesoId: null },
    { nome: "the chosen baseline is let go for the startup one", scelta: 2, attesoPrima: "Stima di luglio", atteso: "Startup", attesoId: null },
  ])("$nome", async ({ scelta, attesoPrima, atteso, attesoId }) => {
    let baseline = [
      { id: 1, nome: "Startup", tipo: "startup", bloccata: false, archiviata: false },
      { id: 2, nome: "Stima di luglio", tipo: "stima", bloccata: true, archiviata: false },
    ];
    (window as Window).webkit = {
      messageHandlers: {
        core: {
          postMessage: async (m: { cmd: string }) => JSON.stringify(m.cmd === "baseline_elenco" ? baseline : []),
        },
      },
    };
    storeProgetto.setState({ percorso: "/p.evmproj", baselineId: scelta, baseline: scelta === null ? "Startup" : "Stima di luglio" });
    render(
      <TooltipProvider>
        <BarraContesto />
      </TooltipProvider>,
    );
    await waitFor(() => expect(storeProgetto.getState().baseline).toBe(attesoPrima));

    const archiviata = scelta ?? 1;
    baseline = baseline.map((b) => (b.id === archiviata ? { ...b, archiviata: true } : b));
    await act(async () => void (await eseguiAzione("Archive failed", async () => null)));
    await waitFor(() => expect(storeProgetto.getState().baseline).toBe(atteso));
    expect(storeProgetto.getState().baselineId).toBe(attesoId);
    // The picker's trigger shows the name beside its caption.
    expect(screen.getByText("Baseline").nextElementSibling?.textContent).toBe(atteso);
  });
});
