import { useEffect } from "react";
import { useShallow } from "zustand/react/shallow";
import { applicaAspetto, storeAspetto } from "@/stato/aspetto";
import { ConfineErrori } from "./ConfineErrori";
import { FinestraStaccata } from "./FinestraStaccata";
import { MenuContestuale } from "./MenuContestuale";
import { Shell } from "./Shell";
import { avviaSegnaliFinestre } from "./segnaliFinestre";

export interface Finestra {
  screenId: string;
  titolo: string;
  /** The project the main window had open when the tab was detached; null when none was. */
  percorso: string | null;
}

/** A window is detached when its query names a screen; the title defaults to the screen id. */
export function leggiFinestra(query: string): Finestra | null {
  const parametri = new URLSearchParams(query);
  const screenId = parametri.get("screen");
  if (!screenId) return null;
  return { screenId, titolo: parametri.get("titolo") ?? screenId, percorso: parametri.get("progetto") || null };
}

const FINESTRA = leggiFinestra(typeof window !== "undefined" ? window.location.search : "");

export default function App() {
  const { theme, fontScale } = storeAspetto(useShallow((s) => ({ theme: s.theme, fontScale: s.fontScale })));
  useEffect(() => applicaAspetto(theme, fontScale), [theme, fontScale]);
  useEffect(() => {
    if (FINESTRA) document.title = FINESTRA.titolo;
  }, []);
  // Main window and detached windows alike: an edit made in one shows in the others.
  useEffect(() => avviaSegnaliFinestre(), []);

  return (
    <>
      {FINESTRA ? (
        <FinestraStaccata screenId={FINESTRA.screenId} titolo={FINESTRA.titolo} percorsoIniziale={FINESTRA.percorso} />
      ) : (
        <ConfineErrori>
          <Shell />
        </ConfineErrori>
      )}
      <MenuContestuale />
    </>
  );
}
