// The shell's window interface, loaded on first use: most sessions never detach a tab.
import { creaFinestra } from "@/ponte/shell";

export const LARGHEZZA_STACCATA = 1100;
export const ALTEZZA_STACCATA = 720;

/**
 * The window request for a screen: label "scheda-<id>-<ms>", the title URI-encoded in the query, the id as it is.
 * The open project's path travels too, so the new window opens the same file; who is signed in never does: the
 * new window asks for its own sign-in.
 */
export function richiestaFinestra(screenId: string, titolo: string, ms: number, percorso: string | null = null) {
  const progetto = percorso ? `&progetto=${encodeURIComponent(percorso)}` : "";
  return {
    label: `scheda-${screenId}-${ms}`,
    url: `index.html?screen=${screenId}&titolo=${encodeURIComponent(titolo)}${progetto}`,
    title: titolo,
    width: LARGHEZZA_STACCATA,
    height: ALTEZZA_STACCATA,
  };
}

export function apriFinestraSchermata(screenId: string, titolo: string, percorso: string | null): Promise<void> {
  return creaFinestra(richiestaFinestra(screenId, titolo, Date.now(), percorso));
}
