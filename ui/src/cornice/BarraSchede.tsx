import { useEffect, useRef, type CSSProperties } from "react";
import { DropdownMenu } from "radix-ui";
import {
  DndContext,
  KeyboardSensor,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
} from "@dnd-kit/core";
import { SortableContext, horizontalListSortingStrategy, sortableKeyboardCoordinates, useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { ChevronDown, CircleX, ExternalLink, Plus, X } from "lucide-react";
import { useShallow } from "zustand/react/shallow";
import { storeLayout, type Scheda } from "@/stato/layout";
import { unisciClassi } from "@/componenti/classi";
import { ConSuggerimento } from "@/componenti/Tooltip";
import { INDICE_NAVIGAZIONE, etichettaSchermata } from "./navigazione";
import { staccaScheda } from "./staccaScheda";

function LinguettaScheda({ scheda, attiva }: { scheda: Scheda; attiva: boolean }) {
  const { setActiveTab, closeTab } = storeLayout(useShallow((s) => ({ setActiveTab: s.setActiveTab, closeTab: s.closeTab })));
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: scheda.id });
  const stile: CSSProperties = { transform: CSS.Translate.toString(transform), transition };
  // The tab's own buttons must neither start a drag nor activate the tab.
  const fermaTrascinamento = { onPointerDown: (e: React.PointerEvent) => e.stopPropagation() };

  return (
    <div
      ref={setNodeRef}
      style={stile}
      {...attributes}
      {...listeners}
      role="tab"
      aria-selected={attiva}
      data-scheda={scheda.id}
      onClick={() => setActiveTab(scheda.id)}
      // The middle button closes the tab on release; its default (autoscroll, pasting the selection) is
      // suppressed. Release rather than auxclick, which not every web view fires.
      onMouseDown={(e) => {
        if (e.button === 1) e.preventDefault();
      }}
      onMouseUp={(e) => {
        if (e.button !== 1) return;
        e.preventDefault();
        closeTab(scheda.id);
      }}
      onAuxClick={(e) => {
        if (e.button === 1) e.preventDefault();
      }}
      className={unisciClassi(
        "group relative flex h-full w-48 min-w-28 shrink items-center gap-1 border-r border-b-2 border-b-transparent pr-1 pl-3 text-[13px] outline-none select-none focus-visible:bg-accent",
        attiva ? "border-b-ambra bg-card font-semibold text-foreground" : "text-muted-foreground hover:bg-accent/60",
        isDragging && "z-10 opacity-80 shadow-md",
      )}
    >
      <ConSuggerimento testo={scheda.title} lato="bottom">
        <span className="min-w-0 flex-1 truncate">{scheda.title}</span>
      </ConSuggerimento>
      <ConSuggerimento testo="Detach into a window" lato="bottom">
        <button
          type="button"
          aria-label={`Detach ${scheda.title} into a window`}
          {...fermaTrascinamento}
          onClick={(e) => {
            e.stopPropagation();
            void staccaScheda(scheda);
          }}
          className="hidden size-5 shrink-0 items-center justify-center rounded-sm text-muted-foreground hover:bg-muted hover:text-foreground group-hover:inline-flex"
        >
          <ExternalLink className="size-3.5" />
        </button>
      </ConSuggerimento>
      <ConSuggerimento testo="Close tab" lato="bottom">
        <button
          type="button"
          aria-label={`Close ${scheda.title}`}
          {...fermaTrascinamento}
          onClick={(e) => {
            e.stopPropagation();
            closeTab(scheda.id);
          }}
          className={unisciClassi(
            "size-5 shrink-0 items-center justify-center rounded-sm text-muted-foreground hover:bg-muted hover:text-foreground",
            attiva ? "inline-flex" : "hidden group-hover:inline-flex",
          )}
        >
          <X className="size-3.5" />
        </button>
      </ConSuggerimento>
    </div>
  );
}

function MenuTutteLeSchede({ schede, attiva }: { schede: Scheda[]; attiva: string | null }) {
  const { setActiveTab, closeTab, closeAllTabs } = storeLayout(
    useShallow((s) => ({ setActiveTab: s.setActiveTab, closeTab: s.closeTab, closeAllTabs: s.closeAllTabs })),
  );
  return (
    <DropdownMenu.Root>
      <ConSuggerimento testo="All open tabs" lato="bottom">
        <DropdownMenu.Trigger
          aria-label="All open tabs"
          className="mx-1 inline-flex h-7 shrink-0 items-center gap-1 rounded-md px-2 text-xs text-muted-foreground outline-none hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring data-[state=open]:bg-accent"
        >
          <span className="tabular-num">{schede.length}</span>
          <ChevronDown className="size-3.5" />
        </DropdownMenu.Trigger>
      </ConSuggerimento>
      <DropdownMenu.Portal>
        <DropdownMenu.Content
          align="end"
          sideOffset={4}
          className="z-50 max-h-[60vh] min-w-56 overflow-y-auto rounded-md border bg-popover p-1 text-popover-foreground shadow-lg"
        >
          {schede.map((s) => {
            const Icona = INDICE_NAVIGAZIONE.get(s.screenId)?.icon;
            return (
              <DropdownMenu.Item
                key={s.id}
                onSelect={() => setActiveTab(s.id)}
                className="group flex h-8 items-center gap-2 rounded-sm px-2 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground"
              >
                {Icona ? <Icona className="size-4 shrink-0 text-muted-foreground" /> : <span className="size-4 shrink-0" />}
                <span className={unisciClassi("max-w-64 min-w-0 flex-1 truncate", s.id === attiva && "font-semibold")}>
                  {s.title}
                </span>
                <ConSuggerimento testo="Close tab" lato="right">
                  <button
                    type="button"
                    aria-label={`Close ${s.title}`}
                    onClick={(e) => {
                      e.stopPropagation();
                      e.preventDefault();
                      closeTab(s.id);
                    }}
                    className="invisible inline-flex size-5 shrink-0 items-center justify-center rounded-sm text-muted-foreground group-data-[highlighted]:visible hover:bg-muted hover:text-foreground"
                  >
                    <X className="size-3.5" />
                  </button>
                </ConSuggerimento>
              </DropdownMenu.Item>
            );
          })}
          <DropdownMenu.Separator className="my-1 h-px bg-border" />
          <DropdownMenu.Item
            onSelect={closeAllTabs}
            className="flex h-8 items-center gap-2 rounded-sm px-2 text-sm outline-none data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground"
          >
            <CircleX className="size-4 shrink-0 text-muted-foreground" />
            Close all tabs
          </DropdownMenu.Item>
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}

/** The tab strip: sortable tabs, "+" for a Dashboard tab, and the menu of all tabs. */
export function BarraSchede() {
  const { schede, attiva, reorderTabs, openScreen } = storeLayout(
    useShallow((s) => ({ schede: s.tabs, attiva: s.activeTabId, reorderTabs: s.reorderTabs, openScreen: s.openScreen })),
  );
  const lista = useRef<HTMLDivElement>(null);
  const sensori = useSensors(
    useSensor(PointerSensor, { activationConstraint: { distance: 4 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );

  useEffect(() => {
    if (!attiva) return;
    const el = Array.from(lista.current?.querySelectorAll<HTMLElement>("[data-scheda]") ?? []).find(
      (e) => e.dataset.scheda === attiva,
    );
    el?.scrollIntoView?.({ block: "nearest", inline: "nearest" });
  }, [attiva, schede.length]);

  const fineTrascinamento = ({ active, over }: DragEndEvent) => {
    if (over && active.id !== over.id) reorderTabs(String(active.id), String(over.id));
  };

  return (
    <div className="flex h-9 shrink-0 items-stretch border-b bg-zona-schede">
      <div
        ref={lista}
        role="tablist"
        aria-label="Open tabs"
        onWheel={(e) => {
          if (e.deltaY !== 0 && Math.abs(e.deltaY) > Math.abs(e.deltaX) && lista.current) lista.current.scrollLeft += e.deltaY;
        }}
        className="scrollbar-nascosta flex min-w-0 items-stretch overflow-x-auto overflow-y-hidden"
      >
        <DndContext sensors={sensori} collisionDetection={closestCenter} onDragEnd={fineTrascinamento}>
          <SortableContext items={schede.map((s) => s.id)} strategy={horizontalListSortingStrategy}>
            {schede.map((s) => (
              <LinguettaScheda key={s.id} scheda={s} attiva={s.id === attiva} />
            ))}
          </SortableContext>
        </DndContext>
      </div>
      <ConSuggerimento testo="New tab" lato="bottom">
        <button
          type="button"
          aria-label="Open a new tab (Dashboard)"
          onClick={() => openScreen("dashboard", etichettaSchermata("dashboard")!)}
          className="inline-flex w-8 shrink-0 items-center justify-center text-muted-foreground outline-none hover:bg-accent hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring"
        >
          <Plus className="size-4" />
        </button>
      </ConSuggerimento>
      <div className="flex-1" />
      {schede.length > 0 && (
        <div className="flex items-center">
          <MenuTutteLeSchede schede={schede} attiva={attiva} />
        </div>
      )}
    </div>
  );
}
