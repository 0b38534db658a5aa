// The shell's window interface, loaded on first use: most sessions never detach a tab.
import { creaFinestra } from "@/ponte/shell";

export const LARGHEZZA_STACCATA = 1100;
export const ALTEZZA_STACCATA = 720;

/** The window request for a screen: label "scheda-<id>-<ms>", the title URI-encoded in the query, the id as it is. */
export function richiestaFinestra(screenId: string, titolo: string, ms: number) {
  return {
    label: `scheda-${screenId}-${ms}`,
    url: `index.html?screen=${screenId}&titolo=${encodeURIComponent(titolo)}`,
    title: titolo,
    width: LARGHEZZA_STACCATA,
    height: ALTEZZA_STACCATA,
  };
}

export function apriFinestraSchermata(screenId: string, titolo: string): Promise<void> {
  return creaFinestra(richiestaFinestra(screenId, titolo, Date.now()));
}
