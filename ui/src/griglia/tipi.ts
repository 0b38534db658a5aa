import type { ColumnDef, RowData } from "@tanstack/react-table";

/** How a cell is drawn; the owner decides it per cell. "calcolato" is never editable. */
export type TipoCella = "input" | "calcolato" | "provvisorio" | "conflitto" | "normale";

/** A row of the grid: any record whose text `id` is unique within the list. */
export interface RigaGriglia {
  id: string;
}

export interface FiltroRapido<R> {
  id: string;
  label: string;
  predicate: (riga: R) => boolean;
}

/** A cell named by its row id and column id, never by position, so it survives reloads and re-sorting. */
export interface IndirizzoCella {
  rowId: string;
  columnId: string;
}

declare module "@tanstack/react-table" {
  // The type parameters must repeat the library's declaration, used or not.
  interface ColumnMeta<TData extends RowData, TValue> {
    /** "right": header, cells and edit box right-aligned, figures tabular. */
    align?: "left" | "right";
    /** The column's cells are edited in place. */
    editable?: boolean;
    /** An editable cell shows the column's renderer instead of the raw value while not being edited. */
    customDisplay?: boolean;
    /** The column holds DataIso dates: typing is normalised and the calendar button is offered. */
    data?: boolean;
    /** Shown in an empty editable cell and in its edit box. */
    placeholder?: string;
    /** false hides the column's filter box. */
    filterable?: boolean;
  }
}

// `any` for the value type: one grid mixes text, number and flag columns, which a single TValue cannot describe.
export type ColonnaGriglia<R> = ColumnDef<R, any>;

export interface ProprietaGriglia<R extends RigaGriglia> {
  /** Names the table; the key of its saved views. */
  tableId: string;
  columns: ColonnaGriglia<R>[];
  data: R[];
  quickFilters?: FiltroRapido<R>[];
  pinnedColumnIds?: readonly string[];
  /** Columns kept at the right edge while the grid scrolls sideways: a row's actions, always in reach. */
  pinnedRightColumnIds?: readonly string[];
  getCellKind?: (riga: R, columnId: string) => TipoCella;
  getLockedReason?: (riga: R, columnId: string) => string | undefined | null;
  /** Every committed edit, fill-down and pasted value, always as text; the owner ignores columns it does not handle. */
  onCellEdit?: (rowId: string, columnId: string, testo: string) => void;
  rowHeight?: number;
  emptyMessage?: string;
}
