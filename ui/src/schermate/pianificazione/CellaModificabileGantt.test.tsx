// A Gantt date cell shows its date as the plan holds it, and edits that same text.
import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { CellaModificabileGantt } from "./CellaModificabileGantt";

afterEach(cleanup);

describe("a Gantt cell", () => {
  test.each([
    { nome: "a date", valore: "2025-03-07", data: true, mostrato: "2025-03-07", segnaposto: "YYYY-MM-DD" },
    { nome: "no date", valore: "", data: true, mostrato: "—", segnaposto: "YYYY-MM-DD" },
    { nome: "predecessors", valore: "3, 5SS", data: false, mostrato: "3, 5SS", segnaposto: "e.g. 3, 5SS, 7FS+2g" },
  ])("$nome: shown and edited as stored", ({ valore, data, mostrato, segnaposto }) => {
    render(
      <TooltipProvider>
        <CellaModificabileGantt valore={valore} data={data} etichetta="Start of A" modificabile onSalva={vi.fn()} />
      </TooltipProvider>,
    );
    fireEvent.click(screen.getByRole("button", { name: mostrato }));
    const campo = screen.getByRole("textbox", { name: "Start of A" }) as HTMLInputElement;
    expect(campo.value).toBe(valore);
    expect(campo.placeholder).toBe(segnaposto);
  });
});
