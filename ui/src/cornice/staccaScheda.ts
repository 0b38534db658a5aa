import { avvisoFaseSuccessiva, mostraErrore, nellaShell } from "@/ponte/comandi";
import { storeLayout, type Scheda } from "@/stato/layout";
import { storeProgetto } from "@/stato/progetto";

export function titoloStacco(titolo: string): string {
  return `Detach "${titolo}" into a window`;
}

/**
 * Opens a tab's screen in a window of its own. The tab is closed only once the shell has made the window, so a
 * failure never loses the tab: it stays, and the notice carries the shell's reason.
 */
export async function staccaScheda(scheda: Scheda): Promise<void> {
  if (!nellaShell()) {
    avvisoFaseSuccessiva(titoloStacco(scheda.title));
    return;
  }
  try {
    const { apriFinestraSchermata } = await import("./finestre");
    await apriFinestraSchermata(scheda.screenId, scheda.title, storeProgetto.getState().percorso);
  } catch (e) {
    const motivo = String(e ?? "").trim();
    mostraErrore(titoloStacco(scheda.title), motivo === "" ? "The window could not be created." : motivo);
    return;
  }
  storeLayout.getState().closeTab(scheda.id);
}
