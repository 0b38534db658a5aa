import { useEffect, useRef, useState } from "react";
import { unisciClassi } from "@/componenti/classi";
import { FORMATI_DATA_ACCETTATI, interpretaData } from "./date";
import { SceltaData } from "./SceltaData";

export const MESSAGGIO_DATA_NON_VALIDA = `Unrecognised date. Accepted: ${FORMATI_DATA_ACCETTATI}`;

/** The value a typed text stands for: its DataIso, or the empty text while it reads as no date. */
export function valoreDaTesto(testo: string): string {
  return interpretaData(testo) ?? "";
}

export function testoValido(testo: string): boolean {
  return testo.trim() === "" || interpretaData(testo) !== undefined;
}

export interface CampoDataProps {
  value: string;
  onChange: (valore: string) => void;
  required?: boolean;
  className?: string;
  id?: string;
  "aria-label"?: string;
  placeholder?: string;
  disabled?: boolean;
}

/**
 * A date typed in any usual spelling. The owner hears a DataIso or the empty text as the text is typed; leaving the
 * field rewrites a readable text in its canonical form. While the user types, a new value from the owner never
 * overwrites the text.
 */
export function CampoData({
  value,
  onChange,
  required,
  className,
  id,
  "aria-label": ariaLabel,
  placeholder = "YYYY-MM-DD",
  disabled,
}: CampoDataProps) {
  const [testo, setTesto] = useState(value);
  const [aFuoco, setAFuoco] = useState(false);
  const [ultimoValore, setUltimoValore] = useState(value);
  const input = useRef<HTMLInputElement>(null);

  if (value !== ultimoValore) {
    setUltimoValore(value);
    if (!aFuoco && valoreDaTesto(testo) !== value) setTesto(value);
  }

  const valido = testoValido(testo);
  useEffect(() => {
    input.current?.setCustomValidity(valido ? "" : MESSAGGIO_DATA_NON_VALIDA);
  }, [valido]);

  const cambia = (nuovo: string) => {
    setTesto(nuovo);
    const r = valoreDaTesto(nuovo);
    if (r !== value) onChange(r);
  };

  return (
    <div
      className={unisciClassi(
        "flex h-8 w-full items-center rounded-md border border-input bg-background pr-1 text-sm focus-within:ring-2 focus-within:ring-ring",
        !valido && "border-destructive focus-within:ring-destructive",
        disabled && "opacity-50",
        className,
      )}
    >
      <input
        ref={input}
        id={id}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        aria-label={ariaLabel}
        aria-invalid={!valido}
        title={valido ? `Any of: ${FORMATI_DATA_ACCETTATI}` : MESSAGGIO_DATA_NON_VALIDA}
        placeholder={placeholder}
        required={required}
        disabled={disabled}
        value={testo}
        onChange={(e) => cambia(e.target.value)}
        onFocus={() => setAFuoco(true)}
        onBlur={() => {
          setAFuoco(false);
          const iso = interpretaData(testo);
          if (iso !== undefined) setTesto(iso);
        }}
        className="h-full min-w-0 flex-1 bg-transparent px-2 tabular-num outline-none"
      />
      {!disabled && (
        <SceltaData
          valore={interpretaData(testo) ?? null}
          onScegli={(d) => {
            setTesto(d);
            onChange(d);
          }}
        />
      )}
    </div>
  );
}
