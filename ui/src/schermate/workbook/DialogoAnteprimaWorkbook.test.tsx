import { afterEach, beforeEach, describe, expect, test } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { DialogoAnteprimaWorkbook } from "./DialogoAnteprimaWorkbook";
import { storeAnteprimaWorkbook } from "./storeAnteprimaWorkbook";
import type { AvvisoWorkbook, DatiWorkbookCompleti } from "./tipi";

afterEach(cleanup);
beforeEach(() => {
  storeAnteprimaWorkbook.getState().chiudi();
  storeAnteprimaWorkbook.getState().impostaFiltro("tutti");
});

const avviso = (gravita: AvvisoWorkbook["gravita"], codice: string): AvvisoWorkbook => ({
  gravita,
  foglio: "Parametri",
  cella: "B15",
  codice,
  messaggio: `messaggio ${codice}`,
  suggerimento: `suggerimento ${codice}`,
});

function apri(avvisi: AvvisoWorkbook[], schemaVersion: number | null = 2) {
  const dati: DatiWorkbookCompleti = {
    meta: schemaVersion === null ? null : { schemaVersion, projectId: 1, exportedAt: null, appVersion: "0.1.0" },
    parametri: { overhead: 10, contingency: 5, riservaGestione: 0, sogliaVerde: 95, sogliaGialla: 85, inizio: null, fine: null, bufferGiorni: 0, baseEv: null },
    attivita: [],
    checkpoint: [{ date: "2025-01-01", note: null, pctPlanned: null, pctActual: null, ac: null }],
    rischi: [],
    cache: { totali: {}, checkpoint: [] },
    avvisi,
  };
  act(() => storeAnteprimaWorkbook.getState().apri({ origine: "/dati/Budget 2025.xlsx", dati }));
}

describe("the workbook preview dialog", () => {
  test("a critical finding disables Import anyway and shows the red box", () => {
    render(<DialogoAnteprimaWorkbook />);
    apri([avviso("critico", "XL_DATE_MISMATCH"), avviso("info", "XL_NO_META"), avviso("critico", "XL_CHECKPOINT_PCT")]);
    expect(screen.getByText("Import result")).toBeTruthy();
    expect(screen.getByText("Budget 2025.xlsx").closest("div")?.getAttribute("title")).toBe("/dati/Budget 2025.xlsx");
    expect(screen.getByTestId("conteggio-critico").textContent).toBe("Critical: 2");
    expect(screen.getByTestId("conteggio-avviso").textContent).toBe("Warning: 0");
    expect(screen.getByTestId("conteggio-info").textContent).toBe("Info: 1");
    expect(screen.getByRole("alert").textContent).toBe("There are critical warnings: fix the workbook before importing it.");
    expect((screen.getByText("Import anyway") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByText("Export log (CSV)").closest("button") as HTMLButtonElement).disabled).toBe(false);
    expect(screen.getByText("schema 2")).toBeTruthy();
  });

  test("warnings and information never block the import", () => {
    render(<DialogoAnteprimaWorkbook />);
    apri([avviso("avviso", "XL_WBS_ORDER"), avviso("info", "XL_NO_META")], null);
    expect((screen.getByText("Import anyway") as HTMLButtonElement).disabled).toBe(false);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("manual template")).toBeTruthy();
  });

  test("no finding at all: the log cannot be exported", () => {
    render(<DialogoAnteprimaWorkbook />);
    apri([], 0);
    expect((screen.getByText("Export log (CSV)").closest("button") as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("No warnings in this category.")).toBeTruthy();
    expect(screen.getByText("manual template")).toBeTruthy();
  });

  test("the severity filter, kept across closing and reopening", () => {
    render(<DialogoAnteprimaWorkbook />);
    apri([avviso("critico", "XL_DATE_MISMATCH"), avviso("info", "XL_NO_META")]);
    fireEvent.change(screen.getByLabelText("Severity"), { target: { value: "avviso" } });
    expect(screen.getByText("No warnings in this category.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText("Severity"), { target: { value: "info" } });
    expect(screen.getByText("XL_NO_META")).toBeTruthy();
    expect(screen.queryByText("XL_DATE_MISMATCH")).toBeNull();
    fireEvent.click(screen.getByText("Cancel"));
    expect(storeAnteprimaWorkbook.getState().dati).toBeNull();
    apri([avviso("critico", "XL_DATE_MISMATCH"), avviso("info", "XL_NO_META")]);
    expect((screen.getByLabelText("Severity") as HTMLSelectElement).value).toBe("info");
    expect(screen.queryByText("XL_DATE_MISMATCH")).toBeNull();
  });
});
