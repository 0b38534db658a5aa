// The editor's saving: the last-saved text, the automatic save 1200 ms after the last change, the save on closing
// and on Ctrl+S, and the guard that a deletion puts on all of them. Saves never overlap with changes: what is sent
// is the data at the moment of sending, and the status compares it with what is there afterwards.
import { useCallback, useEffect, useRef, useState } from "react";
import type { DatiDocumento } from "@/documenti/tipi";

export type StatoSalvataggio = "salvato" | "modificato" | "salvataggio" | "errore";

export const ETICHETTE_SALVATAGGIO: Record<StatoSalvataggio, string> = {
  salvato: "Saved",
  modificato: "Unsaved changes",
  salvataggio: "Saving…",
  errore: "Not saved",
};

export const RITARDO_SALVATAGGIO_MS = 1200;

export function usaSalvataggio(
  iniziale: DatiDocumento,
  salva: (dati: DatiDocumento) => Promise<boolean>,
): {
  dati: DatiDocumento;
  setDati: (f: (d: DatiDocumento) => DatiDocumento) => void;
  stato: StatoSalvataggio;
  salvaOra: () => Promise<boolean>;
  elimina: (azione: () => Promise<boolean>) => Promise<boolean>;
} {
  const [dati, setDatiStato] = useState(iniziale);
  const [stato, setStato] = useState<StatoSalvataggio>("salvato");
  const datiRef = useRef(iniziale);
  const ultimoSalvato = useRef(JSON.stringify(iniziale));
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const eliminando = useRef(false);
  const salvaRef = useRef(salva);
  salvaRef.current = salva;

  const annullaTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const salvaOra = useCallback(async (): Promise<boolean> => {
    annullaTimer();
    if (eliminando.current) return false;
    const inviato = datiRef.current;
    const testo = JSON.stringify(inviato);
    if (testo === ultimoSalvato.current) return true;
    setStato("salvataggio");
    const ok = await salvaRef.current(inviato);
    if (ok) {
      ultimoSalvato.current = testo;
      setStato(JSON.stringify(datiRef.current) === testo ? "salvato" : "modificato");
    } else {
      setStato("errore");
    }
    return ok;
  }, []);

  const programma = useCallback(() => {
    annullaTimer();
    timer.current = setTimeout(() => void salvaOra(), RITARDO_SALVATAGGIO_MS);
  }, [salvaOra]);

  const setDati = useCallback(
    (f: (d: DatiDocumento) => DatiDocumento) => {
      const nuovo = f(datiRef.current);
      datiRef.current = nuovo;
      setDatiStato(nuovo);
      if (eliminando.current) return;
      if (JSON.stringify(nuovo) !== ultimoSalvato.current) {
        setStato("modificato");
        programma();
      }
    },
    [programma],
  );

  /**
   * A deletion cancels the pending save and holds every save back while it runs. Only when it succeeded does the
   * current data count as saved (so closing the editor sends nothing); when it fails, the edits stay unsaved and
   * are saved again later, nothing typed is lost.
   */
  const elimina = useCallback(
    async (azione: () => Promise<boolean>): Promise<boolean> => {
      annullaTimer();
      eliminando.current = true;
      let ok = false;
      try {
        ok = await azione();
      } finally {
        if (ok) {
          ultimoSalvato.current = JSON.stringify(datiRef.current);
        } else {
          eliminando.current = false;
          if (JSON.stringify(datiRef.current) !== ultimoSalvato.current) programma();
        }
      }
      return ok;
    },
    [programma],
  );

  // Closing the editor saves what is unsaved.
  useEffect(
    () => () => {
      annullaTimer();
      void salvaOra();
    },
    [salvaOra],
  );

  return { dati, setDati, stato, salvaOra, elimina };
}
