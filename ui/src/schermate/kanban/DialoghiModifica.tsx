import { useState, type FormEvent } from "react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato } from "@/componenti/Sezione";
import { stileCampo } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { CampoNumero } from "@/formati/CampoNumero";
import { testoDaNumero } from "@/formati/numeroDigitato";
import { invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { DialogoKanban } from "./DialogoKanban";
import { leggiCampoNumero } from "./logica";
import type { ColonnaKanban, SottotaskKanban } from "./tipi";

function Pulsanti({ onAnnulla, inCorso }: { onAnnulla: () => void; inCorso: boolean }) {
  return (
    <div className="mt-1 flex justify-end gap-2">
      <Button type="button" variant="outline" onClick={onAnnulla}>
        Cancel
      </Button>
      <Button type="submit" disabled={inCorso}>
        Save
      </Button>
    </div>
  );
}

/** Name, WIP limit and done flag of a column. A failure keeps the dialog open with the core's sentence. */
export function DialogoModificaColonna({
  percorso,
  colonna,
  onChiudi,
  onSalvata,
}: {
  percorso: string;
  colonna: ColonnaKanban;
  onChiudi: () => void;
  onSalvata: () => void;
}) {
  const [nome, setNome] = useState(colonna.nome);
  const [wip, setWip] = useState(colonna.wipLimit === null ? "" : String(colonna.wipLimit));
  const [fatta, setFatta] = useState(colonna.isDone);
  const [inCorso, setInCorso] = useState(false);

  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // A limit that is no whole number from 1 is refused here, saying why, and the stored limit is kept.
    if (!moduloAccettabile(e.currentTarget, "Column not updated")) return;
    const lettura = leggiCampoNumero(wip);
    if (lettura.tipo === "non-numero") return;
    setInCorso(true);
    try {
      await invocaComando(percorso, "kanban_rinomina_colonna", {
        id: colonna.id,
        nome,
        isDone: fatta,
        wipLimit: lettura.tipo === "vuoto" ? null : lettura.valore,
      });
      notifica("Column updated");
      onSalvata();
    } catch (err) {
      mostraErrore("Column not updated", err);
    } finally {
      setInCorso(false);
    }
  };

  return (
    <DialogoKanban titolo="Edit column" aperto onChiudi={onChiudi}>
      <form noValidate onSubmit={invia} className="flex flex-col gap-3 p-4">
        <CampoEtichettato etichetta="Name">
          <input required autoFocus value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="WIP limit (max sub-tasks, empty = none)">
          <CampoNumero min={1} step={1} value={wip} onChange={setWip} className={stileCampo} />
        </CampoEtichettato>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={fatta} onChange={(e) => setFatta(e.target.checked)} />
          Done column (its hours count as completed)
        </label>
        <Pulsanti onAnnulla={onChiudi} inCorso={inCorso} />
      </form>
    </DialogoKanban>
  );
}

/** Name and estimated hours of a card; blank hours are 0. */
export function DialogoModificaSottotask({
  percorso,
  carta,
  onChiudi,
  onSalvata,
}: {
  percorso: string;
  carta: SottotaskKanban;
  onChiudi: () => void;
  onSalvata: () => void;
}) {
  const [nome, setNome] = useState(carta.nome);
  // Written back as the users type it: "1.125" would read as ambiguous, "1,125" does not.
  const [ore, setOre] = useState(testoDaNumero(carta.puntiEffort));
  const [inCorso, setInCorso] = useState(false);

  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // Hours from 0 in half hours; a refused figure keeps the stored hours.
    if (!moduloAccettabile(e.currentTarget, "Sub-task not updated")) return;
    const lettura = leggiCampoNumero(ore);
    if (lettura.tipo === "non-numero") return;
    setInCorso(true);
    try {
      await invocaComando(percorso, "kanban_modifica_sottotask", {
        id: carta.id,
        nome,
        puntiEffort: lettura.tipo === "vuoto" ? 0 : lettura.valore,
      });
      notifica("Sub-task updated");
      onSalvata();
    } catch (err) {
      mostraErrore("Sub-task not updated", err);
    } finally {
      setInCorso(false);
    }
  };

  return (
    <DialogoKanban titolo="Edit sub-task" aperto onChiudi={onChiudi}>
      <form noValidate onSubmit={invia} className="flex flex-col gap-3 p-4">
        <p className="text-xs text-muted-foreground">
          {carta.taskUid} · {carta.taskNome}
        </p>
        <CampoEtichettato etichetta="Name">
          <input required autoFocus value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="Estimated development hours">
          <CampoNumero min={0} step={0.5} value={ore} onChange={setOre} className={stileCampo} />
        </CampoEtichettato>
        <Pulsanti onAnnulla={onChiudi} inCorso={inCorso} />
      </form>
    </DialogoKanban>
  );
}
