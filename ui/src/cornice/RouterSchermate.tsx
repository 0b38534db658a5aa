import { componenteSchermata } from "./schermate";

export const TESTO_SEGNAPOSTO =
  "This screen's content arrives in later phases of the development plan (sec. 9). The shell (menu, tabs, common table panel) is already working.";

/** Turns a screen id into its screen; an id without a screen shows the placeholder with the title. */
export function RouterSchermate({ screenId, titolo }: { screenId: string; titolo: string }) {
  const Schermata = componenteSchermata(screenId);
  if (Schermata) return <Schermata />;
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-muted-foreground">
      <div className="text-base font-semibold text-foreground">{titolo}</div>
      <p className="max-w-lg text-sm">{TESTO_SEGNAPOSTO}</p>
    </div>
  );
}
