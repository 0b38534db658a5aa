import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";
import type { VoceCronologia } from "./confronto";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
const { SchermataCronologiaVersioni } = await import("./SchermataCronologiaVersioni");

const voce = (localSeq: number, extra: Partial<VoceCronologia> = {}): VoceCronologia => ({
  id: localSeq,
  localSeq,
  ts: "2025-03-03T10:00:00Z",
  utente: "locale",
  entity: "task",
  entityId: 7,
  action: "modifica",
  prima: '{"id":7,"name":"Scavi","is_critical":0}',
  dopo: '{"id":7,"name":"Scavi e rinterri","is_critical":0}',
  ...extra,
});

let storia: VoceCronologia[] = [];
let pendenti = 0;
let salva: () => unknown = () => ({ entitaVersionate: 0, entitaSenzaModificheNette: 0 });

beforeEach(() => {
  storeProgetto.setState({ percorso: "/p.evmproj" });
  storeToast.setState({ toasts: [] });
  comandoGrezzo.mockImplementation(async (nome: string, args: Record<string, unknown>) => {
    if (nome === "cronologia_locale") {
      expect(args.limite).toBe(500);
      return storia;
    }
    if (nome === "modifiche_non_salvate") return pendenti;
    if (nome === "salva_versione") return salva();
    throw `comando \`${nome}\` non trovato`;
  });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  storeProgetto.setState({ percorso: null });
});

const monta = async () => {
  render(
    <TooltipProvider>
      <SchermataCronologiaVersioni />
    </TooltipProvider>,
  );
  await act(async () => {});
};
const bottone = () => screen.getByRole("button", { name: /Save version/ }) as HTMLButtonElement;
const titoli = () => storeToast.getState().toasts.map((t) => [t.title, t.description]);

describe("Version history screen", () => {
  test("without a project only the message", async () => {
    storeProgetto.setState({ percorso: null });
    await monta();
    expect(screen.getByText("Open or create a project to see its version history.")).toBeTruthy();
    expect(comandoGrezzo).not.toHaveBeenCalled();
  });

  test.each([
    { pendenti: 12, etichetta: "Save version (12)", disabilitato: false },
    { pendenti: 0, etichetta: "Save version", disabilitato: true },
  ])("with $pendenti pending the button reads $etichetta", async ({ pendenti: n, etichetta, disabilitato }) => {
    pendenti = n;
    storia = [];
    await monta();
    expect(bottone().textContent).toBe(etichetta);
    expect(bottone().disabled).toBe(disabilitato);
    expect(screen.getByText("No commit recorded yet.")).toBeTruthy();
  });

  test.each([
    { n: 1, titolo: "Version saved — 1 change" },
    { n: 3, titolo: "Version saved — 3 changes" },
    { n: 0, titolo: "Nothing to save" },
  ])("saving $n rows says $titolo and reloads both", async ({ n, titolo }) => {
    pendenti = 4;
    storia = [];
    salva = () => {
      pendenti = 0;
      storia = [voce(1)];
      return { entitaVersionate: n, entitaSenzaModificheNette: 4 - n };
    };
    await monta();
    await act(async () => {
      fireEvent.click(bottone());
    });
    expect(titoli()).toEqual([[titolo, undefined]]);
    expect(bottone().textContent).toBe("Save version");
    expect(bottone().disabled).toBe(true);
    expect(screen.getAllByText("modifica")).toHaveLength(1);
  });

  test("a failed save shows the sentence and still reloads", async () => {
    pendenti = 2;
    storia = [];
    salva = () => {
      throw "tabella «audit_log» non è tra quelle syncabili conosciute";
    };
    await monta();
    await act(async () => {
      fireEvent.click(bottone());
    });
    expect(titoli()).toEqual([["Save version failed", "tabella «audit_log» non è tra quelle syncabili conosciute"]]);
    expect(bottone().disabled).toBe(false);
  });

  test("a row opens into its comparison and closes again", async () => {
    pendenti = 0;
    storia = [voce(2, { prima: '{"on":true}', dopo: '{"on":false}' }), voce(1, { action: "crea", prima: null, dopo: "null" })];
    const { container } = render(
      <TooltipProvider>
        <SchermataCronologiaVersioni />
      </TooltipProvider>,
    );
    await act(async () => {});
    const riga = container.querySelector('tr[data-commit="2"]') as HTMLElement;
    expect(riga.textContent).toContain("task #7");
    fireEvent.click(riga);
    const dettaglio = container.querySelector('tr[data-dettaglio="2"]') as HTMLElement;
    expect(dettaglio.querySelector('[data-lato="prima"]')?.textContent).toBe("yes");
    expect(dettaglio.querySelector('[data-lato="prima"]')?.className).toContain("line-through");
    expect(dettaglio.querySelector('[data-lato="dopo"]')?.textContent).toBe("no");
    fireEvent.click(container.querySelector('tr[data-commit="1"]') as HTMLElement);
    expect(container.querySelector('tr[data-dettaglio="1"]')?.textContent).toBe("No field detail recorded for this commit.");
    fireEvent.click(riga);
    expect(container.querySelector('tr[data-dettaglio="2"]')).toBeNull();
  });

  test.each([
    { n: 500, nota: true },
    { n: 499, nota: false },
  ])("$n entries: the note of the limit is shown: $nota", async ({ n, nota }) => {
    pendenti = 0;
    storia = Array.from({ length: n }, (_, i) => voce(n - i));
    await monta();
    expect(screen.queryByText("Showing the 500 most recent commits only.") !== null).toBe(nota);
  }, 30000); // 500 rows take a few seconds in jsdom
});
