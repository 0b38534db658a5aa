// The two file actions of the workbook: import (preview first, then a new project file) and export of the open
// project with the engine's values.
import { comandoGrezzo, mostraErrore, nellaShell, avvisoFaseSuccessiva, notifica } from "@/ponte/comandi";
import { dialogoApri, dialogoSalva } from "@/ponte/shell";
import { applicaInfoProgetto, nomeBaseFile, type InfoProgetto } from "@/cornice/progetti";
import { storeProgetto } from "@/stato/progetto";
import { cacheExportDaWorkbook, controlliClientWorkbook, testoErrore } from "./controlli";
import { storeAnteprimaWorkbook } from "./storeAnteprimaWorkbook";
import { FILTRO_WORKBOOK, type DatiWorkbookCompleti } from "./tipi";

const errore = (e: unknown) => (e instanceof Error ? testoErrore(e) : e);

export async function avviaImportWorkbook(): Promise<void> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva("Import Excel workbook…");
    return;
  }
  try {
    const origine = await dialogoApri({
      title: "Import Excel workbook",
      multiple: false,
      directory: false,
      filters: FILTRO_WORKBOOK,
    });
    if (origine === null) return;
    const dati = await comandoGrezzo<DatiWorkbookCompleti>("anteprima_workbook", { percorso: origine });
    const completi = { ...dati, avvisi: [...dati.avvisi, ...controlliClientWorkbook(dati)] };
    storeAnteprimaWorkbook.getState().apri({ origine, dati: completi });
  } catch (e) {
    mostraErrore("Workbook preview failed", errore(e));
  }
}

export async function confermaImportWorkbook(): Promise<void> {
  const { origine, dati } = storeAnteprimaWorkbook.getState();
  if (!origine || !dati) return;
  const nome = nomeBaseFile(origine);
  try {
    const destinazione = await dialogoSalva({
      title: "Save the new project",
      defaultPath: `${nome}.evmproj`,
      filters: [{ name: "EVM Project", extensions: ["evmproj"] }],
    });
    if (destinazione === null) return;
    const r = await comandoGrezzo<{ progetto: InfoProgetto }>("importa_workbook", { origine, destinazione, nome });
    applicaInfoProgetto(r.progetto);
  } catch (e) {
    // The dialog stays open with its data, ready for another try or Cancel.
    mostraErrore("Import failed", errore(e));
    return;
  }
  storeAnteprimaWorkbook.getState().chiudi();
  notifica("Workbook imported", `${dati.avvisi.length} warnings`);
}

export async function avviaExportWorkbook(): Promise<void> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva("Export Excel workbook…");
    return;
  }
  const percorso = storeProgetto.getState().percorso;
  if (!percorso) {
    mostraErrore("Export not possible", "open a project before exporting it");
    return;
  }
  try {
    // esporta_workbook never replaces a file, so the dialog does not offer to.
    const destinazione = await dialogoSalva({
      title: "Export Excel workbook",
      defaultPath: "serdana.xlsx",
      filters: FILTRO_WORKBOOK,
    });
    if (destinazione === null) return;
    const dati = await comandoGrezzo<DatiWorkbookCompleti>("input_workbook", { percorso });
    const cache = cacheExportDaWorkbook(dati);
    await comandoGrezzo("esporta_workbook", {
      percorso,
      destinazione,
      cache,
      opzioni: { conFormule: true, dataDiStato: null },
    });
    notifica("Workbook exported", destinazione);
  } catch (e) {
    mostraErrore("Export failed", errore(e));
  }
}
