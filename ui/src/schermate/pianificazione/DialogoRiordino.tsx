import { useMemo, useState } from "react";
import { Dialog } from "radix-ui";
import { ArrowDown, ArrowUp, GripVertical, X } from "lucide-react";
import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { useVirtualizer } from "@tanstack/react-virtual";
import { confrontaCodiciWbs } from "@/componenti/albero";
import { Button } from "@/componenti/Button";
import { unisciClassi } from "@/componenti/classi";
import { invocaComando, mostraErrore, notifica } from "@/ponte/comandi";
import {
  appiattisciAlbero,
  confrontaDateInizio,
  figliPerPadre,
  ordinaOgniLivello,
  spostaTraFratelli,
  trascinaSu,
  uidCheCambiano,
  type FigliPerPadre,
  type VoceRiordino,
} from "./riordino";
import type { RigaTaskEvm } from "./tipi";

const ALTEZZA_RIGA = 34;
const GRIGLIA = "grid grid-cols-[2rem_7rem_minmax(0,1fr)_6rem_7rem_4rem] items-center gap-2";

function RigaRiordino({
  voce,
  task,
  nuovoUid,
  primo,
  ultimo,
  inizio,
  onSposta,
}: {
  voce: VoceRiordino;
  task: RigaTaskEvm;
  nuovoUid: string;
  primo: boolean;
  ultimo: boolean;
  inizio: number;
  onSposta: (verso: -1 | 1) => void;
}) {
  const { attributes, listeners, setNodeRef, setActivatorNodeRef, transform, transition, isDragging } = useSortable({ id: voce.id });
  const cambia = task.uid !== nuovoUid;
  return (
    <div
      ref={setNodeRef}
      data-riordino={task.uid}
      className={unisciClassi(GRIGLIA, "absolute left-0 w-full border-b px-3 text-sm", isDragging ? "z-10 bg-accent shadow-md" : "bg-card")}
      style={{ height: ALTEZZA_RIGA, top: inizio, transform: CSS.Translate.toString(transform), transition }}
    >
      <button
        ref={setActivatorNodeRef}
        type="button"
        aria-label={`Drag ${task.nome}`}
        className="inline-flex size-6 cursor-grab items-center justify-center rounded-sm text-muted-foreground hover:bg-accent"
        {...attributes}
        {...listeners}
      >
        <GripVertical className="size-4" />
      </button>
      <span className="truncate tabular-num">
        {cambia ? (
          <>
            <s className="text-muted-foreground">{task.uid}</s> → <strong>{nuovoUid}</strong>
          </>
        ) : (
          task.uid
        )}
      </span>
      <span
        title={task.nome}
        className={unisciClassi("truncate", task.riepilogo && "font-semibold")}
        style={{ paddingLeft: voce.livello * 16 }}
      >
        {task.nome}
      </span>
      <span className="truncate tabular-num">{task.wbs ?? "—"}</span>
      <span className="truncate tabular-num">{task.inizioPianificato ?? "—"}</span>
      <span className="flex gap-0.5">
        <Button type="button" size="icon" variant="ghost" aria-label={`Move ${task.nome} up`} disabled={primo} onClick={() => onSposta(-1)}>
          <ArrowUp />
        </Button>
        <Button type="button" size="icon" variant="ghost" aria-label={`Move ${task.nome} down`} disabled={ultimo} onClick={() => onSposta(1)}>
          <ArrowDown />
        </Button>
      </span>
    </div>
  );
}

/** Reorders the tasks within their parents and renumbers the UIDs to the new order. */
export function DialogoRiordino({
  percorso,
  task,
  onChiudi,
  onApplicato,
}: {
  percorso: string;
  task: readonly RigaTaskEvm[];
  onChiudi: () => void;
  onApplicato: () => void;
}) {
  const iniziale = useMemo(() => figliPerPadre(task), [task]);
  const [figli, setFigli] = useState<FigliPerPadre>(iniziale);
  const [modificato, setModificato] = useState(false);
  const [occupato, setOccupato] = useState(false);
  const perId = useMemo(() => new Map(task.map((t) => [t.id, t])), [task]);
  const uidPerId = useMemo(() => new Map(task.map((t) => [t.id, t.uid])), [task]);
  const piatto = useMemo(() => appiattisciAlbero(figli), [figli]);
  const padreDi = useMemo(() => new Map(piatto.map((v) => [v.id, v.padre])), [piatto]);
  const ids = useMemo(() => piatto.map((v) => v.id), [piatto]);
  const cambi = uidCheCambiano(piatto, uidPerId);

  const aggiorna = (nuovo: FigliPerPadre) => {
    const prima = ids.join(",");
    const dopo = appiattisciAlbero(nuovo).map((v) => v.id).join(",");
    setFigli(nuovo);
    if (dopo !== prima) setModificato(true);
  };

  const sensori = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  const fineTrascinamento = ({ active, over }: DragEndEvent) => {
    if (!over || active.id === over.id) return;
    const nuovo = trascinaSu(figli, padreDi, Number(active.id), Number(over.id));
    if (nuovo === null) {
      notifica(
        "Move it among tasks with the same parent",
        "A task moves together with its summary. To put it under another summary, change its Parent (UID) in the task table.",
      );
      return;
    }
    aggiorna(nuovo);
  };

  const applica = async () => {
    setOccupato(true);
    try {
      const n = await invocaComando<number>(percorso, "task_rinumera", { ordine: ids });
      notifica(n === 0 ? "Order unchanged" : `${n} task${n > 1 ? "s" : ""} renumbered`);
      onApplicato();
    } catch (e) {
      mostraErrore("Tasks not reordered", e);
    } finally {
      setOccupato(false);
    }
  };

  // The list lives in the dialog's portal, mounted after this component's first render: a state, not a ref, so
  // that its arrival renders again and the virtualizer measures it.
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const virtualizzatore = useVirtualizer({
    count: piatto.length,
    getScrollElement: () => area,
    estimateSize: () => ALTEZZA_RIGA,
    overscan: 10,
    getItemKey: (i) => piatto[i]?.id ?? i,
  });

  return (
    <Dialog.Root open onOpenChange={(aperto) => !aperto && onChiudi()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content className="fixed top-1/2 left-1/2 z-50 flex h-[85vh] w-[min(900px,95vw)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-lg border border-border-strong bg-card text-card-foreground shadow-lg">
          <div className="flex items-center justify-between border-b px-4 py-3">
            <Dialog.Title className="text-sm font-semibold">Reorder tasks and renumber UIDs</Dialog.Title>
            <Dialog.Close asChild>
              <Button type="button" size="icon" variant="ghost" aria-label="Close" title="Close">
                <X />
              </Button>
            </Dialog.Close>
          </div>
          <div className="flex flex-col gap-2 px-4 pt-3 text-sm text-muted-foreground">
            <Dialog.Description>
              Drag a task (or use the arrows) to move it among the tasks with the same parent: a summary moves with its
              children. On <strong className="text-foreground">Apply</strong> the UIDs become 1, 2, 3… in this order.
              Dependencies, progress, baselines, assignments and Kanban follow their task.
            </Dialog.Description>
            <p>
              If the plan comes from MS Project or Primavera, each task keeps its original ID for re-sync. Workbooks,
              reports and documents exported earlier still show the old UIDs.
            </p>
          </div>
          <div className="flex flex-wrap items-center gap-2 px-4 py-3 text-sm">
            <span className="text-xs font-medium">Sort within each level:</span>
            <Button
              type="button"
              size="sm"
              variant="outline"
              onClick={() => aggiorna(ordinaOgniLivello(figli, (a, b) => confrontaCodiciWbs(perId.get(a)?.wbs, perId.get(b)?.wbs)))}
            >
              By WBS
            </Button>
            <Button
              type="button"
              size="sm"
              variant="outline"
              onClick={() =>
                aggiorna(
                  ordinaOgniLivello(figli, (a, b) =>
                    confrontaDateInizio(perId.get(a)?.inizioPianificato, perId.get(b)?.inizioPianificato),
                  ),
                )
              }
            >
              By planned start
            </Button>
            <Button
              type="button"
              size="sm"
              variant="ghost"
              disabled={!modificato}
              onClick={() => {
                setFigli(iniziale);
                setModificato(false);
              }}
            >
              Reset
            </Button>
            <span role="status" className="ml-auto text-xs text-muted-foreground">
              {cambi === 0 ? "No UID changes" : `${cambi} of ${piatto.length} UIDs will change`}
            </span>
          </div>
          <div className={unisciClassi(GRIGLIA, "border-y bg-zona-schede px-3 py-2 text-xs font-semibold uppercase tracking-wider text-muted-foreground")}>
            <span />
            <span>UID</span>
            <span>Name</span>
            <span>WBS</span>
            <span>Planned start</span>
            <span />
          </div>
          <div ref={setArea} className="min-h-40 flex-1 overflow-auto">
            <DndContext sensors={sensori} collisionDetection={closestCenter} onDragEnd={fineTrascinamento}>
              <SortableContext items={ids} strategy={verticalListSortingStrategy}>
                <div className="relative" style={{ height: virtualizzatore.getTotalSize() }}>
                  {virtualizzatore.getVirtualItems().map((v) => {
                    const voce = piatto[v.index];
                    const fratelli = figli.get(voce.padre) ?? [];
                    return (
                      <RigaRiordino
                        key={voce.id}
                        voce={voce}
                        task={perId.get(voce.id)!}
                        nuovoUid={String(v.index + 1)}
                        primo={fratelli[0] === voce.id}
                        ultimo={fratelli[fratelli.length - 1] === voce.id}
                        inizio={v.start}
                        onSposta={(verso) => aggiorna(spostaTraFratelli(figli, voce.padre, voce.id, verso))}
                      />
                    );
                  })}
                </div>
              </SortableContext>
            </DndContext>
          </div>
          <div className="flex justify-end gap-2 border-t px-4 py-3">
            <Button type="button" variant="outline" onClick={onChiudi}>
              Cancel
            </Button>
            <Button type="button" disabled={occupato || cambi === 0} onClick={() => void applica()}>
              {occupato ? "Applying…" : "Apply"}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
