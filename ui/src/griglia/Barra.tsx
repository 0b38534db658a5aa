// The toolbar above a grid with quick filters: the filter pills, then the Columns and Views pop-ups.
import { useState } from "react";
import type { Table } from "@tanstack/react-table";
import { Popover } from "radix-ui";
import { Columns3, Save } from "lucide-react";
import { Button, unisciClassi } from "@/componenti";
import { titoloColonna } from "./Intestazione";
import type { FiltroRapido } from "./tipi";
import type { VistaSalvata } from "./viste";

const stilePopup = "z-50 rounded-lg border border-border-strong bg-popover p-2 text-popover-foreground shadow-lg";

function PopupColonne<R>({ table }: { table: Table<R> }) {
  const ordine = table.getState().columnOrder;
  const posto = (id: string) => (ordine.includes(id) ? ordine.indexOf(id) : ordine.length);
  const colonne = [...table.getAllLeafColumns()].sort((a, b) => posto(a.id) - posto(b.id));
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <Button variant="outline" size="sm">
          <Columns3 aria-hidden />
          Columns
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content align="end" sideOffset={4} className={unisciClassi(stilePopup, "max-h-64 min-w-48 overflow-y-auto")}>
          <ul className="flex flex-col gap-0.5">
            {colonne.map((c) => (
              <li key={c.id}>
                <label className="flex items-center gap-2 rounded-sm px-1.5 py-1 text-sm hover:bg-accent">
                  <input
                    type="checkbox"
                    className="accent-ring"
                    checked={c.getIsVisible()}
                    disabled={!c.getCanHide()}
                    onChange={c.getToggleVisibilityHandler()}
                  />
                  {titoloColonna(c) || c.id}
                </label>
              </li>
            ))}
          </ul>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export function PopupViste({
  views,
  onSave,
  onApply,
  onDelete,
}: {
  views: VistaSalvata[];
  onSave: (nome: string) => void;
  onApply: (vista: VistaSalvata) => void;
  onDelete: (id: string) => void;
}) {
  const [nome, setNome] = useState("");
  const vuoto = nome.trim() === "";
  return (
    <Popover.Root>
      <Popover.Trigger asChild>
        <Button variant="outline" size="sm">
          <Save aria-hidden />
          Views
        </Button>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Content align="end" sideOffset={6} className={unisciClassi(stilePopup, "w-64")}>
          <div className="flex items-center gap-1.5">
            <input
              value={nome}
              onChange={(e) => setNome(e.target.value)}
              placeholder="View name…"
              aria-label="View name"
              className="h-7 min-w-0 flex-1 rounded-md border border-input bg-background px-2 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
            />
            <Button
              size="sm"
              type="button"
              disabled={vuoto}
              onClick={() => {
                onSave(nome.trim());
                setNome("");
              }}
            >
              Save
            </Button>
          </div>
          <div className="mt-2 max-h-56 overflow-y-auto">
            {views.length === 0 ? (
              <p className="px-1 py-1.5 text-xs text-muted-foreground">No saved view.</p>
            ) : (
              <ul className="flex flex-col gap-0.5">
                {views.map((v) => (
                  <li key={v.id} className="flex items-center gap-2 rounded-sm px-1 hover:bg-accent">
                    <button
                      type="button"
                      onClick={() => onApply(v)}
                      className="min-w-0 flex-1 truncate py-1 text-left text-sm outline-none focus-visible:underline"
                    >
                      {v.name}
                    </button>
                    <button
                      type="button"
                      onClick={() => onDelete(v.id)}
                      className="text-xs text-muted-foreground outline-none hover:text-destructive focus-visible:text-destructive"
                    >
                      Delete
                    </button>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </Popover.Content>
      </Popover.Portal>
    </Popover.Root>
  );
}

export function BarraGriglia<R>({
  table,
  filtri,
  attivi,
  onCambiaFiltro,
  viste,
}: {
  table: Table<R>;
  filtri: FiltroRapido<R>[];
  attivi: ReadonlySet<string>;
  onCambiaFiltro: (id: string) => void;
  viste: Parameters<typeof PopupViste>[0];
}) {
  return (
    <div className="flex flex-wrap items-center gap-1.5 border-b bg-zona-contesto px-2 py-1.5">
      {filtri.map((f) => {
        const attivo = attivi.has(f.id);
        return (
          <button
            key={f.id}
            type="button"
            aria-pressed={attivo}
            onClick={() => onCambiaFiltro(f.id)}
            className={unisciClassi(
              "h-6 rounded-full border px-3 text-xs font-medium outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring",
              attivo ? "border-primary bg-primary text-primary-foreground" : "bg-background hover:bg-accent",
            )}
          >
            {f.label}
          </button>
        );
      })}
      <div className="ml-auto flex items-center gap-1.5">
        <PopupColonne table={table} />
        <PopupViste {...viste} />
      </div>
    </div>
  );
}
