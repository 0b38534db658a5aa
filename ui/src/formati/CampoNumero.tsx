import { useEffect, useId, useRef, useState, type InputHTMLAttributes } from "react";
import { unisciClassi } from "@/componenti/classi";
import { motivoNumero } from "./vincoliNumero";

export type CampoNumeroProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "value" | "onChange" | "min" | "max" | "step"> & {
  /** The text as typed: the owner keeps it and reads it with `leggiNumero` when it sends. */
  value: string;
  onChange: (testo: string) => void;
  /** The limits a form checks before it sends, as a number input's min, max and step did. */
  min?: number;
  max?: number;
  /** Counted from `min` (from 0 without one); without a step any figure passes. */
  step?: number;
  /** Classes of the reason shown under the field, for a layout that places it (a grid cell, a row). */
  classeMotivo?: string;
};

/** Why the text cannot be sent: empty where a figure is required, not a number, or out of the field's limits. */
export function motivoCampoNumero(testo: string, min?: number, max?: number, step?: number, obbligatorio?: boolean): string {
  return motivoNumero(testo, { min, max, step, obbligatorio });
}

/**
 * A number field that keeps what was typed. A number input would drop "1.250,50" to an empty value without a word;
 * this one keeps the text and carries what is wrong with it as the field's validity, so a form checked with
 * `moduloAccettabile` refuses it in the same sentence. The reason is shown under the field, and the field marked,
 * once the user has typed it or a form's check has refused it: a figure the program put there is never marked
 * before anyone touches it, and a field the program empties (after a form is sent) drops its mark.
 */
export function CampoNumero({ value, onChange, className, min, max, step, classeMotivo, ...resto }: CampoNumeroProps) {
  const input = useRef<HTMLInputElement>(null);
  const idMotivo = useId();
  const motivo = motivoCampoNumero(value, min, max, step, resto.required);
  // The text the user typed, or that a form's check found refused; the mark holds while the field shows it.
  const [segnalato, setSegnalato] = useState<string | null>(null);
  useEffect(() => {
    input.current?.setCustomValidity(motivo);
  }, [motivo]);
  const mostra = motivo !== "" && !resto.disabled && segnalato === value;
  const descrizione = [resto["aria-describedby"], mostra ? idMotivo : undefined].filter(Boolean).join(" ");
  return (
    <>
      <input
        ref={input}
        type="text"
        inputMode="decimal"
        autoComplete="off"
        {...resto}
        value={value}
        onChange={(e) => {
          setSegnalato(e.target.value);
          onChange(e.target.value);
        }}
        onInvalid={(e) => {
          setSegnalato(value);
          resto.onInvalid?.(e);
        }}
        aria-invalid={mostra || undefined}
        aria-describedby={descrizione || undefined}
        title={mostra ? motivo : resto.title}
        className={unisciClassi(className, mostra && "border-destructive focus-visible:ring-destructive")}
      />
      {/* Hidden from the accessible name, which a label around the field would otherwise take it into: the field
          is named by its caption and described by its reason. */}
      {mostra && (
        <span id={idMotivo} aria-hidden data-motivo-campo className={unisciClassi("block text-xs font-normal text-destructive", classeMotivo)}>
          {motivo}
        </span>
      )}
    </>
  );
}
