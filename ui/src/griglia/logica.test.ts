import { describe, expect, test } from "vitest";
import {
  createTable,
  functionalUpdate,
  getCoreRowModel,
  getFilteredRowModel,
  getSortedRowModel,
  type ColumnDef,
  type TableState,
} from "@tanstack/react-table";
import {
  azioneTastoCella,
  azioneTastoEditor,
  cellaVicina,
  COLONNA_PREDEFINITA,
  dividiAppunti,
  modificaRiempimento,
  modificheIncolla,
  righeFiltriRapidi,
  spostaColonna,
  testoDaConfermare,
  type TastoPremuto,
} from "./logica";
import { FILTRI_RAPIDI_TASK, TABELLE_GRIGLIA, tipoCellaScope, type RigaFiltriTask } from "./tabelle";

interface Riga {
  id: string;
  nome: string | null;
  bac: number | null;
  wbs: string;
}

const RIGHE: Riga[] = [
  { id: "1", nome: "Scavo", bac: 300, wbs: "1.2" },
  { id: "2", nome: "abc fondazioni", bac: 100, wbs: "1.1" },
  { id: "3", nome: null, bac: 200, wbs: "1.2" },
  { id: "4", nome: "Posa ABC", bac: 1234.5, wbs: "2" },
  { id: "5", nome: "Tetto aBc", bac: null, wbs: "1.1" },
];

const COLONNE: ColumnDef<Riga, unknown>[] = [
  { id: "nome", accessorKey: "nome", header: "Name" },
  { id: "bac", accessorKey: "bac", header: "BAC" },
  { id: "wbs", accessorKey: "wbs", header: "WBS" },
  { id: "azioni", header: "", cell: () => null },
];

/** A headless table with the grid's own column defaults and sorting options. */
function tabella() {
  let stato = {} as TableState;
  const t = createTable<Riga>({
    data: RIGHE,
    columns: COLONNE,
    getRowId: (r) => r.id,
    defaultColumn: COLONNA_PREDEFINITA as Partial<ColumnDef<Riga, unknown>>,
    enableMultiSort: true,
    state: {},
    onStateChange: (u) => {
      stato = functionalUpdate(u, stato);
      t.setOptions((o) => ({ ...o, state: stato }));
    },
    renderFallbackValue: null,
    getCoreRowModel: getCoreRowModel(),
    getFilteredRowModel: getFilteredRowModel(),
    getSortedRowModel: getSortedRowModel(),
  });
  stato = t.initialState;
  t.setOptions((o) => ({ ...o, state: stato }));
  const clic = (id: string, shiftKey = false) => t.getColumn(id)!.getToggleSortingHandler()!({ shiftKey } as unknown);
  const ids = () => t.getRowModel().rows.map((r) => r.id);
  return { t, clic, ids };
}

describe("sort cycle", () => {
  test.each([
    { nome: "text header: ascending, descending, off", colonna: "nome", attesi: ["asc", "desc", undefined] },
    { nome: "number header: descending first", colonna: "bac", attesi: ["desc", "asc", undefined] },
  ])("$nome", ({ colonna, attesi }) => {
    const { t, clic } = tabella();
    for (const atteso of attesi) {
      clic(colonna);
      expect(t.getState().sorting.find((s) => s.id === colonna)?.desc).toBe(atteso === undefined ? undefined : atteso === "desc");
    }
    expect(t.getState().sorting).toEqual([]);
  });

  test("shift+click adds a second key: by WBS, then by BAC within one WBS", () => {
    const { t, clic, ids } = tabella();
    clic("wbs");
    clic("bac", true);
    expect(t.getState().sorting).toEqual([
      { id: "wbs", desc: false },
      { id: "bac", desc: true },
    ]);
    expect(ids()).toEqual(["2", "5", "1", "3", "4"]);
  });

  test("a plain click on another header replaces the sort", () => {
    const { t, clic } = tabella();
    clic("wbs");
    clic("bac");
    expect(t.getState().sorting).toEqual([{ id: "bac", desc: true }]);
  });

  test("a column without a field cannot be sorted", () => {
    const { t } = tabella();
    expect(t.getColumn("azioni")!.getCanSort()).toBe(false);
  });
});

describe("column filter", () => {
  test.each([
    { nome: "text matches by containment whatever the case; empty values drop out", colonna: "nome", filtro: "abc", attesi: ["2", "4", "5"] },
    { nome: "a number matches its own digits", colonna: "bac", filtro: "30", attesi: ["1"] },
    { nome: "a number matches with an Italian decimal comma", colonna: "bac", filtro: "34,5", attesi: ["4"] },
    { nome: "a number matches with a decimal point", colonna: "bac", filtro: "1234.5", attesi: ["4"] },
    { nome: "a WBS prefix matches the codes that contain it", colonna: "wbs", filtro: "1.", attesi: ["1", "2", "3", "5"] },
  ])("$nome", ({ colonna, filtro, attesi }) => {
    const { t, ids } = tabella();
    t.getColumn(colonna)!.setFilterValue(filtro);
    expect(ids()).toEqual(attesi);
  });

  test("an emptied box removes the filter", () => {
    const { t, ids } = tabella();
    t.getColumn("nome")!.setFilterValue("abc");
    t.getColumn("nome")!.setFilterValue("");
    expect(t.getState().columnFilters).toEqual([]);
    expect(ids()).toHaveLength(5);
  });
});

describe("quick filters", () => {
  const righe: (RigaFiltriTask & { id: string })[] = [
    { id: "a", cpiLight: "rosso", spiLight: "verde", critico: true, milestone: false },
    { id: "b", cpiLight: "verde", spiLight: "giallo", critico: false, milestone: true },
    { id: "c", cpiLight: "verde", spiLight: "nd", critico: true, milestone: true },
    { id: "d", cpiLight: "nd", spiLight: "verde", critico: false, milestone: false },
  ];
  test.each([
    { nome: "none active keeps every row", attivi: [], attesi: ["a", "b", "c", "d"] },
    { nome: "off-threshold is red or yellow on CPI or SPI", attivi: ["fuori-soglia"], attesi: ["a", "b"] },
    { nome: "two active filters combine with AND", attivi: ["critici", "milestone"], attesi: ["c"] },
    { nome: "three active filters can leave nothing", attivi: ["fuori-soglia", "critici", "milestone"], attesi: [] },
  ])("$nome", ({ attivi, attesi }) => {
    expect(righeFiltriRapidi(righe, FILTRI_RAPIDI_TASK, new Set(attivi)).map((r) => r.id)).toEqual(attesi);
  });

  test("with none active the same array comes back, so the table is not rebuilt", () => {
    expect(righeFiltriRapidi(righe, FILTRI_RAPIDI_TASK, new Set())).toBe(righe);
  });
});

describe("clipboard text", () => {
  test.each([
    { nome: "tabs split values, line feeds split lines", testo: "a\tb\nc\td", attesi: [["a", "b"], ["c", "d"]] },
    { nome: "carriage returns vanish and the closing line feed adds no line", testo: "a\tb\r\nc\td\r\n", attesi: [["a", "b"], ["c", "d"]] },
    { nome: "empty lines are dropped", testo: "a\n\n\nb\n", attesi: [["a"], ["b"]] },
    { nome: "an empty value between two tabs is kept", testo: "a\t\tc", attesi: [["a", "", "c"]] },
    { nome: "a line of tabs only is not empty", testo: "\t", attesi: [["", ""]] },
    { nome: "a single value", testo: "42", attesi: [["42"]] },
  ])("$nome", ({ testo, attesi }) => {
    expect(dividiAppunti(testo)).toEqual(attesi);
  });
});

describe("paste destinations", () => {
  const righe = ["r1", "r2", "r3", "r4"];
  const colonne = ["a", "b", "c"];
  test.each([
    {
      nome: "a 2×2 block lands right and down of the active cell in reading order",
      attiva: { rowId: "r1", columnId: "a" },
      blocco: [["1", "2"], ["3", "4"]],
      attese: ["r1/a=1", "r1/b=2", "r2/a=3", "r2/b=4"],
    },
    {
      nome: "second-to-last row, last column: only the first value of the first two lines",
      attiva: { rowId: "r3", columnId: "c" },
      blocco: [["1", "2"], ["3", "4"], ["5", "6"]],
      attese: ["r3/c=1", "r4/c=3"],
    },
    {
      nome: "an empty value clears its cell",
      attiva: { rowId: "r2", columnId: "b" },
      blocco: [["", "x"]],
      attese: ["r2/b=", "r2/c=x"],
    },
    {
      nome: "an active cell no longer displayed takes nothing",
      attiva: { rowId: "gone", columnId: "a" },
      blocco: [["1"]],
      attese: [],
    },
  ])("$nome", ({ attiva, blocco, attese }) => {
    expect(modificheIncolla(blocco, attiva, righe, colonne).map((m) => `${m.rowId}/${m.columnId}=${m.testo}`)).toEqual(attese);
  });
});

describe("fill-down", () => {
  const righe = ["r1", "r2", "r3"];
  test.each([
    { nome: "copies into the row below, same column", attiva: { rowId: "r1", columnId: "nome" }, attesa: { rowId: "r2", columnId: "nome", testo: "v" } },
    { nome: "sends nothing from the last displayed row", attiva: { rowId: "r3", columnId: "nome" }, attesa: null },
    { nome: "sends nothing from a row no longer displayed", attiva: { rowId: "r9", columnId: "nome" }, attesa: null },
  ])("$nome", ({ attiva, attesa }) => {
    expect(modificaRiempimento(attiva, righe, "v")).toEqual(attesa);
  });
});

describe("moving the active cell", () => {
  const righe = ["r1", "r2", "r3"];
  const colonne = ["a", "b"];
  test.each([
    { nome: "down", da: { rowId: "r1", columnId: "a" }, verso: "giu" as const, attesa: { rowId: "r2", columnId: "a" } },
    { nome: "up at the first row stays", da: { rowId: "r1", columnId: "b" }, verso: "su" as const, attesa: { rowId: "r1", columnId: "b" } },
    { nome: "right at the last column stays (no wrapping)", da: { rowId: "r2", columnId: "b" }, verso: "destra" as const, attesa: { rowId: "r2", columnId: "b" } },
    { nome: "left", da: { rowId: "r2", columnId: "b" }, verso: "sinistra" as const, attesa: { rowId: "r2", columnId: "a" } },
    { nome: "down at the last row stays", da: { rowId: "r3", columnId: "a" }, verso: "giu" as const, attesa: { rowId: "r3", columnId: "a" } },
    { nome: "a row filtered out does not move", da: { rowId: "r7", columnId: "a" }, verso: "giu" as const, attesa: null },
    { nome: "a hidden column does not move", da: { rowId: "r1", columnId: "z" }, verso: "destra" as const, attesa: null },
  ])("$nome", ({ da, verso, attesa }) => {
    expect(cellaVicina(da, righe, colonne, verso)).toEqual(attesa);
  });
});

const tasto = (key: string, mod: Partial<TastoPremuto> = {}): TastoPremuto => ({
  key,
  ctrlKey: false,
  metaKey: false,
  shiftKey: false,
  altKey: false,
  ...mod,
});

describe("keys on the active cell", () => {
  test.each([
    { nome: "F2 edits an editable cell", t: tasto("F2"), modificabile: true, attesa: { tipo: "modifica" } },
    { nome: "Enter edits an editable cell", t: tasto("Enter"), modificabile: true, attesa: { tipo: "modifica" } },
    { nome: "F2 on a locked cell does nothing", t: tasto("F2"), modificabile: false, attesa: null },
    { nome: "arrow down moves", t: tasto("ArrowDown"), modificabile: false, attesa: { tipo: "muovi", direzione: "giu" } },
    { nome: "Ctrl with an arrow moves the same way", t: tasto("ArrowLeft", { ctrlKey: true }), modificabile: true, attesa: { tipo: "muovi", direzione: "sinistra" } },
    { nome: "Cmd with an arrow moves the same way", t: tasto("ArrowUp", { metaKey: true }), modificabile: true, attesa: { tipo: "muovi", direzione: "su" } },
    { nome: "Ctrl+D fills down", t: tasto("d", { ctrlKey: true }), modificabile: true, attesa: { tipo: "riempi" } },
    { nome: "Cmd+D fills down, Shift or not", t: tasto("D", { metaKey: true, shiftKey: true }), modificabile: false, attesa: { tipo: "riempi" } },
    { nome: "typing a character does not start editing", t: tasto("a"), modificabile: true, attesa: null },
    { nome: "Tab is left to the browser", t: tasto("Tab"), modificabile: true, attesa: null },
    { nome: "Ctrl+C is left to the browser", t: tasto("c", { ctrlKey: true }), modificabile: true, attesa: null },
    { nome: "Alt with an arrow is left to the browser", t: tasto("ArrowLeft", { altKey: true }), modificabile: true, attesa: null },
  ])("$nome", ({ t, modificabile, attesa }) => {
    expect(azioneTastoCella(t, modificabile)).toEqual(attesa);
  });
});

describe("keys in the edit box", () => {
  test.each([
    { nome: "Enter commits and moves down", t: tasto("Enter"), attesa: { tipo: "conferma", direzione: "giu" } },
    { nome: "Tab commits and moves right", t: tasto("Tab"), attesa: { tipo: "conferma", direzione: "destra" } },
    { nome: "Shift+Tab commits and moves left", t: tasto("Tab", { shiftKey: true }), attesa: { tipo: "conferma", direzione: "sinistra" } },
    { nome: "Escape drops the edit", t: tasto("Escape"), attesa: { tipo: "annulla" } },
    { nome: "arrows move the caret, not the cell", t: tasto("ArrowDown"), attesa: null },
  ])("$nome", ({ t, attesa }) => {
    expect(azioneTastoEditor(t)).toEqual(attesa);
  });
});

describe("committed text", () => {
  test.each([
    { nome: "a date column normalises a readable date", testo: "5.3.2024", data: true, atteso: "2024-03-05" },
    { nome: "a date column passes an unreadable text on unchanged", testo: "tomorrow", data: true, atteso: "tomorrow" },
    { nome: "a date column passes the empty text on", testo: "", data: true, atteso: "" },
    { nome: "other columns send the text as typed", testo: "5.3.2024", data: false, atteso: "5.3.2024" },
  ])("$nome", ({ testo, data, atteso }) => {
    expect(testoDaConfermare(testo, data)).toBe(atteso);
  });
});

describe("reordering by drag", () => {
  test.each([
    { nome: "rightwards: the dragged column takes the target's place", trascinata: "a", bersaglio: "c", atteso: ["b", "c", "a", "d"] },
    { nome: "leftwards", trascinata: "d", bersaglio: "b", atteso: ["a", "d", "b", "c"] },
    { nome: "dropped on itself nothing changes", trascinata: "b", bersaglio: "b", atteso: ["a", "b", "c", "d"] },
    { nome: "an unknown target changes nothing", trascinata: "b", bersaglio: "x", atteso: ["a", "b", "c", "d"] },
  ])("$nome", ({ trascinata, bersaglio, atteso }) => {
    expect(spostaColonna(["a", "b", "c", "d"], trascinata, bersaglio)).toEqual(atteso);
  });
});

describe("cell kinds of the tables", () => {
  test.each([
    { nome: "a task's editable column is an input", tabella: "task-evm" as const, colonna: "durataGiorni", tipo: "input" },
    { nome: "a task's read-only column is plain", tabella: "task-evm" as const, colonna: "bac", tipo: "normale" },
    { nome: "the planned cost of a resource is computed", tabella: "risorse" as const, colonna: "costoPianificato", tipo: "calcolato" },
    { nome: "an assignment's hours are computed", tabella: "assegnazioni" as const, colonna: "orePianificate", tipo: "calcolato" },
    { nome: "a change request has no input", tabella: "change-request" as const, colonna: "motivo", tipo: "normale" },
  ])("$nome", ({ tabella, colonna, tipo }) => {
    expect(TABELLE_GRIGLIA[tabella].getCellKind({}, colonna)).toBe(tipo);
  });

  test.each([
    { nome: "a user who may manage baselines edits the scope note", puo: true, tipo: "input" },
    { nome: "anyone else reads it", puo: false, tipo: "normale" },
  ])("$nome", ({ puo, tipo }) => {
    expect(tipoCellaScope(puo)({}, "nota")).toBe(tipo);
  });
});
