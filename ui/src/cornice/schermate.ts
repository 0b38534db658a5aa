// The router's table: every screen id the application knows, and the component that shows it. A screen whose
// component is not registered yet shows the router's placeholder. Adding a screen is one line in SCHERMATE.
import type { ComponentType } from "react";
import { SchermataHome } from "@/schermate/SchermataHome";
import { SchermataPerimetriUtenti } from "@/schermate/SchermataPerimetriUtenti";
import { SchermataAbout, SchermataGuida } from "@/manuale";
import { SchermataCalendari, SchermataGantt, SchermataTaskRisorse, SchermataWbs } from "@/schermate/pianificazione";
import { SchermataDashboard, SchermataForecast, SchermataMonitoraggio, SchermataQualitaDati } from "@/schermate/analisi";
import { SchermataApprovazioni, SchermataAvanzamento } from "@/schermate/avanzamento";
import { SchermataDailyReport, SchermataOpenPoint, SchermataPunchList } from "@/schermate/registri";
import { SchermataBaselineCr, SchermataBufferRiserve, SchermataGovernanceCosti } from "@/schermate/baseline";
import { SchermataKanban } from "@/schermate/kanban";
import { SchermataSincronizzazione } from "@/schermate/sincronizzazione/SchermataSincronizzazione";
import { SchermataCronologiaVersioni } from "@/schermate/versioni";
import { SchermataDocumentazione } from "@/schermate/documentazione";
import { SchermataMasterReport, SchermataReport } from "@/report";

export const ID_SCHERMATE = [
  "home",
  "task-risorse",
  "dashboard",
  "wbs",
  "gantt",
  "avanzamento",
  "approvazioni",
  "perimetri-utenti",
  "buffer-riserve",
  "calendari",
  "monitoraggio",
  "governance-costi",
  "baseline-cr",
  "forecast",
  "kanban",
  "qualita-dati",
  "punch-list",
  "open-point",
  "daily-report",
  "cronologia-versioni",
  "sincronizzazione",
  "report",
  "master-report",
  "documentazione",
  "guida",
  "about",
] as const;

export type IdSchermata = (typeof ID_SCHERMATE)[number];

/** Screens take no properties: each reads the open project, the user and the selections from the stores. */
export const SCHERMATE: Partial<Record<IdSchermata, ComponentType>> = {
  home: SchermataHome,
  "perimetri-utenti": SchermataPerimetriUtenti,
  guida: SchermataGuida,
  about: SchermataAbout,
  dashboard: SchermataDashboard,
  monitoraggio: SchermataMonitoraggio,
  forecast: SchermataForecast,
  "qualita-dati": SchermataQualitaDati,
  avanzamento: SchermataAvanzamento,
  approvazioni: SchermataApprovazioni,
  "task-risorse": SchermataTaskRisorse,
  gantt: SchermataGantt,
  wbs: SchermataWbs,
  calendari: SchermataCalendari,
  "punch-list": SchermataPunchList,
  "open-point": SchermataOpenPoint,
  "daily-report": SchermataDailyReport,
  "buffer-riserve": SchermataBufferRiserve,
  "governance-costi": SchermataGovernanceCosti,
  "baseline-cr": SchermataBaselineCr,
  kanban: SchermataKanban,
  "cronologia-versioni": SchermataCronologiaVersioni,
  sincronizzazione: SchermataSincronizzazione,
  documentazione: SchermataDocumentazione,
  report: SchermataReport,
  "master-report": SchermataMasterReport,
};

export function componenteSchermata(screenId: string): ComponentType | undefined {
  return Object.hasOwn(SCHERMATE, screenId) ? SCHERMATE[screenId as IdSchermata] : undefined;
}
