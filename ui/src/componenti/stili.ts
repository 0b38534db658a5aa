// Class lists that screens put on plain elements (often with a width added).

export const stileCampo =
  "h-8 w-full rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50";

export const stileIntestazioneTabella =
  "sticky top-0 bg-zona-schede px-3 py-2 text-left text-xs font-semibold uppercase tracking-wider text-muted-foreground";

export const stileCellaTabella = "border-b px-3 py-1.5 align-middle";
