// The colours of columns and cards, in the order the pickers show them after the dashed "no color" dot. The classes
// are written out whole so that Tailwind finds them in the source.

export interface ColoreKanban {
  id: string;
  nome: string;
  /** Tint of a coloured column or card: a 4-pixel left border and the colour at 10 % behind. */
  classi: string;
  /** The picker's dot. */
  swatch: string;
}

export const COLORI_KANBAN: readonly ColoreKanban[] = [
  { id: "rosso", nome: "Red", classi: "border-l-4 border-l-red-500 bg-red-500/10", swatch: "bg-red-500" },
  { id: "arancione", nome: "Orange", classi: "border-l-4 border-l-orange-500 bg-orange-500/10", swatch: "bg-orange-500" },
  { id: "giallo", nome: "Yellow", classi: "border-l-4 border-l-yellow-500 bg-yellow-500/10", swatch: "bg-yellow-500" },
  { id: "verde", nome: "Green", classi: "border-l-4 border-l-emerald-500 bg-emerald-500/10", swatch: "bg-emerald-500" },
  { id: "teal", nome: "Teal", classi: "border-l-4 border-l-teal-500 bg-teal-500/10", swatch: "bg-teal-500" },
  { id: "blu", nome: "Blue", classi: "border-l-4 border-l-blue-500 bg-blue-500/10", swatch: "bg-blue-500" },
  { id: "viola", nome: "Purple", classi: "border-l-4 border-l-purple-500 bg-purple-500/10", swatch: "bg-purple-500" },
  { id: "grigio", nome: "Gray", classi: "border-l-4 border-l-slate-500 bg-slate-500/10", swatch: "bg-slate-500" },
];

const SENZA_COLORE = "border-l-4 border-l-transparent";

/** The tint of an item: no colour, or a key this screen does not know, gives a transparent border and no tint. */
export function classiColore(colore: string | null): string {
  return COLORI_KANBAN.find((c) => c.id === colore)?.classi ?? SENZA_COLORE;
}
