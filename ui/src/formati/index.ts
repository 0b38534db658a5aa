// Dates and number formats in the Italian way, and the date widgets every form uses.
export {
  interpretaData,
  componiData,
  oggi,
  versoCalendario,
  giorniNelMese,
  giornoSettimana,
  FORMATI_DATA_ACCETTATI,
  NOMI_MESI,
  INTESTAZIONI_GIORNI,
  ATTRIBUTO_CALENDARIO,
} from "./date";
export {
  formatoEuro,
  formatoPercento,
  formatoEuroIntero,
  formatoNumero2,
  formatoData,
  formatoDataOra,
  formatoNumero,
  formatoEuroFinoA2,
  testoGiorniLavorativi,
  TRATTINO,
} from "./numeri";
export { CampoData, MESSAGGIO_DATA_NON_VALIDA, type CampoDataProps } from "./CampoData";
export { SceltaData } from "./SceltaData";
export { CalendarioMese } from "./CalendarioMese";
export { CampoNumero, type CampoNumeroProps } from "./CampoNumero";
export { leggiNumero, numeroAccettabile, numeroDaTesto, testoDaNumero, type NumeroLetto } from "./numeroDigitato";
