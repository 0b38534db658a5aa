// A screen that sends the user to some WBS nodes (the dashboard, to the nodes that hold tasks without a budget)
// leaves their codes here and opens the WBS screen, which takes them when it mounts: it shows those rows, marks their
// budget fields and puts the focus in the first one.
import { storeLayout } from "@/stato/layout";

let richiesta: readonly string[] | null = null;

export function apriWbsSuNodi(codici: readonly string[]): void {
  richiesta = [...codici];
  storeLayout.getState().openScreen("wbs", "WBS");
}

/** The codes asked for, read without being taken: a screen mounted twice in a row reads them both times. */
export function nodiRichiesti(): readonly string[] | null {
  return richiesta;
}

/** Called once the WBS screen has shown the nodes: a later opening of the screen is a plain one. */
export function nodiRichiestiMostrati(codici: readonly string[]): void {
  if (richiesta === codici) richiesta = null;
}
