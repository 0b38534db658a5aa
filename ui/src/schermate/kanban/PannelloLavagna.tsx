import { useCallback, useMemo, useState, type FormEvent } from "react";
import { ChevronDown, ChevronRight, Plus, Trash2 } from "lucide-react";
import { Button } from "@/componenti/Button";
import { CampoEtichettato, MessaggioSchermata, Sezione } from "@/componenti/Sezione";
import { stileCampo, stileCellaTabella, stileIntestazioneTabella } from "@/componenti/stili";
import { formatoNumero2 } from "@/formati";
import { eseguiAzione, invocaComando } from "@/ponte/comandi";
import { usaComandoConArgomenti } from "@/ponte/hooks";
import type { AzioniCarta } from "./CardSottotask";
import type { AzioniColonna } from "./ColonnaLavagna";
import { DialogoModificaColonna, DialogoModificaSottotask } from "./DialoghiModifica";
import { DialogoNoteSottotask } from "./DialogoNoteSottotask";
import { ordineConScambio, percentoCompletato, taskDellaLavagna, type Spostamento } from "./logica";
import type { ColonnaKanban, LavagnaKanban, RiepilogoEffortTask, SottotaskKanban, TaskKanban } from "./tipi";
import { VistaLavagna } from "./VistaLavagna";

/** The Board tab: the tasks on the board, its columns and cards, a new column, and the effort summary. */
export function PannelloLavagna({
  percorso,
  lavagna,
  task,
  ricaricaTask,
}: {
  percorso: string;
  lavagna: LavagnaKanban;
  task: TaskKanban[];
  ricaricaTask: () => Promise<void>;
}) {
  const argomenti = useMemo(() => ({ boardId: lavagna.id }), [lavagna.id]);
  const [colonne, ricaricaColonne] = usaComandoConArgomenti<ColonnaKanban[]>("kanban_colonne", percorso, argomenti);
  const [carte, ricaricaCarte] = usaComandoConArgomenti<SottotaskKanban[]>("kanban_sottotask_elenco", percorso, argomenti);
  const [riepilogo, ricaricaRiepilogo] = usaComandoConArgomenti<RiepilogoEffortTask[]>("kanban_riepilogo_effort", percorso, argomenti);

  const [elencoChiuso, setElencoChiuso] = useState(false);
  const [scelta, setScelta] = useState("");
  const [nomeColonna, setNomeColonna] = useState("");
  const [colonnaFatta, setColonnaFatta] = useState(false);
  const [colonnaInModifica, setColonnaInModifica] = useState<number | null>(null);
  const [cartaInModifica, setCartaInModifica] = useState<number | null>(null);
  const [cartaNote, setCartaNote] = useState<number | null>(null);

  const { assegnati, candidati } = useMemo(() => taskDellaLavagna(task, lavagna.id), [task, lavagna.id]);

  // Hours change the summary too: the screen's own writes that touch cards reload it with them.
  const ricaricaCarteERiepilogo = useCallback(async () => {
    await Promise.all([ricaricaCarte(), ricaricaRiepilogo()]);
  }, [ricaricaCarte, ricaricaRiepilogo]);

  const azioniColonna = useMemo<Omit<AzioniColonna, "alternaCollassata">>(
    () => ({
      sposta: (id, verso) => {
        if (!colonne) return;
        const ordine = ordineConScambio(colonne, id, verso);
        if (!ordine) return;
        void eseguiAzione("Columns not reordered", () => invocaComando(percorso, "kanban_riordina_colonne", { boardId: lavagna.id, ordine })).then((ok) => {
          if (ok) void ricaricaColonne();
        });
      },
      modifica: (id) => setColonnaInModifica(id),
      elimina: (id) => {
        void eseguiAzione("Column not removed", () => invocaComando(percorso, "kanban_elimina_colonna", { id }), "Column removed").then((ok) => {
          if (ok) void ricaricaColonne();
        });
      },
      colore: (id, colore) => {
        void eseguiAzione("Column color not saved", () => invocaComando(percorso, "kanban_imposta_colore_colonna", { id, colore })).then((ok) => {
          if (ok) void ricaricaColonne();
        });
      },
      aggiungiCarta: async (colonnaId, taskUid, nome, ore) => {
        const ok = await eseguiAzione(
          "Sub-task not created",
          () => invocaComando(percorso, "kanban_crea_sottotask", { taskUid, colonnaId, nome, puntiEffort: ore }),
          "Sub-task created",
        );
        if (ok) await ricaricaCarteERiepilogo();
        return ok;
      },
    }),
    [colonne, percorso, lavagna.id, ricaricaColonne, ricaricaCarteERiepilogo],
  );

  const azioniCarta = useMemo<Omit<AzioniCarta, "alternaCompatta">>(
    () => ({
      apriNote: (id) => setCartaNote(id),
      modifica: (id) => setCartaInModifica(id),
      elimina: (id) => {
        void eseguiAzione("Sub-task not removed", () => invocaComando(percorso, "kanban_elimina_sottotask", { id }), "Sub-task removed").then((ok) => {
          if (ok) void ricaricaCarteERiepilogo();
        });
      },
      colore: (id, colore) => {
        void eseguiAzione("Sub-task color not saved", () => invocaComando(percorso, "kanban_imposta_colore_sottotask", { id, colore })).then((ok) => {
          if (ok) void ricaricaCarte();
        });
      },
    }),
    [percorso, ricaricaCarte, ricaricaCarteERiepilogo],
  );

  const spostaCarta = useCallback(
    (s: Spostamento) => {
      void eseguiAzione("Sub-task not moved", () => invocaComando(percorso, "kanban_sposta_sottotask", { ...s })).then((ok) => {
          if (ok) void ricaricaCarteERiepilogo();
        });
    },
    [percorso, ricaricaCarteERiepilogo],
  );
  const riordina = useCallback(
    (ordine: number[]) => {
      void eseguiAzione("Columns not reordered", () => invocaComando(percorso, "kanban_riordina_colonne", { boardId: lavagna.id, ordine })).then((ok) => {
          if (ok) void ricaricaColonne();
        });
    },
    [percorso, lavagna.id, ricaricaColonne],
  );

  if (colonne === null || carte === null) return <MessaggioSchermata messaggio="Loading…" />;

  const assegna = async (e: FormEvent) => {
    e.preventDefault();
    const ok = await eseguiAzione(
      "Assignment not saved",
      () => invocaComando(percorso, "kanban_assegna_lavagna", { uid: scelta, boardId: lavagna.id }),
      "Task assigned to this board",
    );
    if (ok) {
      setScelta("");
      await ricaricaTask();
    }
  };
  const togli = async (uid: string) => {
    const ok = await eseguiAzione(
      "Assignment not removed",
      () => invocaComando(percorso, "kanban_assegna_lavagna", { uid, boardId: null }),
      "Task removed from this board",
    );
    if (ok) await ricaricaTask();
  };
  const creaColonna = async (e: FormEvent) => {
    e.preventDefault();
    const ok = await eseguiAzione(
      "Column not created",
      () => invocaComando(percorso, "kanban_crea_colonna", { boardId: lavagna.id, nome: nomeColonna, isDone: colonnaFatta }),
      "Column created",
    );
    if (ok) {
      setNomeColonna("");
      setColonnaFatta(false);
      await ricaricaColonne();
    }
  };

  const colonnaDialogo = colonne.find((c) => c.id === colonnaInModifica);
  const cartaDialogo = carte.find((k) => k.id === cartaInModifica);
  const cartaConNote = carte.find((k) => k.id === cartaNote);

  return (
    <div className="flex flex-col">
      <Sezione titolo={`Tasks assigned to "${lavagna.nome}"`}>
        <div className="flex flex-col gap-3">
          <Button type="button" variant="ghost" size="sm" className="self-start" onClick={() => setElencoChiuso((c) => !c)}>
            {elencoChiuso ? <ChevronRight /> : <ChevronDown />}
            {elencoChiuso ? `Show ${assegnati.length} task(s)` : "Collapse task list"}
          </Button>
          {assegnati.length === 0 ? (
            <p className="text-sm text-muted-foreground">No task assigned to this board yet: assign one below.</p>
          ) : (
            !elencoChiuso && (
              <ul className="flex flex-wrap gap-1.5">
                {assegnati.map((t) => (
                  <li key={t.uid} className="flex items-center gap-1.5 rounded-md border bg-background py-0.5 pr-0.5 pl-2 text-sm">
                    <span className="font-mono text-xs text-muted-foreground">{t.uid}</span>
                    <span>{t.nome}</span>
                    <Button type="button" variant="ghost" size="icon" aria-label={`Remove ${t.uid} from this board`} onClick={() => void togli(t.uid)}>
                      <Trash2 />
                    </Button>
                  </li>
                ))}
              </ul>
            )
          )}
          {candidati.length > 0 && (
            <form onSubmit={assegna} className="flex items-end gap-2">
              <div className="w-96">
                <CampoEtichettato etichetta="Assign a task to this board">
                  <select required value={scelta} onChange={(e) => setScelta(e.target.value)} className={stileCampo}>
                    <option value="">— choose —</option>
                    {candidati.map((t) => (
                      <option key={t.uid} value={t.uid}>
                        {t.uid} · {t.nome}
                        {t.kanbanBoardNome !== null && t.kanbanBoardId !== null ? ` (currently: ${t.kanbanBoardNome})` : ""}
                      </option>
                    ))}
                  </select>
                </CampoEtichettato>
              </div>
              <Button type="submit">Assign</Button>
            </form>
          )}
        </div>
      </Sezione>

      <div className="border-b border-border-strong p-4">
        {colonne.length === 0 ? (
          <p className="text-sm text-muted-foreground">No column yet: create one below.</p>
        ) : (
          <VistaLavagna
            colonne={colonne}
            carte={carte}
            taskSullaLavagna={assegnati}
            azioniColonna={azioniColonna}
            azioniCarta={azioniCarta}
            onSpostaCarta={spostaCarta}
            onRiordina={riordina}
          />
        )}
      </div>

      <Sezione titolo="New column">
        <form onSubmit={creaColonna} className="flex flex-wrap items-end gap-3">
          <div className="w-72">
            <CampoEtichettato etichetta="Name">
              <input required value={nomeColonna} onChange={(e) => setNomeColonna(e.target.value)} className={stileCampo} />
            </CampoEtichettato>
          </div>
          <label className="flex h-8 items-center gap-2 text-sm">
            <input type="checkbox" checked={colonnaFatta} onChange={(e) => setColonnaFatta(e.target.checked)} />
            Done column (its hours count as completed)
          </label>
          <Button type="submit">
            <Plus /> New column
          </Button>
        </form>
      </Sezione>

      {riepilogo !== null && riepilogo.length > 0 && (
        <Sezione titolo="Effort spent (hours)">
          <table className="w-full max-w-3xl text-sm">
            <thead>
              <tr>
                <th className={stileIntestazioneTabella}>Task</th>
                <th className={`${stileIntestazioneTabella} text-right`}>Total hours</th>
                <th className={`${stileIntestazioneTabella} text-right`}>Completed hours</th>
                <th className={`${stileIntestazioneTabella} text-right`}>%</th>
              </tr>
            </thead>
            <tbody>
              {riepilogo.map((r) => {
                const pct = percentoCompletato(r.puntiTotali, r.puntiCompletati);
                return (
                  <tr key={r.taskUid}>
                    <td className={stileCellaTabella}>
                      {r.taskUid} · {r.taskNome}
                    </td>
                    <td className={`${stileCellaTabella} text-right tabular-nums`}>{formatoNumero2(r.puntiTotali)}</td>
                    <td className={`${stileCellaTabella} text-right tabular-nums`}>{formatoNumero2(r.puntiCompletati)}</td>
                    <td className={`${stileCellaTabella} text-right tabular-nums`}>{pct === null ? "—" : formatoNumero2(pct)}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </Sezione>
      )}

      {colonnaDialogo && (
        <DialogoModificaColonna
          key={colonnaDialogo.id}
          percorso={percorso}
          colonna={colonnaDialogo}
          onChiudi={() => setColonnaInModifica(null)}
          onSalvata={() => {
            setColonnaInModifica(null);
            void Promise.all([ricaricaColonne(), ricaricaCarteERiepilogo()]);
          }}
        />
      )}
      {cartaDialogo && (
        <DialogoModificaSottotask
          key={cartaDialogo.id}
          percorso={percorso}
          carta={cartaDialogo}
          onChiudi={() => setCartaInModifica(null)}
          onSalvata={() => {
            setCartaInModifica(null);
            void ricaricaCarteERiepilogo();
          }}
        />
      )}
      {cartaConNote && (
        <DialogoNoteSottotask
          key={cartaConNote.id}
          percorso={percorso}
          carta={cartaConNote}
          onChiudi={() => setCartaNote(null)}
          onCambioConteggio={() => void ricaricaCarte()}
        />
      )}
    </div>
  );
}
