import { afterEach, describe, expect, test, vi } from "vitest";
import { useState } from "react";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { AnteprimaMarkdown } from "./AnteprimaMarkdown";
import { EditorMarkdown } from "./EditorMarkdown";
import { PulsanteNota } from "./PulsanteNota";

vi.mock("@/ponte/shell", () => ({ apriLink: vi.fn(() => Promise.resolve()) }));
const { apriLink } = await import("@/ponte/shell");

afterEach(() => {
  cleanup();
  vi.clearAllMocks();
});

describe("preview", () => {
  test("raw HTML stays literal text: the page-break comment and a script element", () => {
    const { container } = render(<AnteprimaMarkdown valore={"<!-- pagebreak -->\n\n<script>alert(1)</script>"} />);
    expect(container.textContent).toContain("<!-- pagebreak -->");
    expect(container.textContent).toContain("<script>alert(1)</script>");
    expect(container.querySelector("script")).toBeNull();
  });

  test("a blank text shows only the word Preview", () => {
    render(<AnteprimaMarkdown valore={"  \n "} />);
    expect(screen.getByLabelText("Preview").textContent).toBe("Preview");
  });

  test("tables of GitHub markdown render as tables", () => {
    const { container } = render(<AnteprimaMarkdown valore={"| A | B |\n| --- | --- |\n| 1 | 2 |\n"} />);
    expect(container.querySelectorAll("td")).toHaveLength(2);
  });

  test.each([
    { nome: "a web address opens outside", testo: "[site](https://example.org)", apre: "https://example.org" },
    { nome: "an e-mail address opens outside", testo: "[mail](mailto:a@b.it)", apre: "mailto:a@b.it" },
    { nome: "a javascript address is emptied and opens nothing", testo: "[x](javascript:alert(1))", apre: null },
  ])("$nome", ({ testo, apre }) => {
    render(<AnteprimaMarkdown valore={testo} />);
    // An emptied address leaves an anchor without href, which is no longer a link to assistive technology.
    const a = document.querySelector("a")!;
    fireEvent.click(a);
    if (apre) expect(apriLink).toHaveBeenCalledWith(apre);
    else {
      expect(a.getAttribute("href") ?? "").toBe("");
      expect(apriLink).not.toHaveBeenCalled();
    }
  });
});

function NotaControllata({ iniziale, placeholder }: { iniziale: string; placeholder?: string }) {
  const [v, setV] = useState(iniziale);
  return (
    <TooltipProvider>
      <PulsanteNota valore={v} onChange={setV} etichetta="Note for 7" titolo="Note — 7 Scavo" placeholder={placeholder} />
    </TooltipProvider>
  );
}

describe("note button", () => {
  test.each([
    { nome: "a blank note shows Add note…", iniziale: " \n", placeholder: undefined, mostra: "Add note…" },
    { nome: "a blank note shows the given placeholder", iniziale: "", placeholder: "Optional note…", mostra: "Optional note…" },
    { nome: "a note of several lines shows as one line", iniziale: "**Done**\n\nwith  rain", placeholder: undefined, mostra: "**Done** with rain" },
  ])("$nome", ({ iniziale, placeholder, mostra }) => {
    render(<NotaControllata iniziale={iniziale} placeholder={placeholder} />);
    expect(screen.getByRole("button", { name: "Note for 7" }).textContent).toBe(mostra);
  });

  test("a click opens the large editor titled with the title; typing there changes the owner's note at once", () => {
    render(<NotaControllata iniziale="" />);
    fireEvent.click(screen.getByRole("button", { name: "Note for 7" }));
    expect(screen.getByRole("dialog", { name: "Note — 7 Scavo" })).toBeTruthy();
    fireEvent.change(screen.getByRole("textbox", { name: "Note — 7 Scavo" }), { target: { value: "rain\ntoday" } });
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByRole("button", { name: "Note for 7" }).textContent).toBe("rain today");
  });
});

function DocumentoControllato({ iniziale, cursore }: { iniziale: string; cursore: number }) {
  const [v, setV] = useState(iniziale);
  return (
    <TooltipProvider>
      <EditorMarkdown valore={v} onChange={setV} saltoPagina="<!-- pagebreak -->" />
      <output data-testid="testo">{v}</output>
      <button type="button" onClick={() => (document.querySelector("textarea") as HTMLTextAreaElement).setSelectionRange(cursore, cursore)}>
        caret
      </button>
    </TooltipProvider>
  );
}

describe("document editor", () => {
  test("Page break after a paragraph inserts the block after one blank line and puts the caret after it", () => {
    render(<DocumentoControllato iniziale="abc" cursore={3} />);
    fireEvent.click(screen.getByRole("button", { name: "caret" }));
    fireEvent.click(screen.getByRole("button", { name: "Page break" }));
    expect(screen.getByTestId("testo").textContent).toBe("abc\n\n<!-- pagebreak -->");
    const area = document.querySelector("textarea")!;
    expect(document.activeElement).toBe(area);
    expect([area.selectionStart, area.selectionEnd]).toEqual([area.value.length, area.value.length]);
  });

  test("Bold with nothing selected leaves the placeholder selected for typing over", () => {
    render(<DocumentoControllato iniziale="" cursore={0} />);
    fireEvent.click(screen.getByRole("button", { name: "Bold" }));
    const area = document.querySelector("textarea")!;
    expect(area.value).toBe("**bold text**");
    expect(area.value.slice(area.selectionStart, area.selectionEnd)).toBe("bold text");
  });
});

describe("links inside the page", () => {
  test("a #anchor scrolls to the element of that id instead of navigating", () => {
    render(
      <>
        <AnteprimaMarkdown valore={"[Shortcuts](#32-keyboard-shortcuts)"} />
        <h2 id="32-keyboard-shortcuts">32</h2>
      </>,
    );
    const bersaglio = document.getElementById("32-keyboard-shortcuts")!;
    bersaglio.scrollIntoView = vi.fn();
    fireEvent.click(screen.getByRole("link", { name: "Shortcuts" }));
    expect(bersaglio.scrollIntoView).toHaveBeenCalled();
    expect(apriLink).not.toHaveBeenCalled();
  });
});
