// The user manual: one markdown text assembled from its chapters, which live in capitoli/ one file each (a
// chapter is easier to keep right on its own than inside a 100,000-character string). The table of contents is
// built from the chapter headings so that it cannot point at a heading that is not there.

import { GLOSSARIO_EVM } from "./glossario";

const CAPITOLI_MD = import.meta.glob<string>("./capitoli/*.md", { query: "?raw", import: "default", eager: true });

// The time-based indicators of earned schedule are not glossary entries (no tooltip, no report line), but the
// manual's table lists them beside the others.
const VOCI_TEMPO = [
  ["ES", "Earned Schedule", "The time at which the plan foresaw the value earned so far, in days from the start.", "the date at which PV reaches the current EV"],
  ["AT", "Actual Time", "The time elapsed from the project's start to the status date, in days.", "status date − start date"],
  ["SPI(t)", "Schedule Performance Index (time)", "Schedule efficiency measured in time; it stays meaningful up to the end of the project.", "ES ÷ AT"],
  ["SV(t)", "Schedule Variance (time)", "The delay (negative) or advance (positive) in days.", "ES − AT"],
] as const;

/** Chapter 34's table, made from the glossary itself so that the manual and the tooltips say the same. */
function tabellaGlossario(): string {
  const riga = (celle: readonly string[]) => `| ${celle.join(" | ")} |`;
  return [
    riga(["Acronym", "Name", "What it measures", "Formula", "Book"]),
    riga(["---", "---", "---", "---", "---"]),
    ...Object.entries(GLOSSARIO_EVM).map(([sigla, v]) => riga([sigla, v.nome, v.significato, v.formula, v.riferimento])),
    ...VOCI_TEMPO.map(([sigla, nome, significato, formula]) => riga([sigla, nome, significato, formula, "Forecast screen"])),
  ].join("\n");
}

/** The anchor of a heading: lower case, punctuation dropped, each space a hyphen ("4. The interface: menu…" → "4-the-interface-menu…"). */
export function ancoraTitolo(titolo: string): string {
  return titolo
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s-]/gu, "")
    .replace(/\s/g, "-");
}

/** The chapters in order, each with its heading (without "## ") and its text. */
export const CAPITOLI: readonly { titolo: string; testo: string }[] = Object.keys(CAPITOLI_MD)
  .sort()
  .map((file) => {
    const testo = CAPITOLI_MD[file].trim().replace("{{tabella-glossario}}", tabellaGlossario);
    const titolo = testo.split("\n", 1)[0].replace(/^## /, "");
    return { titolo, testo };
  });

const INTRODUZIONE = [
  "# User Manual — Orvana",
  "",
  "This manual describes every screen of Orvana as it looks, quoting the exact texts you see on screen between « and ». " +
    "You can read it inside the application at any time through **Help → «Guide»**, in a tab of its own or detached into a window beside your work. " +
    "An example project accompanies it: chapter 21 builds it with you, step by step, and touches every part of the application.",
  "",
  "Chapters 2 to 4 are worth reading first; the others can be read when you need the screen they describe.",
].join("\n");

// The list numbers the entries, so the link text leaves the chapter's own number out.
const INDICE = [
  "## Table of contents",
  "",
  ...CAPITOLI.map((c, i) => `${i + 1}. [${c.titolo.replace(/^\d+\. /, "")}](#${ancoraTitolo(c.titolo)})`),
].join("\n");

/** The whole manual, lines ended by CR LF. */
export const MANUALE: string = [INTRODUZIONE, INDICE, "---", ...CAPITOLI.map((c) => c.testo)]
  .join("\n\n")
  .concat("\n")
  .replace(/\r?\n/g, "\r\n");
