import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { ProceduraImportazionePiano } from "./ProceduraImportazionePiano";
import * as piano from "./pianoImport";

vi.mock("./pianoImport", async (originale) => ({
  ...(await originale<typeof import("./pianoImport")>()),
  scegliFilePiano: vi.fn(async () => "/cartella/piano.xml"),
  ispezionaFilePiano: vi.fn(async () => ({ format: "MSPDI", sizeBytes: 2048, estimatedTaskCount: 3, detectedColumns: [] })),
  anteprimaPiano: vi.fn(async () => ({ taskCount: 3, resourceCount: 1, assignmentCount: 2, warnings: [], bacEstimate: 100000 })),
  salvaPianoImportato: vi.fn(async () => null),
}));

beforeEach(() => vi.mocked(piano.salvaPianoImportato).mockClear());
afterEach(cleanup);

const bottone = (nome: string) => screen.getByRole("button", { name: nome }) as HTMLButtonElement;

async function finoAlBac() {
  render(<ProceduraImportazionePiano />);
  fireEvent.click(bottone("Choose file…"));
  await screen.findByText("BAC estimate");
  fireEvent.click(bottone("Next"));
  fireEvent.click(screen.getByLabelText("Apply overhead"));
  fireEvent.click(screen.getByLabelText("Apply contingency"));
}

test("percentages typed with a decimal comma reach the import as numbers", async () => {
  await finoAlBac();
  fireEvent.change(screen.getByLabelText("Overhead percentage"), { target: { value: "12,5" } });
  fireEvent.change(screen.getByLabelText("Contingency percentage"), { target: { value: "2,5" } });
  expect(screen.queryByRole("alert")).toBeNull();
  fireEvent.click(bottone("Next"));
  fireEvent.click(bottone("Next"));
  fireEvent.click(bottone("Import"));
  await waitFor(() => expect(piano.salvaPianoImportato).toHaveBeenCalledTimes(1));
  const [, opzioni] = vi.mocked(piano.salvaPianoImportato).mock.calls[0]!;
  expect(opzioni.bac).toEqual({ overheadPct: 12.5, applyOverhead: true, contingencyPct: 2.5, applyContingency: true });
});

test("a percentage that is no number is refused on screen and the wizard goes no further", async () => {
  await finoAlBac();
  const campo = screen.getByLabelText("Overhead percentage") as HTMLInputElement;
  fireEvent.change(campo, { target: { value: "dieci" } });
  expect(campo.value).toBe("dieci");
  expect(campo.getAttribute("aria-invalid")).toBe("true");
  expect(screen.getByRole("alert").textContent).toBe(
    'Overhead percentage: "dieci" is not a number. Write it as 1250,50 or 1.250,50.',
  );
  expect(bottone("Next").disabled).toBe(true);
  expect(piano.salvaPianoImportato).not.toHaveBeenCalled();
});
