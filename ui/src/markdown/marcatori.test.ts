import { describe, expect, test } from "vitest";
import { appiattisciNota, applicaMarcatore, apribileFuori, inserisciBlocco, MODELLO_TABELLA, type Marcatore } from "./marcatori";

/** The text with the selection marked by [ ] (a caret as [] ), so cases read like what the user sees. */
function conSelezione(testo: string, s: number, e: number): string {
  return `${testo.slice(0, s)}[${testo.slice(s, e)}]${testo.slice(e)}`;
}

describe("toolbar markers", () => {
  test.each<{ nome: string; testo: string; s: number; e: number; marcatore: Marcatore; atteso: string }>([
    { nome: "bold with nothing selected in an empty text selects the placeholder", testo: "", s: 0, e: 0, marcatore: "grassetto", atteso: "**[bold text]**" },
    { nome: "bold wraps the selected words and keeps them selected", testo: "x abc y", s: 2, e: 5, marcatore: "grassetto", atteso: "x **[abc]** y" },
    { nome: "bold at a caret mid-word inserts the placeholder there", testo: "ab", s: 1, e: 1, marcatore: "grassetto", atteso: "a**[bold text]**b" },
    { nome: "heading prefixes the caret's line only", testo: "one\ntwo", s: 5, e: 5, marcatore: "titolo", atteso: "one\n## t[]wo" },
    { nome: "heading at position 0 before a leading line feed goes on that empty first line", testo: "\nabc", s: 0, e: 0, marcatore: "titolo", atteso: "## []\nabc" },
    { nome: "heading at the start of the second line", testo: "\nabc", s: 1, e: 1, marcatore: "titolo", atteso: "\n## []abc" },
    { nome: "a second press adds a second prefix", testo: "## a", s: 4, e: 4, marcatore: "titolo", atteso: "## ## a[]" },
    { nome: "bullet list keeps the same characters selected", testo: "abc", s: 1, e: 3, marcatore: "elenco", atteso: "- a[bc]" },
    { nome: "numbered list over three lines prefixes only the first", testo: "a\nb\nc", s: 0, e: 5, marcatore: "elencoNumerato", atteso: "1. [a\nb\nc]" },
    { nome: "table after text on the same line starts on a new line", testo: "abc", s: 3, e: 3, marcatore: "tabella", atteso: `abc\n${MODELLO_TABELLA}[]` },
    { nome: "table at the start of a line goes in alone", testo: "abc\n", s: 4, e: 4, marcatore: "tabella", atteso: `abc\n${MODELLO_TABELLA}[]` },
    { nome: "table with a selection replaces nothing: the selection follows it", testo: "abc", s: 0, e: 3, marcatore: "tabella", atteso: `${MODELLO_TABELLA}[]abc` },
  ])("$nome", ({ testo, s, e, marcatore, atteso }) => {
    const r = applicaMarcatore(testo, s, e, marcatore);
    expect(conSelezione(r.testo, r.selInizio, r.selFine)).toBe(atteso);
  });

  test("the table template is exactly three lines, each ended by a line feed", () => {
    expect(MODELLO_TABELLA.split("\n")).toEqual(["| Header | Header |", "| --- | --- |", "| Cell | Cell |", ""]);
  });
});

describe("block insertion (page break)", () => {
  const B = "<!-- pagebreak -->";
  test.each([
    { nome: "an empty text becomes exactly the block", testo: "", s: 0, e: 0, atteso: `${B}[]` },
    { nome: "after text the block follows one blank line", testo: "abc", s: 3, e: 3, atteso: `abc\n\n${B}[]` },
    { nome: "after a line feed one more makes the blank line", testo: "abc\n", s: 4, e: 4, atteso: `abc\n\n${B}[]` },
    { nome: "on the blank line between two paragraphs", testo: "p1\n\np2", s: 3, e: 3, atteso: `p1\n\n${B}\n[]\np2` },
    { nome: "before text the block is followed by one blank line", testo: "abc", s: 0, e: 0, atteso: `${B}\n\n[]abc` },
    { nome: "a selection is replaced by the block", testo: "a XX b", s: 2, e: 4, atteso: `a \n\n${B}\n\n[] b` },
    { nome: "blank lines already around the caret are used, none added", testo: "a\n\n\n\nb", s: 3, e: 3, atteso: `a\n\n${B}[]\n\nb` },
  ])("$nome", ({ testo, s, e, atteso }) => {
    const r = inserisciBlocco(testo, s, e, B);
    expect(conSelezione(r.testo, r.cursore, r.cursore)).toBe(atteso);
  });
});

describe("a note on one line", () => {
  test.each([
    { nome: "line feeds and runs of blanks become one space", nota: "First line\n\n  second\tline  ", attesa: "First line second line" },
    { nome: "a blank note is empty", nota: " \n\t ", attesa: "" },
  ])("$nome", ({ nota, attesa }) => {
    expect(appiattisciNota(nota)).toBe(attesa);
  });
});

describe("links that may open outside", () => {
  test.each([
    { indirizzo: "https://example.org", atteso: true },
    { indirizzo: "HTTP://example.org", atteso: true },
    { indirizzo: "mailto:a@b.it", atteso: true },
    { indirizzo: "tel:+39021234", atteso: true },
    { indirizzo: "javascript:alert(1)", atteso: false },
    { indirizzo: "file:///etc/passwd", atteso: false },
    { indirizzo: "irc://irc.example.org", atteso: false },
    { indirizzo: "#chapter", atteso: false },
  ])("$indirizzo", ({ indirizzo, atteso }) => {
    expect(apribileFuori(indirizzo)).toBe(atteso);
  });
});
