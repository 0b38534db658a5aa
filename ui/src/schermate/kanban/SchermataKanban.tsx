import { useState, type FormEvent } from "react";
import { Tabs } from "radix-ui";
import { Pencil, Plus, Trash2 } from "lucide-react";
import type { PeriodoFlusso } from "@orvana/engine";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { CampoEtichettato, MessaggioSchermata } from "@/componenti/Sezione";
import { stileCampo } from "@/componenti/stili";
import { eseguiAzione, invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import { usaComando, usaPercorso } from "@/ponte/hooks";
import { DialogoKanban } from "./DialogoKanban";
import { PannelloFlusso } from "./PannelloFlusso";
import { PannelloLavagna } from "./PannelloLavagna";
import type { LavagnaKanban, TaskKanban } from "./tipi";

const stileScheda =
  "border-b-2 border-transparent px-4 py-2 text-sm font-medium text-muted-foreground outline-none hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring data-[state=active]:border-primary data-[state=active]:text-foreground";

/** Kanban boards: the bar of boards, and for the chosen one its board and its flow periods. */
export function SchermataKanban() {
  const percorso = usaPercorso();
  const [lavagne, ricaricaLavagne] = usaComando<LavagnaKanban[]>("kanban_lavagne", percorso);
  const [periodi, ricaricaPeriodi] = usaComando<PeriodoFlusso[]>("flusso_elenco", percorso);
  const [task, ricaricaTask] = usaComando<TaskKanban[]>("task_evm_elenco", percorso);
  const [scelta, setScelta] = useState<number | null>(null);
  const [nuovoNome, setNuovoNome] = useState("");
  const [inRinomina, setInRinomina] = useState<LavagnaKanban | null>(null);

  if (!percorso) return <MessaggioSchermata messaggio="Open or create a project for Kanban." />;
  if (lavagne === null || periodi === null || task === null) return <MessaggioSchermata messaggio="Loading…" />;

  const attuale = lavagne.find((l) => l.id === scelta) ?? lavagne[0] ?? null;

  const crea = async (e: FormEvent) => {
    e.preventDefault();
    let id: number | null = null;
    const ok = await eseguiAzione(
      "Board not created",
      async () => {
        id = await invocaComando<number>(percorso, "kanban_crea_lavagna", { nome: nuovoNome });
      },
      "Board created",
    );
    if (ok) {
      setNuovoNome("");
      setScelta(id);
      await ricaricaLavagne();
    }
  };
  const rimuovi = async (l: LavagnaKanban) => {
    const ok = await eseguiAzione("Board not removed", () => invocaComando(percorso, "kanban_elimina_lavagna", { id: l.id }), "Board removed");
    if (ok) {
      if (scelta === l.id) setScelta(null);
      await ricaricaLavagne();
    }
  };

  return (
    <div className="flex min-h-full flex-col bg-card" data-schermata="kanban">
      <div className="flex flex-wrap items-center gap-2 border-b border-border-strong bg-zona-contesto px-4 py-2" aria-label="Boards" role="toolbar">
        {lavagne.map((l) => (
          <div key={l.id} className="flex items-center rounded-md border bg-background">
            <button
              type="button"
              aria-pressed={attuale?.id === l.id}
              onClick={() => setScelta(l.id)}
              className={unisciClassi(
                "h-7 rounded-l-md px-2.5 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring",
                attuale?.id === l.id ? "bg-primary font-semibold text-primary-foreground" : "hover:bg-accent",
              )}
            >
              {l.nome}
            </button>
            <Button type="button" variant="ghost" size="icon" aria-label={`Edit board ${l.nome}`} onClick={() => setInRinomina(l)}>
              <Pencil />
            </Button>
            <Button type="button" variant="ghost" size="icon" aria-label={`Remove board ${l.nome}`} onClick={() => void rimuovi(l)}>
              <Trash2 />
            </Button>
          </div>
        ))}
        <form onSubmit={crea} className="ml-auto flex items-center gap-2">
          <input
            required
            aria-label="New board name"
            placeholder="New board name"
            value={nuovoNome}
            onChange={(e) => setNuovoNome(e.target.value)}
            className={unisciClassi(stileCampo, "w-52")}
          />
          <Button type="submit">
            <Plus /> New board
          </Button>
        </form>
      </div>

      {attuale === null ? (
        <MessaggioSchermata messaggio="No board yet: create one above." />
      ) : (
        <Tabs.Root defaultValue="lavagna" className="flex min-h-0 flex-1 flex-col">
          <Tabs.List aria-label="Board or flow" className="flex border-b border-border-strong bg-zona-contesto px-2">
            <Tabs.Trigger value="lavagna" className={stileScheda}>
              Board
            </Tabs.Trigger>
            <Tabs.Trigger value="flusso" className={stileScheda}>
              Flow
            </Tabs.Trigger>
          </Tabs.List>
          <Tabs.Content value="lavagna" forceMount className="data-[state=inactive]:hidden">
            <PannelloLavagna key={attuale.id} percorso={percorso} lavagna={attuale} task={task} ricaricaTask={ricaricaTask} />
          </Tabs.Content>
          <Tabs.Content value="flusso" forceMount className="data-[state=inactive]:hidden">
            <PannelloFlusso percorso={percorso} periodi={periodi} ricarica={ricaricaPeriodi} />
          </Tabs.Content>
        </Tabs.Root>
      )}

      {inRinomina && (
        <DialogoRinomina
          percorso={percorso}
          lavagna={inRinomina}
          onChiudi={() => setInRinomina(null)}
          onSalvata={() => {
            setInRinomina(null);
            void ricaricaLavagne();
          }}
        />
      )}
    </div>
  );
}

function DialogoRinomina({
  percorso,
  lavagna,
  onChiudi,
  onSalvata,
}: {
  percorso: string;
  lavagna: LavagnaKanban;
  onChiudi: () => void;
  onSalvata: () => void;
}) {
  const [nome, setNome] = useState(lavagna.nome);
  const salva = async (e: FormEvent) => {
    e.preventDefault();
    try {
      await invocaComando(percorso, "kanban_rinomina_lavagna", { id: lavagna.id, nome });
      notifica("Board updated");
      onSalvata();
    } catch (err) {
      mostraErrore("Board not updated", err);
    }
  };
  return (
    <DialogoKanban titolo="Edit board" aperto onChiudi={onChiudi}>
      <form onSubmit={salva} className="flex flex-col gap-3 p-4">
        <CampoEtichettato etichetta="Name">
          <input required autoFocus value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
        </CampoEtichettato>
        <div className="mt-1 flex justify-end gap-2">
          <Button type="button" variant="outline" onClick={onChiudi}>
            Cancel
          </Button>
          <Button type="submit">Save</Button>
        </div>
      </form>
    </DialogoKanban>
  );
}
