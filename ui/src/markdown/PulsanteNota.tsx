import { useState } from "react";
import { ConSuggerimento, unisciClassi } from "@/componenti";
import { EditorMarkdownEsteso } from "./EditorMarkdownEsteso";
import { appiattisciNota } from "./marcatori";

/** A note on one line; a click opens it in the large editor. */
export function PulsanteNota({
  valore,
  onChange,
  placeholder = "Add note…",
  etichetta,
  titolo,
  className,
  disabled,
}: {
  valore: string;
  onChange: (testo: string) => void;
  placeholder?: string;
  etichetta?: string;
  titolo?: string;
  className?: string;
  /** Shown but not opened, while what it belongs to cannot change. */
  disabled?: boolean;
}) {
  const [aperto, setAperto] = useState(false);
  const piatta = appiattisciNota(valore);
  const pulsante = (
    <button
      type="button"
      aria-label={etichetta}
      disabled={disabled}
      onClick={() => setAperto(true)}
      className={unisciClassi(
        "block w-full truncate rounded-sm px-1.5 py-0.5 text-left text-xs outline-none hover:bg-accent focus-visible:ring-2 focus-visible:ring-ring disabled:opacity-50",
        piatta === "" && "text-muted-foreground",
        className,
      )}
    >
      {piatta === "" ? placeholder : piatta}
    </button>
  );
  return (
    <>
      {piatta === "" ? pulsante : <ConSuggerimento testo={piatta}>{pulsante}</ConSuggerimento>}
      {aperto && (
        <EditorMarkdownEsteso
          valore={valore}
          onChange={onChange}
          placeholder={placeholder}
          titolo={titolo ?? etichetta ?? ""}
          onClose={() => setAperto(false)}
        />
      )}
    </>
  );
}
