import type { InputHTMLAttributes } from "react";
import { CampoNumero } from "@/formati/CampoNumero";
import { CampoEtichettato } from "./Sezione";
import { stileCampo } from "./stili";

export type CampoTestoProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "className"> & {
  etichetta: string;
  /** Figures: right-aligned, with digits of one width. */
  numerico?: boolean;
  value: string;
  onChange: (valore: string) => void;
};

/**
 * A captioned input of a form in the fields' style, which hands its owner the text as typed. A field of type "number"
 * is a `CampoNumero`: it keeps "1.250,50" as typed (the owner reads it with `numeroDaTesto`) where a number input
 * would hand over an empty value; its min, max and step still bound what the form sends. Without a step any figure
 * passes: a field that takes whole numbers says step 1.
 */
export function CampoTesto({ etichetta, numerico = false, value, onChange, ...attributi }: CampoTestoProps) {
  const classe = numerico ? `${stileCampo} text-right tabular-num` : stileCampo;
  if (attributi.type === "number") {
    const { type: _t, min, max, step, ...resto } = attributi;
    const limite = (v: number | string | undefined) => (v === undefined || v === "" ? undefined : Number(v));
    return (
      <CampoEtichettato etichetta={etichetta}>
        <CampoNumero {...resto} min={limite(min)} max={limite(max)} step={limite(step)} value={value} onChange={onChange} className={classe} />
      </CampoEtichettato>
    );
  }
  return (
    <CampoEtichettato etichetta={etichetta}>
      <input {...attributi} value={value} onChange={(e) => onChange(e.target.value)} className={classe} />
    </CampoEtichettato>
  );
}
