// The analysis screens and the monitoring view they share with the other screens that show EVM figures.
export { SchermataDashboard } from "./SchermataDashboard";
export { SchermataMonitoraggio } from "./SchermataMonitoraggio";
export { SchermataForecast } from "./SchermataForecast";
export { SchermataQualitaDati } from "./SchermataQualitaDati";
export { Grafico, type OpzioneGrafico } from "./Grafico";
export { coloriGrafico, type ColoriGrafico } from "./grafici";
export { ValoreConLuce, PAROLE_LUCE } from "./ValoreConLuce";
export {
  SOGLIE_SEMAFORO,
  costruisciVistaMonitoraggio,
  conIdSnapshot,
  inPerimetroWbs,
  codicePerimetro,
  filtraPerimetro,
  puntoSelezionato,
  coperturaBac,
  indiciPerNodoWbs,
  type DatiMonitoraggio,
  type MonitoringView,
  type EvmPoint,
  type SnapshotInfo,
} from "./vistaMonitoraggio";
export { usaDatiMonitoraggio, usaVistaAnalisi } from "./usaVista";
export { metricheProgrammaFiloni } from "./qualita";
