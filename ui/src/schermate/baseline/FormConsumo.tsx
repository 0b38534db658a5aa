import { useState, type FormEvent, type ReactNode } from "react";
import { Plus } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { CampoEtichettato } from "@/componenti/Sezione";
import { allineatoAiCampi } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { CampoData } from "@/formati/CampoData";
import { numeroDaTesto } from "@/formati/numeroDigitato";

/**
 * Amount (or days), date and note of one new use of a reserve. `registra` sends it and says whether it went; only
 * then are the fields emptied and `dopo` run. `prima` stands before the amount (the choice of the reserve, where one
 * form serves them all) and `colonne` is the form's grid at medium width and up.
 */
export function FormConsumo({
  etichettaImporto,
  passo,
  registra,
  dopo,
  prima,
  colonne,
}: {
  etichettaImporto: string;
  passo: number;
  registra: (importo: number, data: string, nota: string | null) => Promise<boolean>;
  dopo?: () => Promise<void>;
  prima?: ReactNode;
  colonne: string;
}) {
  const [importo, setImporto] = useState("");
  const [data, setData] = useState("");
  const [nota, setNota] = useState("");
  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // The amount (from 0, in its step) and the date are required; a text that reads as no number ("2,5" is 2.5) is
    // refused with them, before anything is sent.
    if (!moduloAccettabile(e.currentTarget, "Consumption not recorded")) return;
    if (!(await registra(numeroDaTesto(importo, 0), data, nota === "" ? null : nota))) return;
    setImporto("");
    setData("");
    setNota("");
    await dopo?.();
  };
  return (
    <form noValidate onSubmit={(e) => void invia(e)} className={`mt-3 grid grid-cols-1 items-start gap-3 ${colonne}`}>
      {prima}
      <CampoTesto etichetta={etichettaImporto} numerico required type="number" min={0} step={passo} value={importo} onChange={setImporto} />
      <CampoEtichettato etichetta="Date">
        <CampoData required value={data} onChange={setData} />
      </CampoEtichettato>
      <CampoTesto etichetta="Note" type="text" value={nota} onChange={setNota} />
      <Button type="submit" className={allineatoAiCampi}>
        <Plus />
        Record consumption
      </Button>
    </form>
  );
}
