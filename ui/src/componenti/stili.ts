// Class lists that screens put on plain elements (often with a width added).

export const stileCampo =
  "h-8 w-full rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50";

export const stileIntestazioneTabella =
  "sticky top-0 bg-zona-schede px-3 py-2 text-left text-xs font-semibold uppercase tracking-wider text-muted-foreground";

export const stileCellaTabella = "border-b px-3 py-1.5 align-middle";

/**
 * A row's actions kept at the right edge of a table that scrolls sideways, in reach however far it is scrolled: the
 * cells need a ground of their own (the columns scrolled under them would show through) and a rule at their left.
 */
export const colonnaAzioniFissa = "sticky right-0 bg-card shadow-[inset_1px_0_0_hsl(var(--border))]";

/**
 * A form's button or check box level with the inputs of its row, under their captions. Such a row stands its fields
 * at the top (`items-start`), so that a field showing why its figure is refused grows downwards and leaves the other
 * inputs where they are.
 */
export const allineatoAiCampi = "mt-5";
