import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { storeToast } from "@/stato/toast";
import { storeProgetto } from "@/stato/progetto";
import { avviaExportWorkbook, avviaImportWorkbook, confermaImportWorkbook } from "./azioni";
import { storeAnteprimaWorkbook } from "./storeAnteprimaWorkbook";
import type { DatiWorkbookCompleti } from "./tipi";

type Messaggio = { cmd: string; args: Record<string, unknown> };

/** A bridge that answers each call by its name; a function answer may throw the core's sentence. */
function installaPonte(risposte: Record<string, unknown | ((m: Messaggio) => unknown)>) {
  const chiamate: Messaggio[] = [];
  const postMessage = vi.fn(async (m: Messaggio) => {
    chiamate.push(m);
    const r = risposte[m.cmd];
    if (r === undefined) throw new Error(`comando ${m.cmd} non previsto`);
    const v = typeof r === "function" ? (r as (m: Messaggio) => unknown)(m) : r;
    return JSON.stringify(v);
  });
  (window as Window).webkit = { messageHandlers: { core: { postMessage } } };
  return chiamate;
}

const dati = (extra: Partial<DatiWorkbookCompleti> = {}): DatiWorkbookCompleti => ({
  meta: null,
  parametri: { overhead: 10, contingency: 5, riservaGestione: 0, sogliaVerde: 95, sogliaGialla: 85, inizio: null, fine: null, bufferGiorni: 0, baseEv: null },
  attivita: [{ id: "A1", attivita: "Scavi", fase: null, risorsa: null, costoOrario: 40, o: 1, m: 2, p: 3, oreGiorno: 8, materiali: 0, serviziEsterni: 0, dataInizio: null, filone: null }],
  checkpoint: [],
  rischi: [],
  cache: { totali: {}, checkpoint: [] },
  avvisi: [{ gravita: "info", foglio: "_meta", cella: "", codice: "XL_NO_META", messaggio: "m", suggerimento: "s" }],
  ...extra,
});

const notifiche = () => storeToast.getState().toasts.map((t) => [t.title, t.description]);

beforeEach(() => {
  storeToast.setState({ toasts: [] });
  storeAnteprimaWorkbook.getState().chiudi();
});
afterEach(() => {
  delete (window as Window).webkit;
});

describe("export", () => {
  test("outside the shell only the placeholder notice", async () => {
    await avviaExportWorkbook();
    expect(notifiche()).toEqual([["Export Excel workbook…", "Available in a later phase of development."]]);
  });

  test("without an open project", async () => {
    installaPonte({});
    storeProgetto.setState({ percorso: null });
    await avviaExportWorkbook();
    expect(notifiche()).toEqual([["Export not possible", "open a project before exporting it"]]);
  });

  test("the dialog offers no replacement; the engine's cache goes with the export", async () => {
    storeProgetto.setState({ percorso: "/p/a.evmproj" });
    const chiamate = installaPonte({
      "shell:dialogo.salva": { path: "/p/serdana.xlsx" },
      input_workbook: dati(),
      esporta_workbook: null,
    });
    await avviaExportWorkbook();
    expect(chiamate[0].args).toMatchObject({ title: "Export Excel workbook", defaultPath: "serdana.xlsx", confirmOverwrite: false });
    expect(chiamate[0].args.filters).toEqual([{ name: "Workbook Serdana", extensions: ["xlsx", "xlsm"] }]);
    const esporta = chiamate.find((c) => c.cmd === "esporta_workbook")!;
    expect(esporta.args).toMatchObject({ percorso: "/p/a.evmproj", destinazione: "/p/serdana.xlsx", opzioni: { conFormule: true, dataDiStato: null } });
    expect((esporta.args.cache as { sintesi: { bac: number } }).sintesi.bac).toBeCloseTo(2 * 8 * 40 * 1.1 * 1.05);
    expect(notifiche()).toEqual([["Workbook exported", "/p/serdana.xlsx"]]);
  });

  test("cancelling the dialog shows nothing; a refusal is Export failed with the core's sentence", async () => {
    storeProgetto.setState({ percorso: "/p/a.evmproj" });
    installaPonte({ "shell:dialogo.salva": { path: null } });
    await avviaExportWorkbook();
    expect(notifiche()).toEqual([]);
    installaPonte({
      "shell:dialogo.salva": { path: "/p/x.xlsx" },
      input_workbook: dati(),
      esporta_workbook: () => {
        throw new Error("il file /p/x.xlsx esiste già");
      },
    });
    await avviaExportWorkbook();
    expect(notifiche()).toEqual([["Export failed", "il file /p/x.xlsx esiste già"]]);
  });

  test("an estimate the engine refuses ends the export with the engine's text", async () => {
    storeProgetto.setState({ percorso: "/p/a.evmproj" });
    const d = dati();
    d.attivita[0].o = -2;
    installaPonte({ "shell:dialogo.salva": { path: "/p/x.xlsx" }, input_workbook: d });
    await avviaExportWorkbook();
    expect(notifiche()).toEqual([["Export failed", "EngineInputError: O (A1) deve essere un numero finito ≥ 0 (ricevuto -2)"]]);
  });
});

describe("import", () => {
  test("preview: the client checks are appended and the dialog opens", async () => {
    installaPonte({ "shell:dialogo.apri": { path: "/w/Budget 2025.xlsx" }, anteprima_workbook: dati({ cache: { totali: { bac: 1 }, checkpoint: [] } }) });
    await avviaImportWorkbook();
    const s = storeAnteprimaWorkbook.getState();
    expect(s.aperto).toBe(true);
    expect(s.origine).toBe("/w/Budget 2025.xlsx");
    expect(s.dati!.avvisi.map((a) => a.codice)).toEqual(["XL_NO_META", "XL_CACHE_DIFF"]);
  });

  test("a preview that fails is a notice", async () => {
    installaPonte({
      "shell:dialogo.apri": { path: "/w/rotto.xlsx" },
      anteprima_workbook: () => {
        throw new Error("nessun foglio riconosciuto: non sembra un workbook Serdana");
      },
    });
    await avviaImportWorkbook();
    expect(notifiche()).toEqual([["Workbook preview failed", "nessun foglio riconosciuto: non sembra un workbook Serdana"]]);
    expect(storeAnteprimaWorkbook.getState().aperto).toBe(false);
  });

  test("confirming: named after the workbook, the new project opened, the dialog closed", async () => {
    storeAnteprimaWorkbook.getState().apri({ origine: "C:\\dati\\Budget 2025.xlsx", dati: dati() });
    const chiamate = installaPonte({
      "shell:dialogo.salva": { path: "/p/nuovo.evmproj" },
      importa_workbook: {
        progetto: { percorso: "/p/nuovo.evmproj", nome: "Budget 2025", origine: "excel", dataInizio: "2025-01-06", dataFinePrevista: null, dataDiStato: null },
        dati: dati(),
      },
    });
    await confermaImportWorkbook();
    expect(chiamate[0].args).toMatchObject({ title: "Save the new project", defaultPath: "Budget 2025.evmproj" });
    expect(chiamate[1].args).toEqual({ origine: "C:\\dati\\Budget 2025.xlsx", destinazione: "/p/nuovo.evmproj", nome: "Budget 2025" });
    expect(storeProgetto.getState()).toMatchObject({ percorso: "/p/nuovo.evmproj", projectName: "Budget 2025", statusDate: "—", attoreId: null });
    expect(storeAnteprimaWorkbook.getState().aperto).toBe(false);
    expect(notifiche()).toEqual([["Workbook imported", "1 warnings"]]);
  });

  test("a failed import leaves the dialog open with its data; cancelling the save dialog too", async () => {
    storeAnteprimaWorkbook.getState().apri({ origine: "/w/a.xlsx", dati: dati() });
    installaPonte({ "shell:dialogo.salva": { path: null } });
    await confermaImportWorkbook();
    expect(notifiche()).toEqual([]);
    expect(storeAnteprimaWorkbook.getState().aperto).toBe(true);
    installaPonte({
      "shell:dialogo.salva": { path: "/p/a.evmproj" },
      importa_workbook: () => {
        throw new Error("il file /p/a.evmproj esiste già: scegli un altro nome");
      },
    });
    await confermaImportWorkbook();
    expect(notifiche()).toEqual([["Import failed", "il file /p/a.evmproj esiste già: scegli un altro nome"]]);
    expect(storeAnteprimaWorkbook.getState().dati).not.toBeNull();
  });
});
