// Saved grid views: one list per table in the web view's local storage, shared by every window and every project.
import type {
  ColumnFiltersState,
  ColumnOrderState,
  ColumnSizingState,
  SortingState,
  VisibilityState,
} from "@tanstack/react-table";

export interface VistaSalvata {
  id: string;
  name: string;
  sorting: SortingState;
  columnFilters: ColumnFiltersState;
  columnVisibility: VisibilityState;
  columnOrder: ColumnOrderState;
  columnSizing: ColumnSizingState;
}

/** The five settings a view carries; quick filters, pinning, the active cell and the scroll position stay out. */
export type StatoVista = Omit<VistaSalvata, "id" | "name">;

export function chiaveViste(tableId: string): string {
  return `orvana.viste-salvate.${tableId}`;
}

function eVista(v: unknown): v is VistaSalvata {
  return typeof v === "object" && v !== null && typeof (v as VistaSalvata).id === "string" && typeof (v as VistaSalvata).name === "string";
}

/** The stored list; no storage, no text, text that is not JSON or JSON that is not a list all read as no view. */
export function leggiViste(tableId: string): VistaSalvata[] {
  try {
    const testo = localStorage.getItem(chiaveViste(tableId));
    if (testo === null) return [];
    const valore: unknown = JSON.parse(testo);
    // Anything but a list of named views would break the pop-up, so it counts as empty like unreadable text.
    return Array.isArray(valore) ? valore.filter(eVista) : [];
  } catch {
    return [];
  }
}

/** Writes the whole list; a full or missing storage is ignored, and the views on screen stay as they are. */
export function scriviViste(tableId: string, viste: VistaSalvata[]): void {
  try {
    localStorage.setItem(chiaveViste(tableId), JSON.stringify(viste));
  } catch {
    /* the grid keeps its own copy until it closes */
  }
}

export function creaVista(nome: string, stato: StatoVista, adesso: number = Date.now()): VistaSalvata {
  return {
    id: `vista-${adesso}`,
    name: nome.trim(),
    sorting: stato.sorting,
    columnFilters: stato.columnFilters,
    columnVisibility: stato.columnVisibility,
    columnOrder: stato.columnOrder,
    columnSizing: stato.columnSizing,
  };
}

/**
 * A view's settings limited to the columns the table has now: a setting that names a column which is gone has no
 * effect, the rest applies. A field missing from an older or hand-edited entry counts as empty.
 */
export function statoDaVista(vista: VistaSalvata, colonne: readonly string[]): StatoVista {
  const esiste = (id: string) => colonne.includes(id);
  const soloEsistenti = <T>(mappa: Record<string, T> | undefined) =>
    Object.fromEntries(Object.entries(mappa ?? {}).filter(([id]) => esiste(id)));
  return {
    sorting: (vista.sorting ?? []).filter((s) => esiste(s.id)),
    columnFilters: (vista.columnFilters ?? []).filter((f) => esiste(f.id)),
    columnVisibility: soloEsistenti(vista.columnVisibility),
    columnOrder: (vista.columnOrder ?? []).filter(esiste),
    columnSizing: soloEsistenti(vista.columnSizing),
  };
}
