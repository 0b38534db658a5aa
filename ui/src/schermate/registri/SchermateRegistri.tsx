import {
  ETICHETTE_GRAVITA,
  ETICHETTE_PRIORITA,
  INTESTAZIONI_CSV_OPEN_POINT,
  INTESTAZIONI_CSV_PUNCH,
  righeCsvOpenPoint,
  righeCsvPunch,
} from "./registri";
import { SchermataRegistro, type ConfigRegistro } from "./SchermataRegistro";
import type { RigaOpenPoint, RigaPunchItem } from "./tipi";

const ROSSO = "text-semaforo-rosso font-medium";
const GIALLO = "text-semaforo-giallo font-medium";

const PUNCH_LIST: ConfigRegistro<RigaPunchItem> = {
  screenId: "punch-list",
  prefisso: "punch_list",
  senzaProgetto: "Open or create a project for the Punch List.",
  nessunaVoce: "No punch item matches these filters.",
  classe: {
    titolo: "Severity",
    chiave: "gravita",
    etichette: ETICHETTE_GRAVITA,
    colori: { critical: ROSSO, major: GIALLO },
    iniziale: "minor",
    di: (r) => r.severity,
  },
  categoria: (r) => r.category,
  titoloNuova: "New punch item",
  erroreCreazione: "Punch item not created",
  successoCreazione: "Punch item created",
  titoloElimina: "Delete punch item",
  titoloEsporta: "Export punch list",
  nomeFile: "punch-list.csv",
  intestazioniCsv: INTESTAZIONI_CSV_PUNCH,
  righeCsv: righeCsvPunch,
};

const OPEN_POINT: ConfigRegistro<RigaOpenPoint> = {
  screenId: "open-point",
  prefisso: "open_point",
  senzaProgetto: "Open or create a project for Open Points.",
  nessunaVoce: "No open point matches these filters.",
  classe: {
    titolo: "Priority",
    chiave: "priorita",
    etichette: ETICHETTE_PRIORITA,
    colori: { high: ROSSO, medium: GIALLO },
    iniziale: "medium",
    di: (r) => r.priority,
  },
  titoloNuova: "New open point",
  erroreCreazione: "Open point not created",
  successoCreazione: "Open point created",
  titoloElimina: "Delete open point",
  titoloEsporta: "Export open points",
  nomeFile: "open-points.csv",
  intestazioniCsv: INTESTAZIONI_CSV_OPEN_POINT,
  righeCsv: righeCsvOpenPoint,
};

/** The punch list: snags to close before a phase can be called complete. */
export function SchermataPunchList() {
  return <SchermataRegistro config={PUNCH_LIST} />;
}

/** The open points: activities still outstanding before handover. */
export function SchermataOpenPoint() {
  return <SchermataRegistro config={OPEN_POINT} />;
}
