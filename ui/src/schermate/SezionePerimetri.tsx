import { useState, type FormEvent } from "react";
import { Plus } from "lucide-react";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { Button } from "@/componenti/Button";
import { CampoTesto } from "@/componenti/CampoTesto";
import { CampoEtichettato, Sezione } from "@/componenti/Sezione";
import { stileCampo, stileCellaTabella, stileIntestazioneTabella } from "@/componenti/stili";
import { unisciClassi } from "@/componenti/classi";
import type { VoceUtente } from "./SezioneUtenti";

export interface RigaPerimetroElenco {
  id: number;
  nome: string;
  codiceWbs: string | null;
  task: number;
  proprietario: string | null;
}

/** The scopes of the project and the form that creates one. No role is needed for either. */
export function SezionePerimetri({
  percorso,
  perimetri,
  utenti,
  ricarica,
}: {
  percorso: string;
  perimetri: RigaPerimetroElenco[] | null;
  utenti: VoceUtente[] | null;
  ricarica: () => Promise<void>;
}) {
  const [nome, setNome] = useState("");
  const [codice, setCodice] = useState("");
  const [proprietario, setProprietario] = useState("");

  const crea = async (e: FormEvent) => {
    e.preventDefault();
    const fatto = await eseguiAzione(
      "Scope not created",
      () =>
        invocaComando(percorso, "crea_perimetro", {
          nome,
          codiceWbs: codice,
          proprietarioUid: proprietario === "" ? null : proprietario,
        }),
      "Scope created",
    );
    if (!fatto) return;
    setNome("");
    setCodice("");
    await ricarica();
  };

  return (
    <Sezione titolo="Scopes">
      {!perimetri || perimetri.length === 0 ? (
        <p className="text-sm text-muted-foreground">No scope defined.</p>
      ) : (
        <div className="overflow-auto rounded-md border">
          <table className="w-full border-collapse text-sm">
            <thead>
              <tr>
                <th className={stileIntestazioneTabella}>Name</th>
                <th className={stileIntestazioneTabella}>WBS</th>
                <th className={unisciClassi(stileIntestazioneTabella, "text-right")}>Task</th>
                <th className={stileIntestazioneTabella}>Owner</th>
              </tr>
            </thead>
            <tbody>
              {perimetri.map((p) => (
                <tr key={p.id} className="hover:bg-accent/50">
                  <td className={unisciClassi(stileCellaTabella, "font-medium")}>{p.nome}</td>
                  <td className={unisciClassi(stileCellaTabella, "tabular-num")}>{p.codiceWbs ?? "—"}</td>
                  <td className={unisciClassi(stileCellaTabella, "text-right tabular-num")}>{p.task}</td>
                  <td className={stileCellaTabella}>{p.proprietario ?? "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <form onSubmit={crea} className="mt-4 grid grid-cols-1 items-end gap-3 lg:grid-cols-5">
        <CampoTesto etichetta="Name" required type="text" value={nome} onChange={setNome} />
        <CampoTesto
          etichetta="WBS code (subtree)"
          required
          type="text"
          placeholder="e.g. 1"
          value={codice}
          onChange={setCodice}
        />
        <CampoEtichettato etichetta="Owner">
          <select value={proprietario} onChange={(e) => setProprietario(e.target.value)} className={stileCampo}>
            <option value="">— none —</option>
            {(utenti ?? []).map((u) => (
              <option key={u.id} value={u.uid}>
                {u.nome}
              </option>
            ))}
          </select>
        </CampoEtichettato>
        <Button type="submit">
          <Plus />
          Create scope
        </Button>
      </form>
    </Sezione>
  );
}
