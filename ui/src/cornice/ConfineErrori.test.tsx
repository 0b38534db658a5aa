import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { ConfineErrori } from "./ConfineErrori";
import { RouterSchermate, TESTO_SEGNAPOSTO } from "./RouterSchermate";

afterEach(cleanup);

function Rotta(): never {
  throw new Error("valore mancante");
}

describe("ConfineErrori", () => {
  test.each([
    { nome: "a tab", variante: "contenuto", frase: "only this tab needs a fresh start." },
    { nome: "a window", variante: undefined, frase: "only this window needs a fresh start." },
  ])("confines a failing screen to $nome", ({ variante, frase }) => {
    const errore = vi.spyOn(console, "error").mockImplementation(() => {});
    const chiudi = vi.fn();
    render(
      <ConfineErrori variante={variante} azioneExtra={variante ? { etichetta: "Close tab", onClick: chiudi } : undefined}>
        <Rotta />
      </ConfineErrori>,
    );
    expect(screen.getByText("Something went wrong in the interface.")).toBeTruthy();
    expect(screen.getByText(new RegExp(frase.replace(".", "\\.")))).toBeTruthy();
    expect(screen.getByText("Error details")).toBeTruthy();
    expect(errore.mock.calls.some((c) => c[0] === "Errore di rendering non gestito:")).toBe(true);
    if (variante) {
      fireEvent.click(screen.getByText("Close tab"));
      expect(chiudi).toHaveBeenCalledOnce();
    } else {
      expect(screen.queryByText("Close tab")).toBeNull();
    }
    errore.mockRestore();
  });
});

describe("RouterSchermate", () => {
  test.each([
    { nome: "an id from an older stored layout", id: "vecchia-schermata" },
  ])("shows the placeholder with the tab's title for $nome", ({ id }) => {
    render(<RouterSchermate screenId={id} titolo="Titolo della scheda" />);
    expect(screen.getByText("Titolo della scheda")).toBeTruthy();
    expect(screen.getByText(TESTO_SEGNAPOSTO)).toBeTruthy();
  });

  test("a registered screen renders itself", () => {
    render(<RouterSchermate screenId="home" titolo="Home" />);
    expect(screen.getByText("Recent projects")).toBeTruthy();
  });
});
