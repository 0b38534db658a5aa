import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import type { PeriodoFlusso } from "@orvana/engine";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
const { PannelloFlusso } = await import("./PannelloFlusso");

afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
});
beforeEach(() => storeToast.setState({ toasts: [] }));

const periodo = (id: number, throughput: number | null, cycleTimeGiorni: number | null): PeriodoFlusso => ({
  id,
  inizioPeriodo: `2025-03-0${id}`,
  finePeriodo: `2025-03-0${id}`,
  throughput,
  cycleTimeGiorni,
  wipOsservato: null,
});
const AVVISO = "Cycle Time in crescita con throughput stabile ⇒ WIP eccessivo";

describe("the flow tab", () => {
  test.each([
    { nome: "cycle time up 25 % with steady throughput", cicli: [4, 4, 5, 5], avviso: true },
    { nome: "cycle time up 12.5 %", cicli: [4, 4, 4.5, 4.5], avviso: false },
  ])("warning: $nome", ({ cicli, avviso }) => {
    render(<PannelloFlusso percorso="/p.evmproj" periodi={cicli.map((c, i) => periodo(i + 1, 10, c))} ricarica={async () => {}} />);
    expect(screen.queryByText(AVVISO) !== null).toBe(avviso);
  });

  test("theoretical WIP by Little's law, and a dash where a figure is missing", () => {
    render(<PannelloFlusso percorso="/p.evmproj" periodi={[periodo(1, 2.5, 4), periodo(2, null, null)]} ricarica={async () => {}} />);
    expect(screen.getByText("10,00")).toBeTruthy();
    expect(screen.getAllByText("—")).toHaveLength(5); // three figures and the theoretical WIP of the second, the WIP of the first
    expect(screen.queryByText(AVVISO)).toBeNull();
  });

  test("blank figures are sent as null, and a failure keeps the form", async () => {
    comandoGrezzo.mockRejectedValueOnce(new Error("la fine del periodo non può precedere l'inizio"));
    const { container } = render(<PannelloFlusso percorso="/p.evmproj" periodi={[]} ricarica={async () => {}} />);
    expect(screen.getByText("No flow period yet: no import provides Kanban data, record periods below.")).toBeTruthy();
    const [inizio, fine] = [...container.querySelectorAll<HTMLInputElement>('input[inputmode="numeric"]')];
    fireEvent.change(inizio, { target: { value: "2025-03-10" } });
    fireEvent.change(fine, { target: { value: "2025-03-01" } });
    fireEvent.change(container.querySelectorAll<HTMLInputElement>('input[inputmode="decimal"]')[0], { target: { value: "3" } });
    fireEvent.submit(container.querySelector("form")!);
    await waitFor(() => expect(comandoGrezzo).toHaveBeenCalled());
    expect(comandoGrezzo.mock.calls[0]).toEqual([
      "crea_periodo_flusso",
      { percorso: "/p.evmproj", inizioPeriodo: "2025-03-10", finePeriodo: "2025-03-01", throughput: 3, cycleTimeGiorni: null, wipOsservato: null },
    ]);
    await waitFor(() => expect(storeToast.getState().toasts.map((t) => t.title)).toEqual(["Flow period not saved"]));
    expect(container.querySelectorAll<HTMLInputElement>('input[inputmode="decimal"]')[0].value).toBe("3");
  });
});
