import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { formatoData } from "@/formati";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo, dialogoApri } = vi.hoisted(() => ({ comandoGrezzo: vi.fn(), dialogoApri: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  dialogoApri,
}));
const { SchermataAvanzamento } = await import("./SchermataAvanzamento");
const { SchermataApprovazioni } = await import("./SchermataApprovazioni");

type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;

function rispondi(r: Risposte) {
  comandoGrezzo.mockImplementation(async (nome: string, args: Record<string, unknown>) => {
    const f = r[nome];
    if (!f) throw `comando \`${nome}\` non trovato`;
    return f(args);
  });
}

const riga = (uid: string, extra = {}) => ({
  uid,
  nome: `Task ${uid}`,
  pct: 20,
  inizioEffettivo: null,
  fineEffettiva: null,
  statoUltimaVoce: null,
  notaUltimaVoce: null,
  ac: 0,
  ...extra,
});

// jsdom lays nothing out: the table's frame is given a height and each row one, so that only the rows in view are
// drawn, as in the window.
const altezzaArea = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLTableRowElement.prototype, "offsetHeight", { configurable: true, get: () => 60 });
});
afterAll(() => {
  if (altezzaArea) Object.defineProperty(HTMLElement.prototype, "clientHeight", altezzaArea);
  delete (HTMLTableRowElement.prototype as { offsetHeight?: number }).offsetHeight;
});

beforeEach(() => {
  storeProgetto.setState({ percorso: "/p.evmproj" });
  storeToast.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  dialogoApri.mockReset();
  storeProgetto.setState({ percorso: null });
});

const monta = async (el: React.ReactElement) => {
  render(<TooltipProvider>{el}</TooltipProvider>);
  await act(async () => {});
};
const titoli = () => storeToast.getState().toasts.map((t) => t.title);

describe("Progress screen", () => {
  test.each([
    {
      nome: "a recorded proposal whose file was refused: its edits are dropped, so it cannot be sent twice",
      allegato: () => {
        throw "Permission denied";
      },
      notifiche: ["Progress recorded, the attachment was not added"],
      modificata: false,
    },
    { nome: "proposal and file recorded", allegato: () => 4, notifiche: ["Submitted for approval: 1"], modificata: false },
  ])("$nome", async ({ allegato, notifiche, modificata }) => {
    let registrazioni = 0;
    let letture = 0;
    rispondi({
      avanzamento_elenco: () => (letture++, [riga("1"), riga("2")]),
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => ++registrazioni,
      allegato_aggiungi: allegato,
    });
    dialogoApri.mockResolvedValue("/home/u/verbale.pdf");
    await monta(<SchermataAvanzamento />);
    const invia = () => screen.getAllByRole("button", { name: "Submit for approval" })[0] as HTMLButtonElement;
    expect(invia().disabled).toBe(true);

    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "45" } });
    fireEvent.click(screen.getAllByText("Attach file…")[0]!);
    await act(async () => {});
    expect(screen.getByText("verbale.pdf")).toBeTruthy();
    expect(invia().disabled).toBe(false);

    await act(async () => invia().click());
    expect(registrazioni).toBe(1);
    expect(comandoGrezzo).toHaveBeenCalledWith("registra_avanzamento", expect.objectContaining({ uid: "1", pct: 45 }));
    expect(titoli()).toEqual(notifiche);
    expect(invia().disabled).toBe(!modificata);
    expect(screen.queryByText("verbale.pdf")).toBeNull();
    expect(letture).toBe(2);
  });

  test("a refused proposal keeps the row as typed", async () => {
    rispondi({
      avanzamento_elenco: () => [riga("1")],
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => {
        throw "l'avanzamento deve essere tra 0 e 100";
      },
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "140" } });
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(titoli()).toEqual(["Progress not recorded"]);
    expect((screen.getByLabelText("New % for 1") as HTMLInputElement).value).toBe("140");
  });

  test("the status date chosen above the grid goes with every proposal of the screen", async () => {
    rispondi({
      avanzamento_elenco: () => [riga("1"), riga("2")],
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("Status date of the proposals"), { target: { value: "31/01/2003" } });
    for (const [i, uid] of ["1", "2"].entries()) {
      fireEvent.change(screen.getByLabelText(`New % for ${uid}`), { target: { value: "35" } });
      await act(async () => (screen.getAllByRole("button", { name: "Submit for approval" })[i] as HTMLButtonElement).click());
    }
    const date = comandoGrezzo.mock.calls.filter((c) => c[0] === "registra_avanzamento").map((c) => (c[1] as { dataDiStato: unknown }).dataDiStato);
    expect(date).toEqual(["2003-01-31", "2003-01-31"]);
  });

  test("a status date that is no date is refused, saying why, and nothing is sent to today's", async () => {
    rispondi({
      avanzamento_elenco: () => [riga("1")],
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    fireEvent.change(screen.getByLabelText("Status date of the proposals"), { target: { value: "31/02/2003" } });
    fireEvent.change(screen.getByLabelText("New % for 1"), { target: { value: "35" } });
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(comandoGrezzo.mock.calls.some((c) => c[0] === "registra_avanzamento")).toBe(false);
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([
      ["Progress not recorded", expect.stringMatching(/^Status date: Unrecognised date/)],
    ]);
  });

  test("a 10,000-task plan draws only the rows in view; a figure typed the Italian way is sent as a number", async () => {
    const righe = Array.from({ length: 10000 }, (_, i) => riga(String(i + 1)));
    const assegnazioni = righe.map((r) => ({ taskUid: r.uid, risorsaId: 1, unita: 1 }));
    rispondi({
      avanzamento_elenco: () => righe,
      risorse_elenco: () => [{ id: 1, tariffa: 40, costoOrarioReale: null }],
      assegnazioni_elenco: () => assegnazioni,
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    const disegnate = document.querySelectorAll("tbody tr[data-uid]").length;
    expect(disegnate).toBeGreaterThan(5);
    expect(disegnate).toBeLessThan(60);
    expect(document.querySelector("tbody")?.getAttribute("data-righe")).toBe("10000");
    // The suggestion comes from the task's own assignments, found at once.
    fireEvent.change(screen.getByLabelText("Actual hours for 2"), { target: { value: "7,5" } });
    expect(screen.getByLabelText("Cumulative AC for 2").getAttribute("placeholder")).toBe("300.00");
    fireEvent.change(screen.getByLabelText("Cumulative AC for 2"), { target: { value: "1.250,50" } });
    await act(async () => (screen.getAllByRole("button", { name: "Submit for approval" })[1] as HTMLButtonElement).click());
    expect(comandoGrezzo).toHaveBeenCalledWith("registra_avanzamento", expect.objectContaining({ uid: "2", ac: 1250.5, ore: 7.5 }));
  });

  test("a figure that is no number is marked in its field and refused before any call", async () => {
    rispondi({
      avanzamento_elenco: () => [riga("1")],
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
      registra_avanzamento: () => 1,
    });
    await monta(<SchermataAvanzamento />);
    const ac = screen.getByLabelText("Cumulative AC for 1") as HTMLInputElement;
    fireEvent.change(ac, { target: { value: "12,5,0" } });
    expect(ac.value).toBe("12,5,0");
    expect(ac.getAttribute("aria-invalid")).toBe("true");
    await act(async () => screen.getByRole("button", { name: "Submit for approval" }).click());
    expect(comandoGrezzo.mock.calls.some((c) => c[0] === "registra_avanzamento")).toBe(false);
    expect(titoli()).toEqual(["Progress not recorded"]);
  });

  test("a rejected latest proposal shows its reason", async () => {
    rispondi({
      avanzamento_elenco: () => [riga("1", { statoUltimaVoce: "respinto", notaUltimaVoce: "foto mancante" })],
      risorse_elenco: () => [],
      assegnazioni_elenco: () => [],
    });
    await monta(<SchermataAvanzamento />);
    expect(screen.getByText("rejected")).toBeTruthy();
    expect(screen.getByText("Reason: foto mancante")).toBeTruthy();
  });
});

describe("Approvals screen", () => {
  test("an empty reason reaches the core, whose sentence is shown; the entry stays", async () => {
    let coda = [{ id: 3, uid: "1", nome: "Scavo", pct: 45, inizioEffettivo: null, fineEffettiva: null, inviatoIl: "2025-01-06T10:00:00Z", ac: 1234.5, statusDate: "2025-01-03" }];
    rispondi({
      approvazioni_elenco: () => coda,
      respingi_voce: (a) => {
        if (String(a.nota).trim() === "") throw "indica il motivo del rifiuto";
        coda = [];
        return null;
      },
    });
    await monta(<SchermataApprovazioni />);
    expect(screen.getByText("1.234,5")).toBeTruthy();
    expect(screen.getByText(formatoData("2025-01-03"))).toBeTruthy();
    await act(async () => screen.getByRole("button", { name: "Reject" }).click());
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([["Rejection failed", "indica il motivo del rifiuto"]]);
    expect(screen.getByText("Scavo")).toBeTruthy();

    fireEvent.change(screen.getByPlaceholderText("Reason for rejection"), { target: { value: "foto mancante" } });
    await act(async () => screen.getByRole("button", { name: "Reject" }).click());
    expect(comandoGrezzo).toHaveBeenLastCalledWith("approvazioni_elenco", { percorso: "/p.evmproj" });
    expect(screen.getByText("No proposal waiting for approval.")).toBeTruthy();
  });
});
