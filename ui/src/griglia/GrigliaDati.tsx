import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useReducer, useRef, useState, type CSSProperties, type ReactNode } from "react";
import {
  createRow,
  flexRender,
  getCoreRowModel,
  getFilteredRowModel,
  getSortedRowModel,
  useReactTable,
  type Cell,
  type Column,
  type ColumnFiltersState,
  type ColumnOrderState,
  type ColumnSizingState,
  type ColumnDef,
  type Row,
  type SortingState,
  type Table,
  type VisibilityState,
} from "@tanstack/react-table";
import { useVirtualizer } from "@tanstack/react-virtual";
import { unisciClassi } from "@/componenti";
import { misura, segna, tempiAttivi } from "@/formati/tempi";
import { BarraGriglia } from "./Barra";
import { CellaGriglia, CLASSI_CELLA_A_RIPOSO, SFONDO_TIPO } from "./CellaGriglia";
import { ALTEZZA_TESTATA, BORDO_FISSATA_DESTRA, IntestazioneGriglia } from "./Intestazione";
import {
  azioneTastoCella,
  cellaVicina,
  COLONNA_PREDEFINITA,
  dividiAppunti,
  modificaRiempimento,
  modificheIncolla,
  righeFiltriRapidi,
  testoDaConfermare,
  testoValore,
  type Direzione,
} from "./logica";
import type { IndirizzoCella, ProprietaGriglia, RigaGriglia, TipoCella } from "./tipi";
import { creaVista, leggiViste, scriviViste, statoDaVista, type VistaSalvata } from "./viste";

// Rows drawn beyond each edge: enough for a wheel step (about two rows), few enough that a jump of the scroll bar,
// which redraws every drawn row, stays short.
const RIGHE_OLTRE_IL_BORDO = 2;
// With more rows than this, a row draws only the columns in view (and the active cell's): a jump of the scroll bar
// then builds half the cells. A shorter list draws every column, which costs little.
const RIGHE_PER_COLONNE_IN_VISTA = 1000;
// Width drawn beyond each side edge, so that a short sideways scroll finds its cells drawn.
const LARGHEZZA_OLTRE_IL_BORDO = 160;

function campoDiTesto(el: EventTarget | null): boolean {
  return el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement || el instanceof HTMLSelectElement;
}

interface ColonnaDisegnata<R> {
  colonna: Column<R, unknown>;
  spazio: number;
}

/** What a row needs from the grid; the callbacks are stable so that unchanged rows skip rendering. */
interface ContestoRighe<R> {
  /** The columns each row draws, in order, with the width of the columns left out before each one. */
  colonne: ColonnaDisegnata<R>[];
  tipoCella: (riga: R, columnId: string) => TipoCella;
  motivoBlocco?: (riga: R, columnId: string) => string | undefined | null;
  attiva: (cella: IndirizzoCella) => void;
  iniziaModifica: (cella: IndirizzoCella) => void;
  conferma: (cella: IndirizzoCella, testo: string, poi?: Direzione) => void;
  annullaModifica: () => void;
  muovi: (direzione: Direzione) => void;
  riempi: () => void;
}

interface PropsRiga<R> {
  riga: Row<R>;
  /** The row's place in the displayed order. */
  indice: number;
  inizio: number;
  altezza: number;
  /** The layout the widths come from; the columns keep their identity while being resized. */
  impronta: string;
  colonnaAttiva: string | null;
  colonnaInModifica: string | null;
  ctx: ContestoRighe<R>;
}

function RigaVirtuale<R>({ riga, indice, inizio, altezza, colonnaAttiva, colonnaInModifica, ctx }: PropsRiga<R>) {
  const celle = new Map(riga.getAllCells().map((c) => [c.column.id, c]));
  return (
    <div
      role="row"
      aria-rowindex={indice + 1}
      className="group/riga absolute left-0 flex w-full border-b hover:bg-accent"
      style={{ height: altezza, transform: `translateY(${inizio}px)` }}
    >
      {ctx.colonne.map(({ colonna, spazio }) => [
        spazio > 0 && <div key={`spazio-${colonna.id}`} aria-hidden className="h-full shrink-0" style={{ width: spazio }} />,
        <CellaRiga
          key={colonna.id}
          cella={celle.get(colonna.id) as Cell<R, unknown>}
          ctx={ctx}
          attiva={colonnaAttiva === colonna.id}
          inModifica={colonnaInModifica === colonna.id}
        />,
      ])}
    </div>
  );
}

const Riga = memo(RigaVirtuale, (a, b) => {
  return (
    a.riga.original === b.riga.original &&
    a.riga.id === b.riga.id &&
    a.indice === b.indice &&
    a.inizio === b.inizio &&
    a.altezza === b.altezza &&
    a.impronta === b.impronta &&
    a.colonnaAttiva === b.colonnaAttiva &&
    a.colonnaInModifica === b.colonnaInModifica &&
    a.ctx === b.ctx
  );
}) as typeof RigaVirtuale;

/** Class lists by their parts: a few dozen distinct ones per grid, each merged once instead of once per cell. */
const classiFatte = new Map<string, string>();
function classi(...parti: (string | false | undefined)[]): string {
  const chiave = parti.join("|");
  let fatta = classiFatte.get(chiave);
  if (fatta === undefined) {
    fatta = unisciClassi(...parti);
    classiFatte.set(chiave, fatta);
  }
  return fatta;
}

function CellaRiga<R>({
  cella,
  ctx,
  attiva,
  inModifica,
}: {
  cella: Cell<R, unknown>;
  ctx: ContestoRighe<R>;
  attiva: boolean;
  inModifica: boolean;
}) {
  const colonna = cella.column;
  const meta = colonna.columnDef.meta ?? {};
  const riga = cella.row.original;
  const tipo = ctx.tipoCella(riga, colonna.id);
  const fissata = colonna.getIsPinned();
  // Pinned cells are drawn over the scrolled ones, so they need a background of their own.
  const fondo = fissata !== false && "bg-card group-hover/riga:bg-accent";
  const fissa = fissata === "left" ? CLASSE_FISSATA : fissata === "right" && CLASSE_FISSATA_DESTRA;
  const base = "h-full shrink-0 overflow-hidden border-r";
  const indirizzo = `${cella.row.id}:${colonna.id}`;
  const destra = meta.align === "right";
  if (!meta.editable) {
    return (
      <div
        role="gridcell"
        data-cella={indirizzo}
        style={stileCella(colonna, fissata)}
        className={classi(base, fondo, fissa, "flex items-center px-2 text-sm", SFONDO_TIPO[tipo], destra && "justify-end text-right tabular-num")}
      >
        <div className={destra ? "min-w-0 truncate text-right" : "min-w-0 truncate"}>
          {flexRender(colonna.columnDef.cell, cella.getContext())}
        </div>
      </div>
    );
  }
  const modificabile = tipo !== "calcolato";
  const motivo = ctx.motivoBlocco?.(riga, colonna.id);
  const valore = testoValore(cella.getValue());
  const mostrato = meta.customDisplay ? (flexRender(colonna.columnDef.cell, cella.getContext()) as ReactNode) : undefined;
  const cellaAttiva = { rowId: cella.row.id, columnId: colonna.id };
  if (!attiva && !inModifica && (modificabile || !motivo)) {
    // Most editable cells are neither active nor locked: they are drawn as the editable cell draws itself at rest,
    // without its focus and keyboard handling, which the cell takes on once it becomes the active one.
    const vuota = mostrato === undefined && valore === "";
    return (
      <div role="gridcell" data-cella={indirizzo} style={stileCella(colonna, fissata)} className={classi(base, fondo, fissa)}>
        <div
          tabIndex={-1}
          className={classi(
            CLASSI_CELLA_A_RIPOSO,
            SFONDO_TIPO[tipo],
            destra && "justify-end text-right tabular-num",
            !modificabile && "cursor-not-allowed",
          )}
          onClick={() => ctx.attiva(cellaAttiva)}
          onDoubleClick={() => {
            if (modificabile) ctx.iniziaModifica(cellaAttiva);
          }}
        >
          <span className={vuota ? "min-w-0 flex-1 truncate text-muted-foreground" : "min-w-0 flex-1 truncate"}>
            {mostrato !== undefined ? mostrato : valore !== "" ? valore : meta.placeholder}
          </span>
        </div>
      </div>
    );
  }
  return (
    <div role="gridcell" data-cella={indirizzo} style={stileCella(colonna, fissata)} className={classi(base, fondo, fissa)}>
      <CellaGriglia
        value={valore}
        display={mostrato}
        data={meta.data}
        kind={tipo}
        editable={modificabile}
        align={meta.align}
        placeholder={meta.placeholder}
        isActive={attiva}
        isEditing={inModifica}
        lockedReason={motivo}
        onActivate={() => ctx.attiva(cellaAttiva)}
        onStartEdit={() => ctx.iniziaModifica(cellaAttiva)}
        onCommit={(testo, poi) => ctx.conferma(cellaAttiva, testo, poi)}
        onCancelEdit={ctx.annullaModifica}
        onNavigate={ctx.muovi}
        onFillDown={ctx.riempi}
      />
    </div>
  );
}

const tipoNormale = (): TipoCella => "normale";

/**
 * A pinned cell sticks to the left edge only while the grid is scrolled sideways (the grid then carries
 * `data-laterale`): the browser keeps a layer of its own for every sticky cell, and a few hundred of them made each
 * vertical scroll frame cost tens of milliseconds more, while at the left edge the cells are where they belong anyway.
 */
const CLASSE_FISSATA = "[[data-laterale]_&]:sticky [[data-laterale]_&]:z-10";
/**
 * A column pinned right (a row's actions) sticks to the right edge from the start: that is where a grid wider than
 * its frame opens. Only a few short tables pin one, so its sticky cells cost little.
 */
const CLASSE_FISSATA_DESTRA = unisciClassi("sticky z-10", BORDO_FISSATA_DESTRA);

function stileCella<R>(colonna: Column<R, unknown>, fissata: false | "left" | "right"): CSSProperties {
  const larghezza = colonna.getSize();
  return {
    width: larghezza,
    minWidth: larghezza,
    left: fissata === "left" ? colonna.getStart("left") : undefined,
    right: fissata === "right" ? colonna.getAfter("right") : undefined,
  };
}

/** The displayed rows: how many, each one by position, and their ids in display order. */
interface ElencoRighe<R> {
  length: number;
  at(indice: number): Row<R>;
  ids: readonly string[];
}

/**
 * The rows in display order. Unsorted and unfiltered, that order is the data's own and a row is made only when it is
 * drawn: the table library's full row model costs seconds for fifty thousand rows, and a virtualised grid draws
 * forty. A sort or a column filter needs every row, so then the library's model is used as it is.
 */
function usaElencoRighe<R extends RigaGriglia>(
  table: Table<R>,
  dati: R[],
  completo: boolean,
  etichetta: string,
): ElencoRighe<R> {
  const modello = completo ? misura(`${etichetta}: row model of ${dati.length} rows`, () => table.getRowModel().rows) : null;
  const colonne = table.getAllLeafColumns();
  return useMemo<ElencoRighe<R>>(() => {
    if (modello) return { length: modello.length, at: (i) => modello[i], ids: modello.map((r) => r.id) };
    const ids = dati.map((r) => String(r.id));
    const fatte: (Row<R> | undefined)[] = new Array(dati.length);
    return {
      length: dati.length,
      at: (i) => (fatte[i] ??= createRow(table, ids[i], dati[i], i, 0)),
      ids,
    };
    // The columns are a dependency: a row made for the previous ones would list their cells.
  }, [modello, dati, table, colonne]);
}

/**
 * The application's spreadsheet-like table. It never calls the core: the owner gives the rows and receives every
 * committed edit, fill-down and pasted value through onCellEdit, sends its command and reloads `data`.
 */
export function GrigliaDati<R extends RigaGriglia>({
  tableId,
  columns,
  data,
  quickFilters,
  pinnedColumnIds,
  pinnedRightColumnIds,
  getCellKind,
  getLockedReason,
  onCellEdit,
  rowHeight = 32,
  emptyMessage = "No rows to show.",
}: ProprietaGriglia<R>) {
  const [sorting, setSorting] = useState<SortingState>([]);
  const [columnFilters, setColumnFilters] = useState<ColumnFiltersState>([]);
  const [columnVisibility, setColumnVisibility] = useState<VisibilityState>({});
  const [columnOrder, setColumnOrder] = useState<ColumnOrderState>(() =>
    columns.map((c) => c.id ?? String((c as { accessorKey?: string }).accessorKey ?? "")),
  );
  const [columnSizing, setColumnSizing] = useState<ColumnSizingState>({});
  const [filtriAttivi, setFiltriAttivi] = useState<ReadonlySet<string>>(() => new Set());
  const [attiva, setAttiva] = useState<IndirizzoCella | null>(null);
  const [inModifica, setInModifica] = useState<IndirizzoCella | null>(null);
  const [viste, setViste] = useState<VistaSalvata[]>(() => leggiViste(tableId));

  const righeDate = useMemo(() => righeFiltriRapidi(data, quickFilters, filtriAttivi), [data, quickFilters, filtriAttivi]);
  const fissate = useMemo(
    () => ({ left: [...(pinnedColumnIds ?? [])], right: [...(pinnedRightColumnIds ?? [])] }),
    [pinnedColumnIds, pinnedRightColumnIds],
  );

  const table = useReactTable<R>({
    data: righeDate,
    columns,
    getRowId: (r) => String(r.id),
    defaultColumn: COLONNA_PREDEFINITA as Partial<ColumnDef<R, unknown>>,
    state: { sorting, columnFilters, columnVisibility, columnOrder, columnSizing, columnPinning: fissate },
    onSortingChange: setSorting,
    onColumnFiltersChange: setColumnFilters,
    onColumnVisibilityChange: setColumnVisibility,
    onColumnOrderChange: setColumnOrder,
    onColumnSizingChange: setColumnSizing,
    columnResizeMode: "onChange",
    enableMultiSort: true,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getSortedRowModel: getSortedRowModel(),
  });

  const completo = sorting.length > 0 || columnFilters.length > 0;
  const righe = usaElencoRighe(table, righeDate, completo, `grid ${tableId}`);
  const idRighe = righe.ids;
  const sinistra = table.getLeftVisibleLeafColumns();
  const centro = table.getCenterVisibleLeafColumns();
  const destra = table.getRightVisibleLeafColumns();
  const colonne = useMemo(() => [...sinistra, ...centro, ...destra], [sinistra, centro, destra]);
  const idColonne = useMemo(() => colonne.map((c) => c.id), [colonne]);
  const larghezza = table.getTotalSize();
  const impronta = useMemo(() => JSON.stringify(columnSizing), [columnSizing]);

  const areaRef = useRef<HTMLDivElement>(null);
  // Where the grid is scrolled sideways and how wide it is, kept as they change; the rows are drawn again only when
  // the columns in view change. Before the grid is laid out the window's width stands in for its own, so that the
  // first rows are not drawn twice, once with every column.
  const vistaX = useRef({ sinistra: 0, larghezza: window.innerWidth });
  const [, ridisegnaColonne] = useReducer((n: number) => n + 1, 0);
  const soloInVista = righe.length > RIGHE_PER_COLONNE_IN_VISTA;
  const inVistaRef = useRef<(sinistra: number, larghezza: number) => string>(() => "");
  // Registered before the rows' own scroll handler, which draws them: the scroll offset is read before that.
  useLayoutEffect(() => {
    const el = areaRef.current;
    if (!el || !soloInVista) return;
    // Only the size observer reads the width: reading it on every scroll would lay the page out there and then.
    const aggiorna = (larghezza = vistaX.current.larghezza) => {
      if (el.scrollLeft === vistaX.current.sinistra && larghezza === vistaX.current.larghezza) return;
      const prima = inVistaRef.current(vistaX.current.sinistra, vistaX.current.larghezza);
      vistaX.current = { sinistra: el.scrollLeft, larghezza };
      if (inVistaRef.current(vistaX.current.sinistra, vistaX.current.larghezza) !== prima) ridisegnaColonne();
    };
    const scorre = () => aggiorna();
    aggiorna(el.clientWidth);
    const osservatore = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => aggiorna(el.clientWidth));
    osservatore?.observe(el);
    el.addEventListener("scroll", scorre, { passive: true });
    return () => {
      osservatore?.disconnect();
      el.removeEventListener("scroll", scorre);
    };
  }, [soloInVista]);
  const virtualizzatore = useVirtualizer({
    count: righe.length,
    getScrollElement: () => areaRef.current,
    estimateSize: () => rowHeight,
    overscan: RIGHE_OLTRE_IL_BORDO,
    scrollMargin: ALTEZZA_TESTATA,
    // The header stays on top of the rows, so a row scrolled into view must land below it.
    scrollPaddingStart: ALTEZZA_TESTATA,
    getItemKey: (i) => idRighe[i] ?? i,
  });

  // The handlers read the latest state through refs, so the row context below never changes identity with it.
  const stato = useRef({ attiva, idRighe, idColonne, righe, onCellEdit, colonne });
  stato.current = { attiva, idRighe, idColonne, righe, onCellEdit, colonne };

  const portaInVista = useCallback(
    (cella: IndirizzoCella) => {
      const i = stato.current.idRighe.indexOf(cella.rowId);
      if (i >= 0) virtualizzatore.scrollToIndex(i, { align: "auto" });
    },
    [virtualizzatore],
  );

  const muovi = useCallback(
    (direzione: Direzione) => {
      const { attiva: da, idRighe: r, idColonne: c } = stato.current;
      if (!da) return;
      const verso = cellaVicina(da, r, c, direzione);
      if (!verso) return;
      setAttiva(verso);
      portaInVista(verso);
    },
    [portaInVista],
  );

  const riempi = useCallback(() => {
    const { attiva: da, idRighe: r, righe: tutte, onCellEdit: invia } = stato.current;
    if (!da || !invia) return;
    const i = r.indexOf(da.rowId);
    if (i < 0) return;
    const riga = tutte.at(i);
    const testo = testoValore((riga.original as Record<string, unknown>)[da.columnId]);
    const modifica = modificaRiempimento(da, r, testo);
    if (modifica) invia(modifica.rowId, modifica.columnId, modifica.testo);
  }, []);

  const conferma = useCallback(
    (cella: IndirizzoCella, testo: string, poi?: Direzione) => {
      const colonna = stato.current.colonne.find((c) => c.id === cella.columnId);
      const inviato = testoDaConfermare(testo, !!colonna?.columnDef.meta?.data);
      setInModifica(null);
      if (poi) {
        const verso = cellaVicina(cella, stato.current.idRighe, stato.current.idColonne, poi);
        if (verso) {
          setAttiva(verso);
          portaInVista(verso);
        }
      }
      stato.current.onCellEdit?.(cella.rowId, cella.columnId, inviato);
    },
    [portaInVista],
  );

  const larghezzaFissate = table.getLeftTotalSize();
  const inVista = (sinistra: number, larghezzaVista: number) => {
    const da = sinistra + larghezzaFissate - LARGHEZZA_OLTRE_IL_BORDO;
    const a = sinistra + larghezzaVista + LARGHEZZA_OLTRE_IL_BORDO;
    return centro
      .filter((c) => {
        const x = larghezzaFissate + c.getStart("center");
        return x < a && x + c.getSize() > da;
      })
      .map((c) => c.id)
      .join(" ");
  };
  const idInVista = soloInVista ? inVista(vistaX.current.sinistra, vistaX.current.larghezza) : null;
  const idAttiva = attiva?.columnId;
  const idInModifica = inModifica?.columnId;
  const chiaveDisegno = `${idInVista ?? "*"}|${idAttiva ?? ""}|${idInModifica ?? ""}|${idColonne.join(" ")}`;
  const disegno = useMemo<ColonnaDisegnata<R>[]>(() => {
    if (idInVista === null) return colonne.map((colonna) => ({ colonna, spazio: 0 }));
    // The active and the edited cell stay drawn when scrolled out sideways: they keep the focus and the edit box.
    const tenute = new Set([...idInVista.split(" "), idAttiva, idInModifica]);
    const fuori = new Set(centro.map((c) => c.id).filter((id) => !tenute.has(id)));
    const esito: ColonnaDisegnata<R>[] = [];
    let saltato = 0;
    for (const colonna of colonne) {
      if (fuori.has(colonna.id)) {
        saltato += colonna.getSize();
        continue;
      }
      esito.push({ colonna, spazio: saltato });
      saltato = 0;
    }
    return esito;
    // The key names every input; the widths come in through the layout the columns are part of.
  }, [chiaveDisegno, impronta, colonne]);

  inVistaRef.current = inVista;

  const ctx = useMemo<ContestoRighe<R>>(
    () => ({
      colonne: disegno,
      tipoCella: getCellKind ?? tipoNormale,
      motivoBlocco: getLockedReason,
      attiva: setAttiva,
      iniziaModifica: (cella) => {
        setAttiva(cella);
        setInModifica(cella);
      },
      conferma,
      annullaModifica: () => setInModifica(null),
      muovi,
      riempi,
    }),
    [disegno, getCellKind, getLockedReason, conferma, muovi, riempi],
  );

  // The row was brought into view when the cell became active; sideways only the browser knows the layout.
  useEffect(() => {
    if (!attiva) return;
    const id = requestAnimationFrame(() => {
      areaRef.current
        ?.querySelector(`[data-cella="${CSS.escape(`${attiva.rowId}:${attiva.columnId}`)}"]`)
        ?.scrollIntoView({ block: "nearest", inline: "nearest" });
    });
    return () => cancelAnimationFrame(id);
  }, [attiva]);

  /** Whether a cell can be edited: its column is editable and its kind is not computed. */
  const modificabile = (cella: IndirizzoCella) => {
    const colonna = stato.current.colonne.find((c) => c.id === cella.columnId);
    const i = stato.current.idRighe.indexOf(cella.rowId);
    const riga = i >= 0 ? stato.current.righe.at(i) : undefined;
    return !!colonna?.columnDef.meta?.editable && !!riga && (getCellKind?.(riga.original, cella.columnId) ?? "normale") !== "calcolato";
  };

  // On a column without an editable cell the active cell has no element to hold the focus; the grid holds it, so
  // that the next key continues from there.
  const attivaSuColonnaModificabile = attiva ? !!colonne.find((c) => c.id === attiva.columnId)?.columnDef.meta?.editable : false;
  useEffect(() => {
    if (attiva && !attivaSuColonnaModificabile && !campoDiTesto(document.activeElement)) {
      areaRef.current?.focus({ preventScroll: true });
    }
  }, [attiva, attivaSuColonnaModificabile]);

  const salvaVista = (nome: string) => {
    const nuove = [...viste, creaVista(nome, { sorting, columnFilters, columnVisibility, columnOrder, columnSizing })];
    setViste(nuove);
    scriviViste(tableId, nuove);
  };
  const eliminaVista = (id: string) => {
    const nuove = viste.filter((v) => v.id !== id);
    setViste(nuove);
    scriviViste(tableId, nuove);
  };
  const applicaVista = (vista: VistaSalvata) => {
    const s = statoDaVista(
      vista,
      table.getAllLeafColumns().map((c) => c.id),
    );
    setSorting(s.sorting);
    setColumnFilters(s.columnFilters);
    setColumnVisibility(s.columnVisibility);
    setColumnOrder(s.columnOrder);
    setColumnSizing(s.columnSizing);
  };

  const elementi = virtualizzatore.getVirtualItems();
  // Rows are keyed by their index modulo the most rows ever drawn: a row that stays in view keeps its elements, and
  // one scrolled out hands its elements to the one scrolled in, so a jump of the scroll bar updates text in place
  // instead of building every row anew. They are listed in the order of those keys, so that no element is moved
  // either (the browser would style a moved row afresh); aria-rowindex gives the order on screen.
  const posti = useRef(0);
  posti.current = Math.max(posti.current, elementi.length);
  const modulo = posti.current;
  const inPosto = [...elementi].sort((a, b) => (a.index % modulo) - (b.index % modulo));
  const inizioRender = tempiAttivi() ? performance.now() : 0;
  useLayoutEffect(() => {
    if (inizioRender > 0) segna(`grid ${tableId}: render and commit ${(performance.now() - inizioRender).toFixed(1)} ms`);
  });
  const haBarra = !!quickFilters && quickFilters.length > 0;

  return (
    <div className="flex h-full min-h-0 flex-col overflow-hidden rounded-md border bg-card">
      {haBarra && (
        <BarraGriglia
          table={table}
          filtri={quickFilters}
          attivi={filtriAttivi}
          onCambiaFiltro={(id) =>
            setFiltriAttivi((prima) => {
              const dopo = new Set(prima);
              if (dopo.has(id)) dopo.delete(id);
              else dopo.add(id);
              return dopo;
            })
          }
          viste={{ views: viste, onSave: salvaVista, onApply: applicaVista, onDelete: eliminaVista }}
        />
      )}
      <div
        ref={areaRef}
        role="grid"
        aria-rowcount={righe.length}
        tabIndex={0}
        data-griglia={tableId}
        className="relative min-h-0 flex-1 overflow-auto outline-none focus-visible:ring-2 focus-visible:ring-inset focus-visible:ring-ring"
        // A focused cell is scrolled into view by the browser: not under the sticky header or the pinned columns.
        style={{ scrollPaddingTop: ALTEZZA_TESTATA, scrollPaddingLeft: table.getLeftTotalSize(), scrollPaddingRight: table.getRightTotalSize() }}
        onKeyDown={(e) => {
          // Keys from a cell are handled there; here only when the grid itself holds the focus: the active cell is
          // on a read-only column, or scrolled out of the rendered rows.
          const da = stato.current.attiva;
          if (e.target !== e.currentTarget || !da) return;
          const azione = azioneTastoCella(e, modificabile(da));
          if (!azione) return;
          e.preventDefault();
          if (azione.tipo === "muovi") muovi(azione.direzione);
          else if (azione.tipo === "riempi") riempi();
          else {
            setInModifica(da);
            portaInVista(da);
          }
        }}
        onScroll={(e) => {
          const el = e.currentTarget;
          const laterale = el.scrollLeft > 0;
          if (laterale !== el.hasAttribute("data-laterale")) el.toggleAttribute("data-laterale", laterale);
        }}
        onPaste={(e) => {
          const { attiva: da, idRighe: r, idColonne: c, onCellEdit: invia } = stato.current;
          if (campoDiTesto(e.target) || !da || !invia) return;
          const testo = e.clipboardData.getData("text/plain");
          if (testo === "") return;
          e.preventDefault();
          for (const m of modificheIncolla(dividiAppunti(testo), da, r, c)) invia(m.rowId, m.columnId, m.testo);
        }}
      >
        <IntestazioneGriglia
          table={table}
          larghezza={larghezza}
          dipendenze={[sorting, columnFilters, columnVisibility, columnOrder, columnSizing, fissate, columns, table.getState().columnSizingInfo]}
        />
        {righe.length === 0 ? (
          <div className="sticky left-0 flex h-32 w-full items-center justify-center px-4 text-center text-sm text-muted-foreground">
            {emptyMessage}
          </div>
        ) : (
          <div className="relative" style={{ height: virtualizzatore.getTotalSize(), width: larghezza, minWidth: "100%" }}>
            {inPosto.map((v) => {
              const riga = righe.at(v.index);
              const suRiga = (c: IndirizzoCella | null) => (c && c.rowId === riga.id ? c.columnId : null);
              return (
                <Riga
                  key={v.index % modulo}
                  indice={v.index}
                  riga={riga}
                  inizio={v.start - ALTEZZA_TESTATA}
                  altezza={rowHeight}
                  impronta={impronta}
                  colonnaAttiva={suRiga(attiva)}
                  colonnaInModifica={suRiga(inModifica)}
                  ctx={ctx}
                />
              );
            })}
          </div>
        )}
      </div>
    </div>
  );
}
