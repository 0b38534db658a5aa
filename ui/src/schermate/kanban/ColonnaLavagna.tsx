import { useState, type FormEvent } from "react";
import { useDroppable } from "@dnd-kit/core";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ChevronDown, ChevronRight, GripHorizontal, Pencil, Plus, Trash2 } from "lucide-react";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { stileCampo } from "@/componenti/stili";
import { moduloAccettabile } from "@/componenti/validazione";
import { CampoNumero } from "@/formati/CampoNumero";
import { formatoNumero2 } from "@/formati";
import { classiColore } from "./colori";
import type { AzioniCarta } from "./CardSottotask";
import { ListaCarte } from "./ListaCarte";
import { conteggioWip, idColonna, idOrdineColonna, leggiCampoNumero, wipSuperato } from "./logica";
import { SelettoreColore } from "./SelettoreColore";
import type { ColonnaKanban, SottotaskKanban, TaskKanban } from "./tipi";

export interface AzioniColonna {
  alternaCollassata: (id: number) => void;
  sposta: (id: number, verso: -1 | 1) => void;
  modifica: (id: number) => void;
  elimina: (id: number) => void;
  colore: (id: number, colore: string | null) => void;
  aggiungiCarta: (colonnaId: number, taskUid: string, nome: string, ore: number) => Promise<boolean>;
}

const iconaPiccola =
  "inline-flex size-6 shrink-0 items-center justify-center rounded text-muted-foreground outline-none hover:bg-accent hover:text-accent-foreground focus-visible:ring-2 focus-visible:ring-ring disabled:pointer-events-none disabled:opacity-40 [&_svg]:size-3.5";

export function ColonnaLavagna({
  colonna,
  carte,
  prima,
  ultima,
  collassata,
  compatte,
  taskSullaLavagna,
  azioni,
  azioniCarta,
}: {
  colonna: ColonnaKanban;
  carte: SottotaskKanban[];
  prima: boolean;
  ultima: boolean;
  collassata: boolean;
  compatte: Set<number>;
  taskSullaLavagna: TaskKanban[];
  azioni: AzioniColonna;
  azioniCarta: AzioniCarta;
}) {
  const ordinabile = useSortable({ id: idOrdineColonna(colonna.id), data: { tipo: "colonna" } });
  const bersaglio = useDroppable({ id: idColonna(colonna.id), data: { tipo: "bersaglio-colonna" } });
  const [aggiunta, setAggiunta] = useState(false);

  const superato = wipSuperato(colonna, carte.length);
  const conteggio = conteggioWip(colonna, carte.length);
  const stile = {
    transform: CSS.Translate.toString(ordinabile.transform),
    transition: ordinabile.transition,
    opacity: ordinabile.isDragging ? 0.4 : undefined,
  };

  if (collassata) {
    return (
      <div ref={ordinabile.setNodeRef} style={stile} data-colonna={colonna.id} className="shrink-0">
        <div
          ref={bersaglio.setNodeRef}
          className={unisciClassi(
            "flex h-full min-h-64 w-11 flex-col items-center gap-2 rounded-lg border border-border-strong bg-muted/40 py-2",
            classiColore(colonna.colore),
            bersaglio.isOver && "ring-2 ring-primary",
          )}
        >
          <button type="button" aria-label={`Expand column ${colonna.nome}`} onClick={() => azioni.alternaCollassata(colonna.id)} className={iconaPiccola}>
            <ChevronRight />
          </button>
          <span className="rounded-full bg-secondary px-1.5 text-[11px] font-semibold tabular-nums">{conteggio}</span>
          <span className="text-sm font-semibold [writing-mode:vertical-rl]">{colonna.nome}</span>
        </div>
      </div>
    );
  }

  const oreTotali = carte.reduce((s, k) => s + k.puntiEffort, 0);
  return (
    <div ref={ordinabile.setNodeRef} style={stile} data-colonna={colonna.id} className="flex w-72 shrink-0 flex-col">
      <div
        ref={bersaglio.setNodeRef}
        className={unisciClassi(
          "flex min-h-64 flex-1 flex-col rounded-lg border bg-muted/40",
          superato ? "border-semaforo-rosso border-2" : "border-border-strong",
          classiColore(colonna.colore),
          bersaglio.isOver && "ring-2 ring-primary",
        )}
      >
        <div className="flex items-center gap-0.5 border-b px-1.5 py-1">
          <button
            type="button"
            ref={ordinabile.setActivatorNodeRef}
            {...ordinabile.attributes}
            {...ordinabile.listeners}
            aria-label={`Drag column ${colonna.nome}`}
            className={unisciClassi(iconaPiccola, "cursor-grab touch-none")}
          >
            <GripHorizontal />
          </button>
          <button
            type="button"
            aria-label={`Collapse column ${colonna.nome}`}
            onClick={() => azioni.alternaCollassata(colonna.id)}
            className="flex min-w-0 flex-1 items-center gap-1 rounded text-left outline-none focus-visible:ring-2 focus-visible:ring-ring"
          >
            <ChevronDown className="size-3.5 shrink-0 text-muted-foreground" />
            <span className="truncate text-sm font-semibold">{colonna.nome}</span>
            {colonna.isDone && <span className="shrink-0 text-xs text-muted-foreground">(done)</span>}
          </button>
          <button type="button" aria-label={`Move ${colonna.nome} left`} disabled={prima} onClick={() => azioni.sposta(colonna.id, -1)} className={iconaPiccola}>
            ←
          </button>
          <button type="button" aria-label={`Move ${colonna.nome} right`} disabled={ultima} onClick={() => azioni.sposta(colonna.id, 1)} className={iconaPiccola}>
            →
          </button>
          <button type="button" aria-label={`Edit column ${colonna.nome}`} onClick={() => azioni.modifica(colonna.id)} className={iconaPiccola}>
            <Pencil />
          </button>
          <button type="button" aria-label={`Remove column ${colonna.nome}`} onClick={() => azioni.elimina(colonna.id)} className={unisciClassi(iconaPiccola, "hover:text-destructive")}>
            <Trash2 />
          </button>
        </div>
        <div className="flex items-center justify-between gap-2 px-2 py-1.5">
          <SelettoreColore didascalia={`Color of column ${colonna.nome}`} valore={colonna.colore} onScegli={(c) => azioni.colore(colonna.id, c)} />
          <span className="text-xs tabular-nums text-muted-foreground">
            <span
              data-wip={superato ? "superato" : undefined}
              title={superato ? `WIP limit exceeded (${carte.length}/${colonna.wipLimit})` : undefined}
              className={superato ? "font-bold text-semaforo-rosso" : undefined}
            >
              {conteggio}
            </span>
            {" · "}
            {formatoNumero2(oreTotali)} h
          </span>
        </div>
        <ListaCarte carte={carte} compatte={compatte} azioni={azioniCarta} />
        {carte.length === 0 && <p className="px-3 py-4 text-center text-xs text-muted-foreground">No sub-task: drop one here.</p>}
        <div className="mt-auto p-1.5">
          {aggiunta ? (
            <FormNuovaCarta
              colonna={colonna}
              taskSullaLavagna={taskSullaLavagna}
              onAggiungi={azioni.aggiungiCarta}
              onChiudi={() => setAggiunta(false)}
            />
          ) : (
            <span title={taskSullaLavagna.length === 0 ? "Assign a task to this board first" : undefined} className="block">
              <Button
                type="button"
                variant="ghost"
                size="sm"
                className="w-full justify-start"
                disabled={taskSullaLavagna.length === 0}
                onClick={() => setAggiunta(true)}
              >
                <Plus /> Add card
              </Button>
            </span>
          )}
        </div>
      </div>
    </div>
  );
}

function FormNuovaCarta({
  colonna,
  taskSullaLavagna,
  onAggiungi,
  onChiudi,
}: {
  colonna: ColonnaKanban;
  taskSullaLavagna: TaskKanban[];
  onAggiungi: AzioniColonna["aggiungiCarta"];
  onChiudi: () => void;
}) {
  const [taskUid, setTaskUid] = useState(taskSullaLavagna.length === 1 ? taskSullaLavagna[0].uid : "");
  const [nome, setNome] = useState("");
  const [ore, setOre] = useState("");

  const invia = async (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // Task and name required, hours from 0 in half hours: a refused field says why under it and takes the focus.
    if (!moduloAccettabile(e.currentTarget, "Sub-task not created")) return;
    const lettura = leggiCampoNumero(ore);
    if (lettura.tipo === "non-numero") return;
    if (await onAggiungi(colonna.id, taskUid, nome, lettura.tipo === "vuoto" ? 0 : lettura.valore)) onChiudi();
  };

  return (
    <form
      noValidate
      onSubmit={invia}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.stopPropagation();
          onChiudi();
        }
      }}
      className="flex flex-col gap-1.5 rounded-md border bg-background p-2"
    >
      <select aria-label="Task" required value={taskUid} onChange={(e) => setTaskUid(e.target.value)} className={stileCampo}>
        <option value="">— task —</option>
        {taskSullaLavagna.map((t) => (
          <option key={t.uid} value={t.uid}>
            {t.uid} · {t.nome}
          </option>
        ))}
      </select>
      <input aria-label="Name" required autoFocus placeholder="Sub-task name" value={nome} onChange={(e) => setNome(e.target.value)} className={stileCampo} />
      <CampoNumero aria-label="Hours" min={0} step={0.5} placeholder="Hours" value={ore} onChange={setOre} className={stileCampo} />
      <div className="flex justify-end gap-1.5">
        <Button type="button" variant="outline" size="sm" onClick={onChiudi}>
          Cancel
        </Button>
        <Button type="submit" size="sm">
          <Plus /> Add
        </Button>
      </div>
    </form>
  );
}
