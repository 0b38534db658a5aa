import { afterEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  apriLink: vi.fn(() => Promise.resolve()),
}));
const { SchermataAbout } = await import("./SchermataAbout");
const { SchermataGuida } = await import("./SchermataGuida");
const { SiglaGlossario } = await import("./SiglaGlossario");

afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
});

describe("About page", () => {
  test("shows Version — until the core answers, then the version", async () => {
    let rispondi: (v: string) => void = () => {};
    comandoGrezzo.mockReturnValue(new Promise((r) => (rispondi = r)));
    render(<SchermataAbout />);
    expect(screen.getByText("Version —")).toBeTruthy();
    expect(comandoGrezzo).toHaveBeenCalledWith("versione_app");
    await act(async () => rispondi("2.3.0"));
    expect(screen.getByText("Version 2.3.0")).toBeTruthy();
  });

  test("a failure leaves the dash", async () => {
    comandoGrezzo.mockRejectedValue("Orvana's desktop shell is not available in this browser.");
    render(<SchermataAbout />);
    await act(async () => {});
    expect(screen.getByText("Version —")).toBeTruthy();
  });

  test("an answer after the page was closed is dropped", async () => {
    let rispondi: (v: string) => void = () => {};
    comandoGrezzo.mockReturnValue(new Promise((r) => (rispondi = r)));
    const errori = vi.spyOn(console, "error");
    const { unmount } = render(<SchermataAbout />);
    unmount();
    await act(async () => rispondi("2.3.0"));
    expect(errori).not.toHaveBeenCalled();
  });
});

describe("Guide", () => {
  test("shows the manual with its tables and with anchors on the chapter headings", () => {
    const { container } = render(<SchermataGuida />);
    expect(container.querySelector("h1")?.textContent).toBe("User Manual — Orvana");
    expect(document.getElementById("32-keyboard-shortcuts")?.tagName).toBe("H2");
    expect(container.querySelectorAll("table").length).toBeGreaterThan(10);
    expect(container.textContent).toContain("«Sign in»");
    expect(screen.getByAltText("Brenvik")).toBeTruthy();
  });
});

describe("glossary acronym", () => {
  test("an acronym of the glossary is focusable and marked as help", () => {
    render(
      <TooltipProvider>
        <SiglaGlossario sigla="CPI" />
      </TooltipProvider>,
    );
    const s = screen.getByText("CPI");
    expect(s.getAttribute("tabindex")).toBe("0");
    expect(s.className).toContain("cursor-help");
  });

  test("an acronym outside the glossary shows plainly", () => {
    render(<SiglaGlossario sigla="ES">ES (d)</SiglaGlossario>);
    const s = screen.getByText("ES (d)");
    expect(s.getAttribute("tabindex")).toBeNull();
  });
});
