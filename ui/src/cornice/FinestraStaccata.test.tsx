import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { FinestraStaccata } from "./FinestraStaccata";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

afterEach(() => {
  cleanup();
  delete (window as Window).webkit;
  storeProgetto.getState().impostaProgetto({
    projectName: "No project open",
    percorso: "",
    statusDate: "—",
    dataInizio: null,
    dataFinePrevista: null,
  });
  storeProgetto.setState({ percorso: null });
  storeToast.setState({ toasts: [] });
});

function ponte(risposte: Record<string, unknown>) {
  const post = vi.fn(async (m: { cmd: string }) => {
    const r = risposte[m.cmd];
    if (r instanceof Error) throw r;
    return JSON.stringify(r ?? null);
  });
  (window as Window).webkit = { messageHandlers: { core: { postMessage: post } } };
  return post;
}

describe("a detached window", () => {
  test("opens the main window's project and asks for a sign-in before the screen", async () => {
    const post = ponte({
      apri_progetto: {
        percorso: "/p/Ponte nord.evmproj",
        nome: "Ponte nord",
        dataInizio: null,
        dataFinePrevista: null,
        dataDiStato: null,
      },
    });
    render(<FinestraStaccata screenId="dashboard" titolo="Dashboard" percorsoIniziale="/p/Ponte nord.evmproj" />);
    expect(screen.getByText("Opening project…")).toBeTruthy();
    await waitFor(() => expect(screen.getByText("Sign in to continue.")).toBeTruthy());
    expect(screen.getByText("Ponte nord")).toBeTruthy();
    expect(post.mock.calls[0]).toMatchObject([{ cmd: "apri_progetto", args: { percorso: "/p/Ponte nord.evmproj" } }]);
    expect(storeProgetto.getState().attoreId).toBeNull();
  });

  test("a project that cannot be opened is said in a notice, and the window stays usable", async () => {
    ponte({ apri_progetto: new Error("il file /p/x.evmproj non esiste") });
    render(<FinestraStaccata screenId="dashboard" titolo="Dashboard" percorsoIniziale="/p/x.evmproj" />);
    await waitFor(() => expect(screen.queryByText("Opening project…")).toBeNull());
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([
      ["Project opening failed", "il file /p/x.evmproj non esiste"],
    ]);
    expect(screen.getByText("Dashboard")).toBeTruthy();
  });
});
