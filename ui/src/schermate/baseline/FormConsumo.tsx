import { useState, type FormEvent, type ReactNode } from "react";
import { Plus } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { CampoEtichettato } from "@/componenti/Sezione";
import { CampoData } from "@/formati/CampoData";
import { leggiNumero } from "@/formati/numeroDigitato";
import { mostraErrore } from "@/ponte/comandi";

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
  const invia = async (e: FormEvent) => {
    e.preventDefault();
    // The amount's field refuses, before the form is sent, a text that reads as no number ("2,5" is 2.5).
    const letto = leggiNumero(importo);
    if ("errore" in letto) return mostraErrore("Consumption not recorded", `${etichettaImporto}: ${letto.errore}`);
    if (!(await registra(letto.valore ?? 0, data, nota === "" ? null : nota))) return;
    setImporto("");
    setData("");
    setNota("");
    await dopo?.();
  };
  return (
    <form onSubmit={(e) => void invia(e)} className={`mt-3 grid grid-cols-1 items-end gap-3 ${colonne}`}>
      {prima}
      <CampoTesto etichetta={etichettaImporto} numerico required type="number" min={0} step={passo} value={importo} onChange={setImporto} />
      <CampoEtichettato etichetta="Date">
        <CampoData required value={data} onChange={setData} />
      </CampoEtichettato>
      <CampoTesto etichetta="Note" type="text" value={nota} onChange={setNota} />
      <Button type="submit">
        <Plus />
        Record consumption
      </Button>
    </form>
  );
}
