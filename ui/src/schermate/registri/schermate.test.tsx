import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";
import attesoChiusi from "./attesi/punch-list-chiusi.csv?raw";
import { OPEN_POINT_PROVA, PUNCH_PROVA } from "./dati-prova";

const { comandoGrezzo, dialogoSalva } = vi.hoisted(() => ({ comandoGrezzo: vi.fn(), dialogoSalva: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  dialogoSalva,
}));
const { SchermataPunchList, SchermataOpenPoint, SchermataDailyReport } = await import("./index");

// The first render of a screen pulls in the markdown editor and Radix; on a busy machine that alone can pass the
// default 5 s.
vi.setConfig({ testTimeout: 20000 });

type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;
const chiamate: { nome: string; args: Record<string, unknown> }[] = [];

function rispondi(r: Risposte) {
  comandoGrezzo.mockImplementation(async (nome: string, args: Record<string, unknown>) => {
    chiamate.push({ nome, args });
    const f = r[nome];
    if (!f) throw `comando \`${nome}\` non trovato`;
    return f(args);
  });
}
const di = (nome: string) => chiamate.filter((c) => c.nome === nome);
const UTENTI = [
  { uid: "sara", nome: "Sara Bianchi" },
  { uid: "ex", nome: "Ex Collega" },
];

beforeEach(() => {
  chiamate.length = 0;
  storeProgetto.setState({ percorso: "/p.evmproj", attoreId: 7, userRuoli: ["project_engineer"] });
  storeToast.setState({ toasts: [] });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  dialogoSalva.mockReset();
  storeProgetto.setState({ percorso: null, attoreId: null, userRuoli: [] });
});

const monta = async (el: React.ReactElement) => {
  render(<TooltipProvider>{el}</TooltipProvider>);
  await act(async () => {});
};
const notifiche = () => storeToast.getState().toasts.map((t) => [t.title, t.description]);
const riga = (id: number) => document.querySelector(`tr[data-voce="${id}"]`) as HTMLElement;

describe("Punch list screen", () => {
  test.each([
    { nome: "a project engineer sees no Verify", ruoli: ["project_engineer"], verifica: [] as number[] },
    { nome: "a supervisor sees Verify on closed items only", ruoli: ["supervisore"], verifica: [4] },
    { nome: "a plan coordinator too", ruoli: ["coordinatore_piano"], verifica: [4] },
  ])("$nome", async ({ ruoli, verifica }) => {
    storeProgetto.setState({ userRuoli: ruoli });
    rispondi({ punch_list_elenco: () => PUNCH_PROVA, utenti_elenco: () => UTENTI });
    await monta(<SchermataPunchList />);
    const conVerifica = PUNCH_PROVA.filter((v) => within(riga(v.id)).queryByRole("button", { name: "Verify" })).map((v) => v.id);
    expect(conVerifica).toEqual(verifica);
    // Start only on open items, Reopen on all others.
    expect(within(riga(6)).queryByRole("button", { name: "Start" })).not.toBeNull();
    expect(within(riga(5)).queryByRole("button", { name: "Start" })).toBeNull();
    expect(within(riga(6)).queryByRole("button", { name: "Reopen" })).toBeNull();
    expect(within(riga(3)).queryByRole("button", { name: "Reopen" })).not.toBeNull();
  });

  test("verify sends the acting user; a stale screen gets the core's sentence and does not reload", async () => {
    storeProgetto.setState({ userRuoli: ["supervisore"], attoreId: 9 });
    rispondi({
      punch_list_elenco: () => PUNCH_PROVA,
      utenti_elenco: () => UTENTI,
      punch_list_verifica: () => {
        throw "punch item non trovato o non chiuso";
      },
    });
    await monta(<SchermataPunchList />);
    fireEvent.click(within(riga(4)).getByRole("button", { name: "Verify" }));
    await act(async () => {});
    expect(di("punch_list_verifica")[0].args).toEqual({ percorso: "/p.evmproj", id: 4, attoreId: 9 });
    expect(notifiche()).toEqual([["Action failed", "punch item non trovato o non chiuso"]]);
    expect(di("punch_list_elenco")).toHaveLength(1);
  });

  test("the tiles stay while the filter empties the table", async () => {
    rispondi({ punch_list_elenco: () => PUNCH_PROVA.filter((v) => v.state !== "closed"), utenti_elenco: () => UTENTI });
    await monta(<SchermataPunchList />);
    fireEvent.click(screen.getByRole("button", { name: "Closed" }));
    expect(screen.getByText("No punch item matches these filters.")).toBeTruthy();
    expect(screen.getByText("Closed (awaiting verification)").nextSibling?.textContent).toBe("0");
    expect(screen.getByText("In progress", { selector: "div" }).nextSibling?.textContent).toBe("1");
  });

  test("the export writes the filtered rows, neutralised, exactly as the expected file", async () => {
    rispondi({ punch_list_elenco: () => PUNCH_PROVA, utenti_elenco: () => UTENTI, salva_testo: () => null });
    dialogoSalva.mockResolvedValue("/tmp/punch-list.csv");
    await monta(<SchermataPunchList />);
    fireEvent.click(screen.getByRole("button", { name: "Closed" }));
    fireEvent.click(screen.getByRole("button", { name: "Export CSV" }));
    await act(async () => {});
    expect(dialogoSalva.mock.calls[0][0]).toMatchObject({ title: "Export punch list", defaultPath: "punch-list.csv" });
    expect(di("salva_testo")[0].args).toEqual({ percorso: "/tmp/punch-list.csv", contenuto: attesoChiusi });
  });

  test("create trims the optional texts, and the form returns to its defaults", async () => {
    let n = 0;
    rispondi({ punch_list_elenco: () => (n++ === 0 ? [] : PUNCH_PROVA), utenti_elenco: () => UTENTI, punch_list_crea: () => 7 });
    await monta(<SchermataPunchList />);
    const campo = (nome: string) => screen.getByLabelText(nome) as HTMLInputElement;
    fireEvent.change(campo("Description"), { target: { value: " Giunto aperto " } });
    fireEvent.change(campo("Task UID (optional)"), { target: { value: "  120 " } });
    fireEvent.change(campo("Category (optional)"), { target: { value: "   " } });
    fireEvent.change(campo("Severity"), { target: { value: "major" } });
    fireEvent.change(campo("Owner (optional)"), { target: { value: "ex" } });
    fireEvent.submit(campo("Description").closest("form")!);
    await act(async () => {});
    expect(di("punch_list_crea")[0].args).toEqual({
      percorso: "/p.evmproj",
      attoreId: 7,
      descrizione: " Giunto aperto ",
      taskUid: "120",
      categoria: null,
      gravita: "major",
      ownerUid: "ex",
      scadenza: null,
    });
    expect(notifiche()).toEqual([["Punch item created", undefined]]);
    expect(campo("Severity").value).toBe("minor");
    expect(campo("Description").value).toBe("");
    expect(di("punch_list_elenco")).toHaveLength(2);
  });

  test("delete asks first; cancelling sends nothing", async () => {
    rispondi({ punch_list_elenco: () => PUNCH_PROVA, utenti_elenco: () => UTENTI, punch_list_elimina: () => null });
    await monta(<SchermataPunchList />);
    fireEvent.click(within(riga(3)).getByRole("button", { name: "Delete" }));
    expect(screen.getByText('"Battiscopa scheggiato" will be permanently deleted. This cannot be undone.')).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(di("punch_list_elimina")).toHaveLength(0);
    fireEvent.click(within(riga(3)).getByRole("button", { name: "Delete" }));
    // While the dialog is open the rest of the screen is hidden, so its own Delete is the only one.
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await act(async () => {});
    expect(di("punch_list_elimina").map((c) => c.args)).toEqual([{ percorso: "/p.evmproj", id: 3 }]);
    expect(di("punch_list_elenco")).toHaveLength(2);
  });
});

describe("Open point screen", () => {
  test("priority instead of severity and category, and its own create arguments", async () => {
    rispondi({ open_point_elenco: () => OPEN_POINT_PROVA, utenti_elenco: () => UTENTI, open_point_crea: () => 3 });
    await monta(<SchermataOpenPoint />);
    expect(screen.queryByText("Category")).toBeNull();
    expect(screen.getByText("Priority", { selector: "th" })).toBeTruthy();
    expect((screen.getByLabelText("Priority") as HTMLSelectElement).value).toBe("medium");
    fireEvent.change(screen.getByLabelText("Description"), { target: { value: "Collaudo" } });
    fireEvent.submit(screen.getByLabelText("Description").closest("form")!);
    await act(async () => {});
    expect(di("open_point_crea")[0].args).toEqual({
      percorso: "/p.evmproj",
      attoreId: 7,
      descrizione: "Collaudo",
      taskUid: null,
      priorita: "medium",
      ownerUid: null,
      scadenza: null,
    });
  });
});

describe("Daily report screen", () => {
  const GIORNO = { id: 1, data: "2025-03-07", nota: null };
  const CAMPI = [
    { id: 1, nome: "Addetti", tipo: "number", attivo: true },
    { id: 2, nome: "Pioggia", tipo: "boolean", attivo: true },
    { id: 3, nome: "Vecchio", tipo: "text", attivo: false },
  ];
  const dati = (valori: Record<number, string | null>) => ({
    giorno: GIORNO,
    campi: [
      { campoId: 1, nome: "Addetti", tipo: "number", valore: valori[1] ?? null },
      { campoId: 2, nome: "Pioggia", tipo: "boolean", valore: valori[2] ?? null },
    ],
    avanzamentiCollegati: 2,
  });

  async function apriGiorno(extra: Risposte = {}) {
    rispondi({
      daily_report_elenco_giorni: () => [GIORNO],
      daily_report_elenco_campi: () => CAMPI,
      daily_report_dati_giorno: () => dati({ 1: "12" }),
      daily_report_imposta_valore_campo: () => null,
      ...extra,
    });
    await monta(<SchermataDailyReport />);
    fireEvent.click(screen.getByText("2025-03-07"));
    await act(async () => {});
  }
  const salva = (campo: string) =>
    fireEvent.submit(document.querySelector(`form[data-campo="${campo}"]`) as HTMLFormElement);

  test("the day as stored: in the list, the heading, the note and the removal", async () => {
    await apriGiorno();
    expect(screen.getByRole("heading", { name: "Day: 2025-03-07" })).toBeTruthy();
    expect(document.querySelector('[title="Note — 2025-03-07"], [aria-label="Note — 2025-03-07"]')).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Remove daily report 2025-03-07" }));
    await act(async () => {});
    expect(screen.getByText(/The daily report for 2025-03-07 and all its field values will be permanently deleted/)).toBeTruthy();
  });

  test("a number that is not a number blocks Save with a notice and sends nothing", async () => {
    await apriGiorno();
    const input = screen.getByLabelText("Addetti") as HTMLInputElement;
    expect(input.value).toBe("12");
    fireEvent.change(input, { target: { value: "12,5" } });
    expect(input.getAttribute("aria-invalid")).toBe("true");
    salva("Addetti");
    await act(async () => {});
    expect(di("daily_report_imposta_valore_campo")).toHaveLength(0);
    expect(notifiche()[0][0]).toBe("Field value not saved");
    // The typed text stays for correcting.
    expect(input.value).toBe("12,5");
    fireEvent.change(input, { target: { value: "12.5" } });
    salva("Addetti");
    await act(async () => {});
    expect(di("daily_report_imposta_valore_campo")[0].args).toEqual({
      percorso: "/p.evmproj",
      giornoId: 1,
      campoId: 1,
      valore: "12.5",
    });
  });

  test("a yes/no never set saves 0; only active fields have a form; the attach button shows the count", async () => {
    await apriGiorno();
    expect(document.querySelector('form[data-campo="Vecchio"]')).toBeNull();
    expect(screen.getByRole("button", { name: "Attach unlinked progress (2 already linked)" })).toBeTruthy();
    salva("Pioggia");
    await act(async () => {});
    expect(di("daily_report_imposta_valore_campo")[0].args).toMatchObject({ campoId: 2, valore: "0" });
  });

  test("attaching reports how many entries it linked", async () => {
    let n = 2;
    await apriGiorno({ daily_report_aggancia_avanzamenti: () => (n-- > 1 ? 3 : 0) });
    fireEvent.click(screen.getByRole("button", { name: /Attach unlinked progress/ }));
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: /Attach unlinked progress/ }));
    await act(async () => {});
    expect(notifiche().map((x) => x[0])).toEqual(["Attached 3 progress entries", "No unlinked progress entry found for this date"]);
  });

  test("a field reactivated while the day is open shows its stored value, so Save does not clear it", async () => {
    let attivo = false;
    await apriGiorno({
      daily_report_elenco_campi: () => CAMPI.map((c) => (c.id === 3 ? { ...c, attivo } : c)),
      daily_report_dati_giorno: () => {
        const d = dati({ 1: "12" });
        if (attivo) d.campi.push({ campoId: 3, nome: "Vecchio", tipo: "text", valore: "gru 50 t" });
        return d;
      },
      daily_report_imposta_attivo_campo: (a) => {
        attivo = a.attivo as boolean;
        return null;
      },
    });
    fireEvent.change(screen.getByLabelText("Addetti"), { target: { value: "13" } });
    fireEvent.click(within(document.querySelector('tr[data-campo-def="Vecchio"]') as HTMLElement).getByRole("checkbox"));
    await act(async () => {});
    expect((screen.getByLabelText("Vecchio") as HTMLInputElement).value).toBe("gru 50 t");
    // What was being typed elsewhere stays.
    expect((screen.getByLabelText("Addetti") as HTMLInputElement).value).toBe("13");
  });
});
