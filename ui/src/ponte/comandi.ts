// How screens reach the core: the wrapper that adds the open project's path, the action wrapper that reports an
// outcome, and the notices that carry failures to the user. The core's sentence is always shown as it came.
import { comandoGrezzo, nellaShell } from "./shell";
import { storeToast } from "@/stato/toast";
import { storeVersioneDati } from "@/stato/versioneDati";

export { nellaShell, comandoGrezzo };

export const DESCRIZIONE_FASE_SUCCESSIVA = "Available in a later phase of development.";

type AscoltatoreComandi = (nome: string, percorso: string) => void;
const ascoltatori = new Set<AscoltatoreComandi>();

/**
 * Calls `ascolta` after every command on the open project that succeeds, with its name and path: how the status bar
 * learns, without knowing which commands write, that the count of unsaved changes may have moved. Answers the stop.
 */
export function dopoOgniComando(ascolta: AscoltatoreComandi): () => void {
  ascoltatori.add(ascolta);
  return () => {
    ascoltatori.delete(ascolta);
  };
}

/** Runs a command on the open project: `percorso` first, then the arguments (a `percorso` among them wins). */
export async function invocaComando<T = unknown>(percorso: string, nome: string, argomenti: object = {}): Promise<T> {
  const risposta = await comandoGrezzo<T>(nome, { percorso, ...argomenti });
  for (const a of [...ascoltatori]) {
    try {
      a(nome, percorso);
    } catch {
      // A listener's fault is its own: the command succeeded and its caller gets the answer.
    }
  }
  return risposta;
}

/** An error notice: the title, and the error's text as its description. */
export function mostraErrore(titolo: string, errore?: unknown): void {
  storeToast.getState().push(errore === undefined ? { title: titolo } : { title: titolo, description: String(errore) });
}

/** The notice the file actions show outside the desktop shell. */
export function avvisoFaseSuccessiva(titolo: string): void {
  storeToast.getState().push({ title: titolo, description: DESCRIZIONE_FASE_SUCCESSIVA });
}

/** A plain notice. */
export function notifica(titolo: string, descrizione?: string): void {
  storeToast.getState().push(descrizione === undefined ? { title: titolo } : { title: titolo, description: descrizione });
}

/**
 * Runs a change and reports it: true on success (with a notice when a success title is given), false after an
 * error notice. Callers decide on the boolean whether to reload or close their form. A success also marks the data
 * changed, so the figures other screens share (an approved progress, a saved budget, a locked baseline) are read
 * afresh by the next screen that shows them.
 */
export async function eseguiAzione(
  titoloErrore: string,
  azione: () => Promise<unknown>,
  titoloSuccesso?: string,
): Promise<boolean> {
  try {
    await azione();
  } catch (e) {
    mostraErrore(titoloErrore, e);
    return false;
  }
  storeVersioneDati.getState().segnaModifica();
  if (titoloSuccesso !== undefined) notifica(titoloSuccesso);
  return true;
}
