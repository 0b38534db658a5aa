import { useState, type FormEvent } from "react";
import { CampoNumero } from "@/formati/CampoNumero";
import { numeroDaTesto } from "@/formati/numeroDigitato";
import { Plus } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, Sezione } from "@/componenti/Sezione";
import { allineatoAiCampi, stileCampo } from "@/componenti/stili";
import { CampoData } from "@/formati";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { moduloAccettabile } from "@/componenti/validazione";

interface Modulo {
  nome: string;
  wbs: string;
  inizio: string;
  fine: string;
  durata: string;
  milestone: boolean;
}

const VUOTO: Modulo = { nome: "", wbs: "", inizio: "", fine: "", durata: "", milestone: false };

/** The `input` of crea_task from the form: empty fields are null, the dates already read as DataIso. */
export function inputNuovoTask(m: Modulo) {
  return {
    nome: m.nome,
    codiceWbs: m.wbs === "" ? null : m.wbs,
    inizio: m.inizio === "" ? null : m.inizio,
    fine: m.fine === "" ? null : m.fine,
    durataGiorni: numeroDaTesto(m.durata, null, "Duration (days)"),
    milestone: m.milestone,
  };
}

export function FormNuovoTask({ percorso, onCreato }: { percorso: string; onCreato: () => Promise<void> }) {
  const [m, setM] = useState<Modulo>(VUOTO);
  // The date fields keep their own text; a new key empties them with the form.
  const [generazione, setGenerazione] = useState(0);
  const campo = <K extends keyof Modulo>(k: K, v: Modulo[K]) => setM((prima) => ({ ...prima, [k]: v }));

  const crea = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    if (!moduloAccettabile(e.currentTarget, "Task not created")) return;
    const fatto = await eseguiAzione(
      "Task not created",
      () => invocaComando(percorso, "crea_task", { input: inputNuovoTask(m) }),
      "Task created",
    );
    if (!fatto) return;
    setM(VUOTO);
    setGenerazione((g) => g + 1);
    await onCreato();
  };

  return (
    <Sezione titolo="New task">
      <form noValidate onSubmit={crea} className="grid grid-cols-2 items-start gap-3 md:grid-cols-4 xl:grid-cols-[minmax(12rem,2fr)_7rem_9rem_9rem_8rem_auto_auto]">
        <CampoEtichettato etichetta="Name">
          <input required type="text" value={m.nome} onChange={(e) => campo("nome", e.target.value)} className={stileCampo} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="WBS">
          <input type="text" placeholder="e.g. 1.2" value={m.wbs} onChange={(e) => campo("wbs", e.target.value)} className={stileCampo} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="Start">
          <CampoData key={`i${generazione}`} value={m.inizio} onChange={(v) => campo("inizio", v)} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="Finish">
          <CampoData key={`f${generazione}`} value={m.fine} onChange={(v) => campo("fine", v)} />
        </CampoEtichettato>
        <CampoEtichettato etichetta="Duration (days)">
          <CampoNumero min={0} step={0.5} value={m.durata} onChange={(v) => campo("durata", v)} className={`${stileCampo} text-right tabular-num`} />
        </CampoEtichettato>
        <label className={`flex h-8 items-center gap-1.5 text-sm ${allineatoAiCampi}`}>
          <input type="checkbox" checked={m.milestone} onChange={(e) => campo("milestone", e.target.checked)} className="size-4" />
          Milestone
        </label>
        <Button type="submit" className={allineatoAiCampi}>
          <Plus />
          New task
        </Button>
      </form>
    </Sezione>
  );
}
