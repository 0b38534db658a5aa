import type { InputHTMLAttributes } from "react";
import { CampoEtichettato } from "./Sezione";
import { stileCampo } from "./stili";

export type CampoTestoProps = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "className"> & {
  etichetta: string;
  /** Figures: right-aligned, with digits of one width. */
  numerico?: boolean;
  value: string;
  onChange: (valore: string) => void;
};

/** A captioned input of a form in the fields' style, which hands its owner the text as typed. */
export function CampoTesto({ etichetta, numerico = false, value, onChange, ...attributi }: CampoTestoProps) {
  const classe = numerico ? `${stileCampo} text-right tabular-num` : stileCampo;
  return (
    <CampoEtichettato etichetta={etichetta}>
      <input {...attributi} value={value} onChange={(e) => onChange(e.target.value)} className={classe} />
    </CampoEtichettato>
  );
}
