import { useEffect, useRef, type InputHTMLAttributes } from "react";
import { unisciClassi } from "@/componenti/classi";
import { leggiNumero } from "./numeroDigitato";

export type CampoNumeroProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange" | "min" | "max" | "step"> & {
  /** The text as typed: the owner keeps it and reads it with `leggiNumero` when it sends. */
  value: string;
  onChange: (testo: string) => void;
  /** Bounds a form checks before it sends, as a number input's min and max did. */
  min?: number;
  max?: number;
};

/** Why the text cannot be sent: not a number, or out of the field's bounds; empty when it can. */
export function motivoCampoNumero(testo: string, min?: number, max?: number): string {
  const letto = leggiNumero(testo);
  if ("errore" in letto) return letto.errore;
  if (letto.valore !== null && min !== undefined && letto.valore < min) return `at least ${min}`;
  if (letto.valore !== null && max !== undefined && letto.valore > max) return `at most ${max}`;
  return "";
}

/**
 * A number field that keeps what was typed. A number input would drop "1.250,50" to an empty value without a word;
 * this one keeps the text, marks it when it does not read as a number and carries the reason as the field's
 * validity, so a form checked with `moduloAccettabile` refuses it in the same sentence.
 */
export function CampoNumero({ value, onChange, className, min, max, ...resto }: CampoNumeroProps) {
  const input = useRef<HTMLInputElement>(null);
  const errore = motivoCampoNumero(value, min, max);
  useEffect(() => {
    input.current?.setCustomValidity(errore);
  }, [errore]);
  return (
    <input
      ref={input}
      type="text"
      inputMode="decimal"
      autoComplete="off"
      {...resto}
      value={value}
      onChange={(e) => onChange(e.target.value)}
      aria-invalid={errore !== "" || undefined}
      title={errore || resto.title}
      className={unisciClassi(className, errore !== "" && "border-destructive focus-visible:ring-destructive")}
    />
  );
}
