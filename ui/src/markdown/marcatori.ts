// The text edits behind the markdown toolbar. Pure functions over the text and the text area's selection, so the
// editors only read the selection, apply one of these and restore the selection they answer.

export type Marcatore = "grassetto" | "titolo" | "elenco" | "elencoNumerato" | "tabella";

/** The toolbar's buttons, in their order; the icon names are lucide's. */
export const MARCATORI: readonly { marcatore: Marcatore; etichetta: string; icona: string }[] = [
  { marcatore: "grassetto", etichetta: "Bold", icona: "bold" },
  { marcatore: "titolo", etichetta: "Heading", icona: "heading-2" },
  { marcatore: "elenco", etichetta: "Bullet list", icona: "list" },
  { marcatore: "elencoNumerato", etichetta: "Numbered list", icona: "list-ordered" },
  { marcatore: "tabella", etichetta: "Table", icona: "table" },
];

export const SEGNAPOSTO_GRASSETTO = "bold text";
export const MODELLO_TABELLA = "| Header | Header |\n| --- | --- |\n| Cell | Cell |\n";

const PREFISSI: Record<"titolo" | "elenco" | "elencoNumerato", string> = {
  titolo: "## ",
  elenco: "- ",
  elencoNumerato: "1. ",
};

export interface EsitoModifica {
  testo: string;
  selInizio: number;
  selFine: number;
}

/** Start of the line that holds position p: just after the last line feed before p. */
function inizioRiga(testo: string, p: number): number {
  // lastIndexOf would look at index 0 even for p = 0 and find a leading line feed that lies at p, not before it.
  return p === 0 ? 0 : testo.lastIndexOf("\n", p - 1) + 1;
}

/** The edit of one toolbar button over the text and its selection [s, e). */
export function applicaMarcatore(testo: string, s: number, e: number, marcatore: Marcatore): EsitoModifica {
  switch (marcatore) {
    case "grassetto": {
      const parole = testo.slice(s, e) || SEGNAPOSTO_GRASSETTO;
      return {
        testo: `${testo.slice(0, s)}**${parole}**${testo.slice(e)}`,
        selInizio: s + 2,
        selFine: s + 2 + parole.length,
      };
    }
    case "tabella": {
      const aCapo = s > 0 && testo[s - 1] !== "\n" ? "\n" : "";
      const blocco = aCapo + MODELLO_TABELLA;
      const fine = s + blocco.length;
      return { testo: testo.slice(0, s) + blocco + testo.slice(s), selInizio: fine, selFine: fine };
    }
    default: {
      // Only the line of the selection's start gets the prefix, and an existing one is not recognised.
      const prefisso = PREFISSI[marcatore];
      const i = inizioRiga(testo, s);
      return {
        testo: testo.slice(0, i) + prefisso + testo.slice(i),
        selInizio: s + prefisso.length,
        selFine: e + prefisso.length,
      };
    }
  }
}

/**
 * Replaces the selection with a block that stands as a paragraph of its own: exactly one blank line between it and
 * the text around it, none at the ends of the text. The caret goes where the text after the block begins.
 */
export function inserisciBlocco(testo: string, s: number, e: number, blocco: string): { testo: string; cursore: number } {
  const prima = testo.slice(0, s);
  const dopo = testo.slice(e);
  const sepPrima = prima === "" || prima.endsWith("\n\n") ? "" : prima.endsWith("\n") ? "\n" : "\n\n";
  const sepDopo = dopo === "" || dopo.startsWith("\n\n") ? "" : dopo.startsWith("\n") ? "\n" : "\n\n";
  const finoAlDopo = prima + sepPrima + blocco + sepDopo;
  return { testo: finoAlDopo + dopo, cursore: finoAlDopo.length };
}

/** A note on one line: every run of white space, line feeds included, becomes one space. */
export function appiattisciNota(nota: string): string {
  return nota.replace(/\s+/g, " ").trim();
}

/** The schemes a link in rendered markdown may open outside the application. */
export function apribileFuori(indirizzo: string): boolean {
  return /^(https?:|mailto:|tel:)/i.test(indirizzo.trim());
}
