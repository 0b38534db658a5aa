import { useCallback, useLayoutEffect, useRef } from "react";
import { applicaMarcatore, inserisciBlocco, type Marcatore } from "./marcatori";

/**
 * Toolbar actions over a text area whose text the owner keeps: each action hands the new text to onChange and puts
 * the selection back once the owner has passed that text down again.
 */
export function usaEditorMarkdown(valore: string, onChange: (testo: string) => void) {
  const ref = useRef<HTMLTextAreaElement>(null);
  const daRipristinare = useRef<[number, number] | null>(null);

  // Before paint, so the caret does not flicker through the end of the text.
  useLayoutEffect(() => {
    const el = ref.current;
    const sel = daRipristinare.current;
    if (!el || !sel) return;
    daRipristinare.current = null;
    el.focus();
    el.setSelectionRange(sel[0], sel[1]);
  }, [valore]);

  const inserisci = useCallback(
    (marcatore: Marcatore) => {
      const el = ref.current;
      if (!el) return;
      const r = applicaMarcatore(valore, el.selectionStart, el.selectionEnd, marcatore);
      daRipristinare.current = [r.selInizio, r.selFine];
      onChange(r.testo);
    },
    [valore, onChange],
  );

  const inserisciBloccoTesto = useCallback(
    (blocco: string) => {
      const el = ref.current;
      if (!el) return;
      const r = inserisciBlocco(valore, el.selectionStart, el.selectionEnd, blocco);
      daRipristinare.current = [r.cursore, r.cursore];
      onChange(r.testo);
    },
    [valore, onChange],
  );

  return { ref, inserisci, inserisciBlocco: inserisciBloccoTesto };
}
