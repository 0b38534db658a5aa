import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { formatoEuroIntero } from "@/formati";
import { storeProgetto } from "@/stato/progetto";
import type { DatiMonitoraggio } from "./vistaMonitoraggio";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
const { SchermataMonitoraggio } = await import("./SchermataMonitoraggio");
const { dimenticaSerie } = await import("./usaSerieEvm");
const { dimenticaMonitoraggio } = await import("./caricoMonitoraggio");

// jsdom lays nothing out: each table's frame is given a height and each row one, so that only the rows in view are
// drawn, as in the window.
const altezzaArea = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 384 });
  Object.defineProperty(HTMLTableRowElement.prototype, "offsetHeight", { configurable: true, get: () => 33 });
});
afterAll(() => {
  if (altezzaArea) Object.defineProperty(HTMLElement.prototype, "clientHeight", altezzaArea);
  delete (HTMLTableRowElement.prototype as { offsetHeight?: number }).offsetHeight;
});

/** A plan of `nodi` WBS nodes with two tasks each, and two snapshots; node n's tasks cost n thousand euros each. */
function progetto(nodi: number): DatiMonitoraggio {
  const codici = Array.from({ length: nodi }, (_, n) => `${Math.floor(n / 10) + 1}.${(n % 10) + 1}`);
  const task = codici.flatMap((codice, n) =>
    [0, 1].map((k) => ({
      uid: String(2 * n + k + 1),
      wbs: codice,
      filone: null,
      riepilogo: false,
      inizio: "2025-01-06",
      fine: "2025-03-28",
      costoBaseline: 1000 * (n + 1),
    })),
  );
  return {
    wbs: codici.map((codice, n) => ({ codice, budget: 2000 * (n + 1) })),
    task,
    snapshot: ["2025-02-03", "2025-02-10"].map((data, s) => ({
      id: s + 1,
      data,
      etichetta: null,
      sorgente: "manuale",
      righe: task.map((t, i) => ({ uid: t.uid, pct: 0.1 * (s + 1), ac: 100 * (i + 1) })),
    })),
    checkpoint: [],
  };
}

beforeEach(() => {
  dimenticaSerie();
  dimenticaMonitoraggio();
  storeProgetto.setState({ percorso: "/p.evmproj" });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  storeProgetto.setState({ percorso: null });
});

describe("EVM Monitoring's table by WBS node", () => {
  test("a thousand nodes: only the rows in view are drawn, with their figures, and a scroll to the end draws the last", async () => {
    const dati = progetto(1000);
    comandoGrezzo.mockImplementation(async (nome: string) => {
      if (nome === "dati_monitoraggio") return dati;
      throw `comando \`${nome}\` non trovato`;
    });
    render(
      <TooltipProvider>
        <SchermataMonitoraggio />
      </TooltipProvider>,
    );
    const titolo = await screen.findByText("By WBS node as of 10/02/2025", {}, { timeout: 60000 });
    const sezione = titolo.closest("section") as HTMLElement;
    const corpo = sezione.querySelector("tbody") as HTMLTableSectionElement;
    expect(corpo.dataset.righe).toBe("1000");
    const disegnate = () => [...corpo.querySelectorAll("tr:not([aria-hidden])")];
    expect(disegnate().length).toBeGreaterThan(5);
    expect(disegnate().length).toBeLessThan(60);
    // The first node as the series has it: its budget, EV at 20% of it, and the AC of its two tasks.
    const prima = (disegnate()[0] as HTMLElement).children;
    expect(prima[0]?.textContent).toBe("1.1");
    expect(prima[1]?.textContent).toBe(formatoEuroIntero(2000));
    expect(prima[3]?.textContent).toBe(formatoEuroIntero(400));
    expect(prima[4]?.textContent).toBe(formatoEuroIntero(300));
    // The rows not drawn keep their height below the last drawn one.
    const vuota = corpo.querySelector("tr[aria-hidden]:last-child") as HTMLElement;
    expect(Number.parseFloat(vuota.style.height)).toBeGreaterThan(900 * 33);

    const area = corpo.closest(".overflow-auto") as HTMLElement;
    await act(async () => {
      area.scrollTop = 1000 * 33;
      fireEvent.scroll(area);
    });
    const ultima = disegnate().at(-1) as HTMLElement;
    expect(ultima.children[0]?.textContent).toBe("100.10");
    expect(ultima.children[1]?.textContent).toBe(formatoEuroIntero(2000 * 1000));
    expect(disegnate().length).toBeLessThan(60);
  });
});
