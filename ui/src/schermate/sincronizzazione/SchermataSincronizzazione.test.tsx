import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { storeProgetto } from "@/stato/progetto";
import { storeToast } from "@/stato/toast";
import { storeVersioneDati } from "@/stato/versioneDati";
import { storeUltimoPull } from "./ultimoPull";

const { comandoGrezzo, dialogoApri } = vi.hoisted(() => ({ comandoGrezzo: vi.fn(), dialogoApri: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  dialogoApri,
}));
const { SchermataSincronizzazione } = await import("./SchermataSincronizzazione");

const stato = (extra = {}) => ({
  hubConfigurato: true,
  cartella: "/nas/hub",
  commitLocaliInAttesa: 2,
  modificheNonSalvate: 0,
  revisioneNota: null,
  revisioneHub: null,
  ultimoPush: null,
  ultimoPull: null,
  ...extra,
});

const anteprima = {
  pacchetti: 1,
  righe: [
    {
      entity: "task",
      entityGlobalUid: "0190aaaa-1111",
      eNuova: false,
      eliminata: false,
      campi: [{ campo: "name", valorePrima: "A", valoreDopo: "B" }],
      inConflitto: true,
      escludibile: true,
      etichetta: { codice: "4", nome: "B" },
    },
  ],
  conflitti: [
    {
      entity: "task",
      entityGlobalUid: "0190aaaa-1111",
      tipo: { tipo: "campoDiverso", campo: "name", valoreMio: "C", valoreLoro: "B" },
      etichetta: { codice: "4", nome: "B" },
    },
  ],
};

type Risposte = Record<string, (args: Record<string, unknown>) => unknown>;
function rispondi(r: Risposte) {
  comandoGrezzo.mockImplementation(async (nome: string, args: Record<string, unknown>) => {
    const f = r[nome];
    if (!f) throw `comando \`${nome}\` non trovato`;
    return f(args);
  });
}

beforeEach(() => {
  storeProgetto.setState({ percorso: "/p.evmproj" });
  storeToast.setState({ toasts: [] });
  storeUltimoPull.setState({ percorso: null, esito: null, ripartenza: null });
});
afterEach(() => {
  cleanup();
  comandoGrezzo.mockReset();
  dialogoApri.mockReset();
  storeProgetto.setState({ percorso: null });
});

/** The reply of an apply that brought one package and left nothing to tell. */
const applicato = (nuovaRevisione: number) => ({
  pacchettiApplicati: 1,
  nuovaRevisione,
  conflitti: [],
  nonApplicate: [],
  rinumerati: [],
  rimosse: [],
});

const monta = async () => {
  render(<SchermataSincronizzazione />);
  await act(async () => {});
};
const titoli = () => storeToast.getState().toasts.map((t) => t.title);

describe("Synchronization screen", () => {
  test("without a folder only the folder section shows, and a cancelled dialog sends nothing", async () => {
    rispondi({ sync_stato: () => stato({ hubConfigurato: false, cartella: null }) });
    dialogoApri.mockResolvedValue(null);
    await monta();
    expect(screen.queryByText("Status")).toBeNull();
    fireEvent.click(screen.getByText("Choose folder…"));
    await act(async () => {});
    expect(comandoGrezzo.mock.calls.map((c) => c[0])).toEqual(["sync_stato"]);
  });

  test("status: unreachable hub, no revision, no push or pull, one unsaved change", async () => {
    rispondi({ sync_stato: () => stato({ modificheNonSalvate: 1 }) });
    await monta();
    expect(screen.getByText("unreachable")).toBeTruthy();
    expect(screen.getByText("— / —")).toBeTruthy();
    expect(screen.getByText(/^1 change not saved in a version yet/)).toBeTruthy();
  });

  test("a conflict keeps Apply disabled until a side is chosen or its row is excluded; apply sends the choice", async () => {
    let inviato: Record<string, unknown> | null = null;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 2 }),
      sync_anteprima_pull: () => anteprima,
      sync_applica_pull: (args) => {
        inviato = args;
        return { pacchettiApplicati: 1, nuovaRevisione: 2, conflitti: [], nonApplicate: [] };
      },
    });
    const prima = storeVersioneDati.getState().versione;
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const applica = screen.getByText("Apply pull").closest("button")!;
    expect(applica.disabled).toBe(true);
    const casella = screen.getByLabelText("Include task 0190aaaa in this pull");
    fireEvent.click(casella);
    expect(applica.disabled).toBe(false);
    expect(screen.getByText("Excluded from this pull — your local value is kept, no need to choose a side.")).toBeTruthy();
    fireEvent.click(casella);
    expect(applica.disabled).toBe(true);
    fireEvent.click(screen.getByText("Keep theirs"));
    expect(applica.disabled).toBe(false);
    fireEvent.click(applica);
    await act(async () => {});
    expect(inviato).toEqual({
      percorso: "/p.evmproj",
      risoluzioni: [{ entity: "task", entityGlobalUid: "0190aaaa-1111", campo: "name", lato: "loro" }],
      escludi: [],
    });
    expect(titoli()).toContain("Pulled 1 package(s) — now at revision 2");
    expect(storeVersioneDati.getState().versione).toBe(prima + 1);
    expect(screen.queryByText("Pull preview")).toBeNull();
  });

  test("a conflict on a reference shows the values as they travel, each with the row it names as its tooltip, and every field by its screen label", async () => {
    const colonna = (gid: string, nome: string) => ({
      entity: "kanban_column",
      entityGlobalUid: gid,
      etichetta: { nome, lavagna: "Cantiere" },
    });
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 2 }),
      sync_anteprima_pull: () => ({
        pacchetti: 1,
        righe: [
          {
            entity: "kanban_subtask",
            entityGlobalUid: "0190cccc-3333",
            eNuova: false,
            eliminata: false,
            campi: [
              {
                campo: "column_id",
                valorePrima: "01a278c6-aaaa",
                valoreDopo: "01a278c6-bbbb",
                riferimentoPrima: colonna("01a278c6-aaaa", "To do"),
                riferimentoDopo: colonna("01a278c6-bbbb", "Done"),
              },
              { campo: "effort_points", valorePrima: 3, valoreDopo: 5 },
            ],
            inConflitto: true,
            escludibile: true,
            etichetta: { nome: "Casseri", task: "3" },
          },
        ],
        conflitti: [
          {
            entity: "kanban_subtask",
            entityGlobalUid: "0190cccc-3333",
            tipo: {
              tipo: "campoDiverso",
              campo: "column_id",
              valoreMio: "01a278c6-cccc",
              valoreLoro: "01a278c6-bbbb",
              riferimentoMio: colonna("01a278c6-cccc", "Doing"),
              riferimentoLoro: colonna("01a278c6-bbbb", "Done"),
            },
            etichetta: { nome: "Casseri", task: "3" },
          },
        ],
      }),
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const testo = document.body.textContent ?? "";
    expect(testo).toContain("Field Column: mine 01a278c6-cccc vs theirs 01a278c6-bbbb");
    expect(testo).toContain("Column: 01a278c6-aaaa → 01a278c6-bbbb");
    expect(testo).toContain("Effort points: 3 → 5");
    expect(testo).not.toContain("column_id");
    const suggerimento = (valore: string) => [...document.querySelectorAll("span")].filter((e) => e.textContent === valore).map((e) => e.title);
    expect(suggerimento("01a278c6-cccc")).toEqual(["Column «Doing» · board «Cantiere»"]);
    expect(suggerimento("01a278c6-aaaa")).toEqual(["Column «To do» · board «Cantiere»"]);
    expect(suggerimento("01a278c6-bbbb")).toEqual(["Column «Done» · board «Cantiere»", "Column «Done» · board «Cantiere»"]);
  });

  // The values of an incoming row and of a conflict, as they travel: no screen's format is put on them.
  test.each([
    { nome: "none", valore: null, atteso: "—" },
    { nome: "true", valore: true, atteso: "yes" },
    { nome: "false", valore: false, atteso: "no" },
    { nome: "an_object", valore: { giorni: [1, 2] }, atteso: '{"giorni":[1,2]}' },
    { nome: "an_array", valore: ["1", "2FS+1g"], atteso: '["1","2FS+1g"]' },
    { nome: "a_date", valore: "2026-03-10", atteso: "2026-03-10" },
    { nome: "an_instant", valore: "2026-03-10T08:30:00Z", atteso: "2026-03-10T08:30:00Z" },
    { nome: "an_amount", valore: 9000, atteso: "9000" },
    { nome: "an_amount_with_decimals", valore: 1250.5, atteso: "1250.5" },
    { nome: "a_flag_kept_as_a_number", valore: 1, atteso: "1" },
    { nome: "a_state_code", valore: "in_progress", atteso: "in_progress" },
  ])("a preview value shows as it travels: $nome", async ({ valore, atteso }) => {
    const gid = "01a27d00-0000-7000-8000-000000000001";
    const campi = [
      { campo: "bac", valorePrima: null, valoreDopo: valore },
      { campo: "code", valorePrima: valore, valoreDopo: "2" },
    ];
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 2 }),
      sync_anteprima_pull: () => ({
        pacchetti: 1,
        righe: [{ entity: "wbs", entityGlobalUid: gid, eNuova: false, eliminata: false, campi, inConflitto: true, escludibile: true, etichetta: { codice: "1", nome: "Pila" } }],
        conflitti: [
          { entity: "wbs", entityGlobalUid: gid, tipo: { tipo: "campoDiverso", campo: "bac", valoreMio: valore, valoreLoro: 8400 }, etichetta: { codice: "1", nome: "Pila" } },
        ],
      }),
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const riga = screen.getByTestId(`riga-wbs:${gid}`);
    const righe = [...riga.querySelectorAll("li")].map((li) => li.textContent);
    expect(righe).toEqual([`Budget (BAC): — → ${atteso}`, `Code: ${atteso} → 2`]);
    expect(riga.querySelector("[data-conflitto]")?.textContent).toContain(`Field Budget (BAC): mine ${atteso} vs theirs 8400`);
    expect(within(riga).getByLabelText("Include wbs 01a27d00 in this pull")).toBeTruthy();
  });

  test("a refused apply keeps the preview and the choices; nothing to push still reloads the status", async () => {
    let letture = 0;
    rispondi({
      sync_stato: () => {
        letture += 1;
        return stato({ revisioneNota: 1, revisioneHub: 1 });
      },
      sync_anteprima_pull: () => anteprima,
      sync_applica_pull: () => {
        throw "conflitto non risolto: task (global_uid x)";
      },
      sync_push: () => ({ inviato: false, nuovaRevisione: null }),
    });
    await monta();
    fireEvent.click(screen.getByText("Push"));
    await act(async () => {});
    expect(titoli()).toContain("Nothing to push");
    expect(letture).toBe(2);
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    fireEvent.click(screen.getByText("Keep mine"));
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(titoli()).toContain("Pull failed");
    expect(screen.getByText("Pull preview")).toBeTruthy();
    expect(screen.getByText("Apply pull").closest("button")!.disabled).toBe(false);
  });

  test("a push whose rows the hub did not apply names them until the next action", async () => {
    const nota = "baseline #1 (global_uid 0190bbbb): baseline bloccata su questa copia, riga non applicata";
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 1 }),
      sync_push: () => ({ inviato: true, nuovaRevisione: 2, nonApplicate: [nota] }),
      sync_anteprima_pull: () => ({ pacchetti: 0, righe: [], conflitti: [] }),
    });
    await monta();
    fireEvent.click(screen.getByText("Push"));
    await act(async () => {});
    expect(titoli()).toContain("Pushed — hub is now at revision 2 · 1 row not applied by the hub");
    within(screen.getByTestId("push-non-applicate")).getByText(nota);
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    expect(screen.queryByTestId("push-non-applicate")).toBeNull();
  });

  // As the core answers when this copy deleted task 3 while another copy added a card under it and a task of its
  // own that takes the UID this copy's new task had.
  const TASK3 = "01a277ed-bca2-7699";
  const CARD = "01a277ed-f134-75d4";
  const etichettaCard = { nome: "Casseri", task: "3", colonna: "Da fare", lavagna: "Cantiere" };
  const anteprimaEliminazione = {
    pacchetti: 1,
    righe: [
      {
        entity: "task",
        entityGlobalUid: "01a277ed-f118-7732",
        eNuova: true,
        eliminata: false,
        campi: [{ campo: "name", valorePrima: null, valoreDopo: "Varo B" }],
        inConflitto: false,
        escludibile: false,
        etichetta: { codice: "4", nome: "Varo B" },
      },
      {
        entity: "kanban_subtask",
        entityGlobalUid: CARD,
        eNuova: true,
        eliminata: false,
        campi: [{ campo: "name", valorePrima: null, valoreDopo: "Casseri" }],
        inConflitto: false,
        escludibile: true,
        etichetta: etichettaCard,
      },
      {
        entity: "daily_report",
        entityGlobalUid: "01a277ee-23d9-737d",
        eNuova: true,
        eliminata: false,
        campi: [],
        inConflitto: true,
        escludibile: true,
        etichetta: { codice: "ieri" },
      },
    ],
    conflitti: [
      {
        entity: "task",
        entityGlobalUid: TASK3,
        tipo: {
          tipo: "eliminaVsModifica",
          latoElimina: "mio",
          dipendenti: [{ entity: "kanban_subtask", entityGlobalUid: CARD, etichetta: etichettaCard }],
        },
        etichetta: { codice: "3", nome: "Varo A" },
      },
      {
        entity: "daily_report",
        entityGlobalUid: "01a277ee-23d9-737d",
        tipo: { tipo: "chiaveNaturale", campi: ["report_date"], globalUidLocale: "01a277ee-243e", etichettaLocale: { codice: "ieri" } },
        etichetta: { codice: "ieri" },
      },
    ],
  };

  test("a conflict on a row deleted here shows apart, names the task and the card, and gates Apply", async () => {
    let inviato: Record<string, unknown> | null = null;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 2, revisioneHub: 3 }),
      sync_anteprima_pull: () => anteprimaEliminazione,
      sync_applica_pull: (args) => {
        inviato = args;
        return applicato(3);
      },
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const fuori = within(screen.getByTestId("conflitti-fuori-anteprima"));
    fuori.getByText("Conflicts on rows not in this pull");
    fuori.getByText("Task 3 · Varo A");
    fuori.getByText(
      "You deleted this; on another copy they added or changed under it: Card «Casseri» · task 3 · board «Cantiere» · column «Da fare»",
    );
    fuori.getByText(/^Keep mine: the deletion stands/);
    // The card's own row says which conflict decides it.
    within(screen.getByTestId(`riga-kanban_subtask:${CARD}`)).getByText(/^Under Task 3 · Varo A, which you deleted/);

    const applica = screen.getByText("Apply pull").closest("button")!;
    fireEvent.click(within(screen.getByTestId("riga-daily_report:01a277ee-23d9-737d")).getByText("Keep theirs"));
    await act(async () => {});
    // Unchecking every row that can be unchecked does not free Apply: the conflict on the deleted task remains.
    for (const c of screen.getAllByRole("checkbox") as HTMLInputElement[]) if (!c.disabled) fireEvent.click(c);
    expect(applica.disabled).toBe(true);
    fireEvent.click(fuori.getByText("Keep mine"));
    expect(applica.disabled).toBe(false);
    fireEvent.click(applica);
    await act(async () => {});
    expect(inviato).toEqual({
      percorso: "/p.evmproj",
      risoluzioni: [
        { entity: "task", entityGlobalUid: TASK3, campo: null, lato: "mio" },
        { entity: "daily_report", entityGlobalUid: "01a277ee-23d9-737d", campo: null, lato: "loro" },
      ],
      escludi: [{ entity: "kanban_subtask", entityGlobalUid: CARD }],
    });
  });

  test("rows the pull cannot leave out have a locked, ticked checkbox that says why", async () => {
    rispondi({ sync_stato: () => stato(), sync_anteprima_pull: () => anteprimaEliminazione });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const task = screen.getByLabelText("Include task 01a277ed in this pull") as HTMLInputElement;
    const giorno = screen.getByLabelText("Include daily_report 01a277ee in this pull") as HTMLInputElement;
    const card = screen.getByLabelText("Include kanban_subtask 01a277ed in this pull") as HTMLInputElement;
    expect([task.disabled, task.checked, giorno.disabled, giorno.checked, card.disabled]).toEqual([true, true, true, true, false]);
    const descrizione = (el: HTMLElement) => document.getElementById(el.getAttribute("aria-describedby") ?? "")?.textContent;
    expect(descrizione(task)).toBe("This row cannot be left out: task UIDs have to stay the same on every copy.");
    expect(descrizione(giorno)).toBe("This row cannot be left out: a row of this copy holds the same key; choose a side instead.");
    expect(card.getAttribute("aria-describedby")).toBeNull();
    fireEvent.click(task);
    expect(task.checked).toBe(true);
    screen.getByText(
      "Both copies made Daily report ieri: keep mine (theirs is removed everywhere) or keep theirs (mine is removed)",
    );
  });

  test("after the apply the renumbered and removed rows are listed until the next pull, across a change of screen; a refusal shows as Pull failed", async () => {
    let rifiuta = true;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 3, revisioneHub: 3 }),
      sync_anteprima_pull: () => ({ ...anteprimaEliminazione, conflitti: [], righe: anteprimaEliminazione.righe.slice(0, 2) }),
      sync_applica_pull: () => {
        if (rifiuta) {
          throw "la riga kanban_column (global_uid 01a2) non può essere esclusa da questo pull: il suo numero deve restare allineato con l'hub";
        }
        return {
          pacchettiApplicati: 1,
          nuovaRevisione: 3,
          conflitti: [],
          nonApplicate: [],
          rinumerati: [
            {
              entity: "task",
              entityGlobalUid: "01a277ed-f1dd",
              campo: "uid_source",
              valorePrima: "4",
              valoreDopo: "5",
              etichetta: { codice: "5", nome: "Varo C" },
            },
          ],
          rimosse: [{ entity: "kanban_subtask", entityGlobalUid: CARD, motivo: "eliminataQui", etichetta: etichettaCard }],
        };
      },
      sync_push: () => ({ inviato: true, nuovaRevisione: 4 }),
    });
    await monta();
    expect(screen.queryByTestId("ultimo-pull")).toBeNull();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    const errore = storeToast.getState().toasts.find((t) => t.title === "Pull failed");
    expect(errore?.description).toMatch(/non può essere esclusa da questo pull/);
    expect(screen.getByText("Pull preview")).toBeTruthy();

    rifiuta = false;
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(titoli()).toContain("Pulled 1 package(s) — now at revision 3 · 1 row renumbered · 1 row removed");
    const pannello = within(screen.getByTestId("ultimo-pull"));
    pannello.getByText("Renumbered: your task 4 «Varo C» is now task 5");
    pannello.getByText(
      "Removed: Card «Casseri» · task 3 · board «Cantiere» · column «Da fare» (it belonged to a row deleted here, and the deletion stands)",
    );
    // A push, a visit to another screen and back, a preview cancelled: what the pull did can still be read.
    fireEvent.click(screen.getByText("Push"));
    await act(async () => {});
    screen.getByTestId("ultimo-pull");
    cleanup();
    await monta();
    within(screen.getByTestId("ultimo-pull")).getByText("Renumbered: your task 4 «Varo C» is now task 5");
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    expect(screen.queryByTestId("ultimo-pull")).toBeNull();
    fireEvent.click(screen.getByText("Cancel"));
    screen.getByTestId("ultimo-pull");
    // Another project shows none of it.
    cleanup();
    storeProgetto.setState({ percorso: "/altro.evmproj" });
    await monta();
    expect(screen.queryByTestId("ultimo-pull")).toBeNull();
    // The next pull replaces it.
    storeProgetto.setState({ percorso: "/p.evmproj" });
    cleanup();
    await monta();
    rispondi({
      sync_stato: () => stato({ revisioneNota: 3, revisioneHub: 4 }),
      sync_anteprima_pull: () => ({ ...anteprimaEliminazione, conflitti: [], righe: anteprimaEliminazione.righe.slice(0, 1) }),
      sync_applica_pull: () => applicato(4),
    });
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(screen.queryByTestId("ultimo-pull")).toBeNull();
  });

  test("Pull with changes not saved in a version says so before any preview, and saves them from there", async () => {
    let nonSalvate = 2;
    const chiamati: string[] = [];
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 2, modificheNonSalvate: nonSalvate }),
      sync_anteprima_pull: () => {
        chiamati.push("sync_anteprima_pull");
        return anteprima;
      },
      salva_versione: () => {
        chiamati.push("salva_versione");
        nonSalvate = 0;
        return { entitaVersionate: 2 };
      },
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    expect(chiamati).toEqual([]);
    expect(screen.queryByText("Pull preview")).toBeNull();
    const avviso = within(screen.getByTestId("pull-non-salvate"));
    avviso.getByText("2 changes are not saved in a version yet. A pull applies only over saved versions: save a version first, then pull.");
    fireEvent.click(avviso.getByText("Save version (2)"));
    await act(async () => {});
    expect(chiamati).toEqual(["salva_versione"]);
    expect(titoli()).toContain("Version saved — 2 changes");
    expect(screen.queryByTestId("pull-non-salvate")).toBeNull();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    expect(chiamati).toEqual(["salva_versione", "sync_anteprima_pull"]);
    screen.getByText("Pull preview");
  });

  test("each checkbox adds or removes its own row only, and the apply leaves out exactly the unticked rows", async () => {
    const riga = (entity: string, gid: string, extra = {}) => ({
      entity,
      entityGlobalUid: gid,
      eNuova: true,
      eliminata: false,
      campi: [],
      inConflitto: false,
      escludibile: true,
      ...extra,
    });
    let inviato: Record<string, unknown> | null = null;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 2, revisioneHub: 3 }),
      sync_anteprima_pull: () => ({
        pacchetti: 1,
        righe: [
          // Links between rows, were a reply to carry them, change nothing of what a checkbox does.
          riga("daily_report", "mio", {
            eNuova: false,
            eliminata: true,
            diQuestaCopia: true,
            etichetta: { codice: "2026-12-16" },
            esclusiConQuesta: [{ entity: "daily_report", entityGlobalUid: "loro" }],
          }),
          riga("daily_report", "loro", {
            etichetta: { codice: "2026-12-16" },
            esclusiConQuesta: [{ entity: "daily_report_field_value", entityGlobalUid: "meteo" }],
          }),
          riga("daily_report_field_value", "meteo", { etichetta: { nome: "Meteo", data: "2026-12-16" } }),
          riga("daily_report_field_value", "vento", { etichetta: { nome: "Vento", data: "2026-12-16" } }),
          riga("punch_item", "voce", { eNuova: false, etichetta: { nome: "Fondo irregolare" } }),
        ],
        conflitti: [],
      }),
      sync_applica_pull: (args) => {
        inviato = args;
        return applicato(3);
      },
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const caselle = () => (screen.getAllByRole("checkbox") as HTMLInputElement[]).map((c) => c.checked);
    const alterna = (chiave: string) => fireEvent.click(within(screen.getByTestId(`riga-${chiave}`)).getByRole("checkbox"));
    const passi: { chiave: string; atteso: boolean[] }[] = [
      { chiave: "daily_report:mio", atteso: [false, true, true, true, true] },
      { chiave: "daily_report:mio", atteso: [true, true, true, true, true] },
      { chiave: "daily_report:loro", atteso: [true, false, true, true, true] },
      { chiave: "daily_report_field_value:vento", atteso: [true, false, true, false, true] },
    ];
    for (const { chiave, atteso } of passi) {
      alterna(chiave);
      expect(caselle()).toEqual(atteso);
    }
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(inviato!.escludi).toEqual([
      { entity: "daily_report", entityGlobalUid: "loro" },
      { entity: "daily_report_field_value", entityGlobalUid: "vento" },
    ]);
  });

  // The questions a re-join left, alone in the preview: no checkbox, so the hint does not offer to leave a row out;
  // after the answers the notice says what the next push will do.
  test.each([
    { nome: "nothing_to_push", inAttesa: 0, atteso: "Sides chosen — nothing to push: this copy holds the hub's side" },
    { nome: "kept_mine", inAttesa: 1, atteso: "Sides chosen — push to send what you kept" },
  ])("the re-join's questions alone: the hint and the notice say what follows ($nome)", async ({ inAttesa, atteso }) => {
    let applicata = false;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 2, revisioneHub: 2, commitLocaliInAttesa: applicata ? inAttesa : 0 }),
      sync_anteprima_pull: () => ({
        pacchetti: 0,
        righe: [],
        conflitti: [
          {
            entity: "task",
            entityGlobalUid: "0190bbbb-2222",
            tipo: { tipo: "eliminaVsModifica", latoElimina: "mio", dipendenti: [] },
            etichetta: { codice: "2", nome: "Base2 B" },
          },
        ],
      }),
      sync_applica_pull: () => {
        applicata = true;
        return { pacchettiApplicati: 0, nuovaRevisione: null, conflitti: [] };
      },
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    screen.getByText("You deleted this, they modified it");
    screen.getByText("Choose a side for every highlighted conflict above before applying.");
    expect(screen.queryByText(/or exclude that row/)).toBeNull();
    fireEvent.click(screen.getByText("Keep theirs"));
    expect(screen.queryByText(/^Choose a side/)).toBeNull();
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(titoli()).toContain(atteso);
  });

  test("a pull stopped by an unreadable hub package offers the re-join, which runs and reports the old file", async () => {
    const chiamati: string[] = [];
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 3 }),
      sync_anteprima_pull: () => {
        throw (
          "00000000000000000002_x.json: package malformato: EOF — questa copia non può leggere il package: per " +
          "andare avanti, riparti dal file dell'hub (le versioni salvate e non ancora inviate passano nella nuova copia)"
        );
      },
      sync_riparti_da_hub: () => {
        chiamati.push("sync_riparti_da_hub");
        return { copiaPrecedente: "/p.prima-della-ripartenza-20261215T101500Z.evmproj", righeRiportate: 3, revisione: 3 };
      },
    });
    await monta();
    expect(screen.queryByText("Re-join from the hub file")).toBeNull();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    expect(titoli()).toContain("Pull preview failed");
    // The section says why, in the core's sentence: the notice goes away, the reason stays beside the way on.
    expect(screen.getByTestId("motivo-ripartenza").textContent).toMatch(/^00000000000000000002_x\.json: package malformato: EOF/);
    fireEvent.click(screen.getByText("Re-join from the hub file"));
    await act(async () => {});
    expect(chiamati).toEqual(["sync_riparti_da_hub"]);
    expect(titoli()).toContain("Re-joined from the hub file at revision 3 · 3 rows carried over — push to send your unpushed versions");
    expect(screen.queryByText("Re-join from the hub file")).toBeNull();
    // No key to settle: nothing more to tell than the notice.
    expect(screen.queryByTestId("ultima-ripartenza")).toBeNull();
  });

  test("a re-join that settled keys made on both copies lists them until the next pull, across a change of screen, in place of the last pull's", async () => {
    const ripartenza = {
      copiaPrecedente: "/p.prima-della-ripartenza-20261216T085544Z.evmproj",
      righeRiportate: 4,
      revisione: 2,
      rinumerati: [
        {
          entity: "task",
          entityGlobalUid: "01a27e10-90ca",
          campo: "uid_source",
          valorePrima: "2",
          valoreDopo: "3",
          etichetta: { codice: "3", nome: "Varo A" },
        },
        {
          entity: "wbs",
          entityGlobalUid: "01a27e10-90d6",
          campo: "code",
          valorePrima: "2",
          valoreDopo: "3",
          etichetta: { codice: "3", nome: "Impianti A" },
        },
      ],
      unite: [
        { entity: "daily_report", entityGlobalUid: "01a27e10-90e0", motivo: "chiaveUnita", etichetta: { codice: "2026-12-15" } },
        {
          entity: "user_profile",
          entityGlobalUid: "01a27e10-9125",
          motivo: "utenteUnito",
          etichetta: { codice: "dario", nome: "Dario A" },
        },
      ],
    };
    let anteprimaRiesce = false;
    rispondi({
      sync_stato: () => stato({ revisioneNota: 1, revisioneHub: 2 }),
      sync_anteprima_pull: () => {
        if (anteprimaRiesce) return { ...anteprima, righe: [{ ...anteprima.righe[0], inConflitto: false }], conflitti: [] };
        throw "manca il package della revisione 2 nella cartella applied/ dell'hub: … per andare avanti, riparti dal file dell'hub";
      },
      sync_applica_pull: () => applicato(3),
      sync_riparti_da_hub: () => ripartenza,
      sync_push: () => ({ inviato: true, nuovaRevisione: 3 }),
    });
    // What an earlier pull told is replaced by the re-join.
    storeUltimoPull.getState().registra("/p.evmproj", {
      ...applicato(1),
      nonApplicate: ["task 9 «Varo»: azione «imposta_predecessori» non applicabile a riga intera"],
    });
    await monta();
    screen.getByTestId("ultimo-pull");
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    fireEvent.click(screen.getByText("Re-join from the hub file"));
    await act(async () => {});
    expect(titoli()).toContain(
      "Re-joined from the hub file at revision 2 · 4 rows carried over · 2 rows renumbered · 2 rows merged — push to send your unpushed versions",
    );
    expect(screen.queryByTestId("ultimo-pull")).toBeNull();
    const righe = () =>
      within(screen.getByTestId("ultima-ripartenza"))
        .getAllByRole("listitem")
        .map((li) => li.textContent);
    const attese = [
      "Renumbered: your task 2 «Varo A» is now task 3",
      "Renumbered: your WBS 2 «Impianti A» is now WBS 3",
      "Merged: Daily report 15/12/2026 — another copy made the same one: it is the hub's record now; where you both filled a value differently, your next pull preview asks which to keep",
      "Merged: User dario (Dario A) — the same user id was made on another copy: it is one user now, everywhere, with " +
        "the rows of both; here it signs in with this copy's password and roles, as before",
    ];
    expect(righe()).toEqual(attese);
    within(screen.getByTestId("ultima-ripartenza")).getByText(ripartenza.copiaPrecedente);
    // A push and a visit to another screen keep it; so does another project's screen, which shows none of it.
    fireEvent.click(screen.getByText("Push"));
    await act(async () => {});
    expect(righe()).toEqual(attese);
    cleanup();
    storeProgetto.setState({ percorso: "/altro.evmproj" });
    await monta();
    expect(screen.queryByTestId("ultima-ripartenza")).toBeNull();
    cleanup();
    storeProgetto.setState({ percorso: "/p.evmproj" });
    await monta();
    expect(righe()).toEqual(attese);
    // A preview closed unapplied leaves it; the next pull replaces it.
    anteprimaRiesce = true;
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    expect(screen.queryByTestId("ultima-ripartenza")).toBeNull();
    fireEvent.click(screen.getByText("Cancel"));
    expect(righe()).toEqual(attese);
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    expect(titoli()).toContain("Pulled 1 package(s) — now at revision 3");
    expect(screen.queryByTestId("ultima-ripartenza")).toBeNull();
  });

  test("a day replaced on another copy: the preview marks this copy's report and what it holds, states shown as they travel; the panel tells what went", async () => {
    const MIO = "01a27c03-0001";
    const LORO = "01a27c03-0002";
    rispondi({
      sync_stato: () => stato({ revisioneNota: 2, revisioneHub: 3 }),
      sync_anteprima_pull: () => ({
        pacchetti: 1,
        righe: [
          {
            entity: "daily_report",
            entityGlobalUid: LORO,
            eNuova: true,
            eliminata: false,
            campi: [
              { campo: "note", valorePrima: null, valoreDopo: "Fermo per pioggia" },
              { campo: "report_date", valorePrima: null, valoreDopo: "2026-12-16" },
            ],
            inConflitto: false,
            escludibile: true,
            etichetta: { codice: "2026-12-16" },
            diQuestaCopia: false,
          },
          {
            entity: "daily_report",
            entityGlobalUid: MIO,
            eNuova: false,
            eliminata: true,
            campi: [],
            inConflitto: false,
            escludibile: true,
            etichetta: { codice: "2026-12-16" },
            diQuestaCopia: true,
            contenuto: { campo: "note", valore: "Getto pila 2 completato" },
          },
          {
            entity: "punch_item",
            entityGlobalUid: "01a27c03-0003",
            eNuova: false,
            eliminata: false,
            campi: [{ campo: "state", valorePrima: "open", valoreDopo: "in_progress" }],
            inConflitto: false,
            escludibile: true,
            etichetta: { nome: "Fondo irregolare" },
            diQuestaCopia: false,
          },
        ],
        conflitti: [],
      }),
      sync_applica_pull: () => ({
        pacchettiApplicati: 1,
        nuovaRevisione: 3,
        conflitti: [],
        nonApplicate: [],
        rinumerati: [],
        rimosse: [
          {
            entity: "daily_report",
            entityGlobalUid: MIO,
            motivo: "chiaveCedutaAltrove",
            etichetta: { codice: "2026-12-16" },
            contenuto: { campo: "note", valore: "Getto pila 2 completato" },
          },
        ],
      }),
    });
    await monta();
    fireEvent.click(screen.getByText("Pull"));
    await act(async () => {});
    const mia = within(screen.getByTestId(`riga-daily_report:${MIO}`));
    mia.getByText("Made on this copy");
    mia.getByText("Note «Getto pila 2 completato»");
    const loro = within(screen.getByTestId(`riga-daily_report:${LORO}`));
    expect(loro.queryByText("Made on this copy")).toBeNull();
    expect(screen.getByTestId("riga-punch_item:01a27c03-0003").textContent).toContain("State: open → in_progress");
    fireEvent.click(screen.getByText("Apply pull"));
    await act(async () => {});
    within(screen.getByTestId("rimosse")).getByText(
      "Removed: Daily report 16/12/2026 (another copy chose its own row with the same key over this one) — it held: Note «Getto pila 2 completato»",
    );
  });
});
