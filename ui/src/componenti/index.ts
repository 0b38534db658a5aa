// The shared widgets every screen is assembled from.
export { unisciClassi } from "./classi";
export { Button, stileBottone, type ButtonProps } from "./Button";
export { TooltipContent, TooltipProvider, TooltipRoot, TooltipTrigger, ConSuggerimento, ConSuggerimentoPigro } from "./Tooltip";
export { Sezione, CampoEtichettato, Riquadro, MessaggioSchermata } from "./Sezione";
export { DialogoEliminazione } from "./DialogoEliminazione";
export { BadgeStato, type StatoBadge } from "./BadgeStato";
export { stileCampo, stileIntestazioneTabella, stileCellaTabella, colonnaAzioniFissa, allineatoAiCampi } from "./stili";
export { usaMarginiScorrimento } from "./margini";
export {
  RUOLI,
  ETICHETTE_RUOLI,
  etichettaRuolo,
  TIPI_RISERVA,
  ETICHETTE_RISERVA,
  etichettaRiserva,
  type Ruolo,
  type TipoRiserva,
} from "./ruoli";
export { alberoFigli, visitaAlbero, confrontaCodiciWbs, confrontaTesti, type NodoTask, type VoceVisita } from "./albero";
export { testoCsv, esportaCsv, neutralizzaCella } from "./csv";
