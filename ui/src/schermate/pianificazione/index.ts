// The planning screens, and what the planning export takes from the Gantt.
export { SchermataTaskRisorse } from "./SchermataTaskRisorse";
export { SchermataGantt } from "./SchermataGantt";
export { SchermataWbs } from "./SchermataWbs";
export { SchermataCalendari } from "./SchermataCalendari";
export { impaginaGantt, fasceMesi, LIVELLI_ZOOM_GANTT, type ImpaginazioneGantt } from "./impaginaGantt";
export { ESPORTAZIONE_PIANIFICAZIONE, type ProprietaEsportazionePianificazione } from "./esportazionePianificazione";
export type { RigaGantt, RigaCalendario, RigaAssegnazione } from "./tipi";
