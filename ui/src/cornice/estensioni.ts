// Pieces of the main window that other parts of the application supply: the dialogs that the frame shows by the
// layout store's flags, and the workbook file actions. Each is one line here once it exists; until then the UI
// command that would start it says that it is not available yet.
import type { ComponentType } from "react";
import { avviaExportWorkbook, avviaImportWorkbook } from "@/schermate/workbook/azioni";
import { DialogoAnteprimaWorkbook } from "@/schermate/workbook/DialogoAnteprimaWorkbook";
import { DialogoRisincronizzazione } from "@/schermate/importazione/DialogoRisincronizzazione";
import { ProceduraImportazionePiano } from "@/schermate/importazione/ProceduraImportazionePiano";

export const DIALOGHI_CORNICE: {
  /** Shown while `importWizardOpen` is set. */
  importaPiano?: ComponentType;
  /** Shown while `resyncDialogOpen` is set. */
  risincronizzaPiano?: ComponentType;
  /** The workbook preview, opened by the workbook import action itself. */
  anteprimaWorkbook?: ComponentType;
} = {
  importaPiano: ProceduraImportazionePiano,
  risincronizzaPiano: DialogoRisincronizzazione,
  anteprimaWorkbook: DialogoAnteprimaWorkbook,
};

export const AZIONI_FILE: {
  importaWorkbook?: () => Promise<void>;
  esportaWorkbook?: () => Promise<void>;
} = { importaWorkbook: avviaImportWorkbook, esportaWorkbook: avviaExportWorkbook };
