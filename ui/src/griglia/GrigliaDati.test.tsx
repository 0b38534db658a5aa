import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { TooltipProvider } from "@/componenti";
import { GrigliaDati } from "./GrigliaDati";
import type { ColonnaGriglia, FiltroRapido } from "./tipi";

interface Riga {
  id: string;
  uid: string;
  nome: string;
  inizio: string | null;
  bac: number;
  critico: boolean;
}

const RIGHE: Riga[] = Array.from({ length: 5 }, (_, i) => ({
  id: String(i + 1),
  uid: String(i + 1),
  nome: `Task ${i + 1}`,
  inizio: i === 0 ? "2024-03-05" : null,
  bac: (i + 1) * 100,
  critico: i % 2 === 0,
}));

const COLONNE: ColonnaGriglia<Riga>[] = [
  { id: "uid", accessorKey: "uid", header: "UID" },
  { id: "nome", accessorKey: "nome", header: "Name", meta: { editable: true } },
  { id: "inizio", accessorKey: "inizio", header: "Start", meta: { editable: true, data: true, placeholder: "YYYY-MM-DD" } },
  { id: "bac", accessorKey: "bac", header: "BAC", meta: { align: "right" } },
];

const FILTRI: FiltroRapido<Riga>[] = [{ id: "critici", label: "Critical", predicate: (r) => r.critico }];

// jsdom lays nothing out: the scroll area needs a height for the virtualised rows to be drawn at all.
const altezza = Object.getOwnPropertyDescriptor(HTMLElement.prototype, "clientHeight");
beforeAll(() => {
  // Nor does it scroll: a scroll asked by the grid moves the offset and tells the grid, as the browser does.
  HTMLElement.prototype.scrollTo = function (this: HTMLElement, dove?: ScrollToOptions | number) {
    if (typeof dove === "object" && dove.top !== undefined) this.scrollTop = dove.top;
    if (typeof dove === "object" && dove.left !== undefined) this.scrollLeft = dove.left;
    this.dispatchEvent(new Event("scroll"));
  } as typeof HTMLElement.prototype.scrollTo;
  Object.defineProperty(HTMLElement.prototype, "clientHeight", { configurable: true, get: () => 600 });
  Object.defineProperty(HTMLElement.prototype, "clientWidth", { configurable: true, get: () => 800 });
});
afterAll(() => {
  if (altezza) Object.defineProperty(HTMLElement.prototype, "clientHeight", altezza);
});
afterEach(() => {
  cleanup();
  localStorage.clear();
});

function griglia(props: Partial<Parameters<typeof GrigliaDati<Riga>>[0]> = {}) {
  const onCellEdit = vi.fn();
  render(
    <TooltipProvider>
      <GrigliaDati<Riga> tableId="prova" columns={COLONNE} data={RIGHE} onCellEdit={onCellEdit} {...props} />
    </TooltipProvider>,
  );
  return { onCellEdit };
}

const righe = () => screen.getAllByRole("row").slice(1);
const cella = (riga: number, colonna: number) => within(righe()[riga]).getAllByRole("gridcell")[colonna];
const attiva = () => document.querySelector("[data-attiva]") as HTMLElement;

describe("data grid", () => {
  test("an empty list shows the table's message and no body row", () => {
    griglia({ data: [], emptyMessage: "No assignment." });
    expect(screen.getByText("No assignment.")).toBeTruthy();
    expect(righe()).toHaveLength(0);
    expect(screen.getByRole("grid").getAttribute("aria-rowcount")).toBe("0");
  });

  test("Enter edits the active cell, Enter again commits and moves down", () => {
    const { onCellEdit } = griglia();
    fireEvent.click(within(cella(0, 1)).getByText("Task 1"));
    fireEvent.keyDown(attiva(), { key: "Enter" });
    const box = screen.getByRole("textbox", { name: "Cell value" }) as HTMLInputElement;
    expect(box.value).toBe("Task 1");
    fireEvent.change(box, { target: { value: "Scavo" } });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(onCellEdit).toHaveBeenCalledTimes(1);
    expect(onCellEdit).toHaveBeenCalledWith("1", "nome", "Scavo");
    expect(attiva().textContent).toBe("Task 2");
  });

  test("Escape after typing sends nothing", () => {
    const { onCellEdit } = griglia();
    fireEvent.click(within(cella(1, 1)).getByText("Task 2"));
    fireEvent.keyDown(attiva(), { key: "F2" });
    const box = screen.getByRole("textbox", { name: "Cell value" });
    fireEvent.change(box, { target: { value: "changed" } });
    fireEvent.keyDown(box, { key: "Escape" });
    expect(onCellEdit).not.toHaveBeenCalled();
    expect(screen.queryByRole("textbox", { name: "Cell value" })).toBeNull();
  });

  test("a date cell sends the normalised day for 5.3.2024 and the text as typed for tomorrow", () => {
    const { onCellEdit } = griglia();
    fireEvent.click(within(cella(1, 2)).getByText("YYYY-MM-DD"));
    fireEvent.keyDown(attiva(), { key: "Enter" });
    let box = screen.getByRole("textbox", { name: "Cell value" });
    fireEvent.change(box, { target: { value: "5.3.2024" } });
    fireEvent.keyDown(box, { key: "Tab" });
    expect(onCellEdit).toHaveBeenLastCalledWith("2", "inizio", "2024-03-05");
    fireEvent.click(within(cella(2, 2)).getByText("YYYY-MM-DD"));
    fireEvent.keyDown(attiva(), { key: "Enter" });
    box = screen.getByRole("textbox", { name: "Cell value" });
    fireEvent.change(box, { target: { value: "tomorrow" } });
    fireEvent.blur(box);
    expect(onCellEdit).toHaveBeenLastCalledWith("3", "inizio", "tomorrow");
  });

  test("Ctrl+D copies the active value into the row below; nothing from the last row", () => {
    const { onCellEdit } = griglia();
    fireEvent.click(within(cella(0, 1)).getByText("Task 1"));
    fireEvent.keyDown(attiva(), { key: "d", ctrlKey: true });
    expect(onCellEdit).toHaveBeenCalledWith("2", "nome", "Task 1");
    fireEvent.click(within(cella(4, 1)).getByText("Task 5"));
    fireEvent.keyDown(attiva(), { key: "d", ctrlKey: true });
    expect(onCellEdit).toHaveBeenCalledTimes(1);
  });

  test("a pasted block goes right and down of the active cell, one call per cell in reading order", () => {
    const { onCellEdit } = griglia();
    fireEvent.click(within(cella(3, 2)).getByText("YYYY-MM-DD"));
    fireEvent.paste(attiva(), { clipboardData: { getData: () => "2024-01-01\t7\r\n2024-01-02\t8\r\n2024-01-03\t9\r\n" } });
    expect(onCellEdit.mock.calls).toEqual([
      ["4", "inizio", "2024-01-01"],
      ["4", "bac", "7"],
      ["5", "inizio", "2024-01-02"],
      ["5", "bac", "8"],
    ]);
  });

  test("arrow keys move from an editable cell onto a read-only column and on from there", () => {
    griglia();
    fireEvent.click(within(cella(0, 2)).getByText("2024-03-05"));
    fireEvent.keyDown(attiva(), { key: "ArrowRight" });
    expect(attiva()).toBeNull();
    fireEvent.keyDown(screen.getByRole("grid"), { key: "ArrowLeft" });
    expect(attiva().textContent).toContain("2024-03-05");
  });

  test("a click on a text header sorts ascending, then descending, then not at all", () => {
    griglia();
    const titolo = screen.getByRole("button", { name: "Sort by Name" });
    fireEvent.click(titolo);
    fireEvent.click(titolo);
    expect(within(righe()[0]).getByText("Task 5")).toBeTruthy();
    fireEvent.click(titolo);
    expect(within(righe()[0]).getByText("Task 1")).toBeTruthy();
  });

  test("a quick filter keeps the rows that satisfy it, and turning it off shows them all again", () => {
    griglia({ quickFilters: FILTRI });
    fireEvent.click(screen.getByRole("button", { name: "Critical" }));
    expect(righe()).toHaveLength(3);
    fireEvent.click(screen.getByRole("button", { name: "Critical" }));
    expect(righe()).toHaveLength(5);
  });

  test("the filter box under a text column keeps the rows that contain the text in any case", () => {
    griglia();
    fireEvent.change(screen.getByRole("textbox", { name: "Filter Name" }), { target: { value: "TASK 3" } });
    expect(righe()).toHaveLength(1);
  });

  describe("a long list", () => {
    const molte = (n: number): Riga[] =>
      Array.from({ length: n }, (_, i) => ({ id: String(i + 1), uid: String(i + 1), nome: `Task ${i + 1}`, inizio: null, bac: i, critico: false }));
    const griglia_ = () => screen.getByRole("grid");
    const scorri = (dove: { top?: number; left?: number }) =>
      act(() => {
        if (dove.top !== undefined) griglia_().scrollTop = dove.top;
        if (dove.left !== undefined) griglia_().scrollLeft = dove.left;
        fireEvent.scroll(griglia_());
      });
    const testi = (colonna: string) => [...document.querySelectorAll(`[data-cella$=":${colonna}"]`)].map((c) => c.textContent);

    test("the active cell scrolled out and back in is active and focused again; meanwhile the keys act on it", () => {
      griglia({ data: molte(300) });
      fireEvent.click(within(cella(1, 1)).getByText("Task 2"));
      expect(document.activeElement).toBe(attiva());
      scorri({ top: 32 * 200 });
      expect(testi("nome")).not.toContain("Task 2");
      // The elements that showed it now show other rows: none of them is active or holds the focus.
      expect(attiva()).toBeNull();
      expect(document.activeElement).toBe(griglia_());
      expect(document.querySelector('[data-cella$=":nome"] [tabindex]:focus')).toBeNull();
      scorri({ top: 0 });
      expect(attiva().textContent).toBe("Task 2");
      expect(document.activeElement).toBe(attiva());
      scorri({ top: 32 * 200 });
      // Enter from the grid opens the active cell, brought back into view, not the one drawn in its place.
      act(() => {
        fireEvent.keyDown(griglia_(), { key: "Enter" });
      });
      expect((screen.getByRole("textbox", { name: "Cell value" }) as HTMLInputElement).value).toBe("Task 2");
    });

    test("rows scrolled in reuse the drawn elements and are listed with their place in the list", () => {
      griglia({ data: molte(300) });
      const prima = righe();
      scorri({ top: 32 * 150 });
      expect(prima.every((r) => r.isConnected)).toBe(true);
      const posti = righe().map((r) => Number(r.getAttribute("aria-rowindex")));
      const testo = righe().map((r) => within(r).getAllByRole("gridcell")[0].textContent);
      expect(testo).toEqual(posti.map(String));
      expect(Math.min(...posti)).toBeGreaterThan(140);
    });

    const larghe: ColonnaGriglia<Riga>[] = [
      ...COLONNE,
      ...Array.from({ length: 10 }, (_, i) => ({
        id: `extra${i}`,
        header: `Extra ${i}`,
        size: 150,
        cell: ({ row }: { row: { original: Riga } }) => `${row.original.uid}/${i}`,
      })),
    ];

    test("past a thousand rows only the columns in view are drawn; sideways scrolling draws the others", () => {
      griglia({ data: molte(1500), columns: larghe });
      expect(testi("nome").length).toBeGreaterThan(0);
      expect(testi("extra9")).toHaveLength(0);
      scorri({ left: 1500 });
      expect(testi("extra9").length).toBeGreaterThan(0);
      expect(testi("nome")).toHaveLength(0);
      // Each row still spans the whole width: the columns left out leave their room.
      const riga = righe()[0];
      const spazi = [...riga.children].filter((c) => !c.hasAttribute("role"));
      expect(spazi.length).toBeGreaterThan(0);
    });

    test("the active cell stays drawn, and keeps the keys, when scrolled out sideways", () => {
      griglia({ data: molte(1500), columns: larghe });
      fireEvent.click(within(cella(0, 1)).getByText("Task 1"));
      scorri({ left: 1500 });
      expect(attiva().textContent).toBe("Task 1");
      fireEvent.keyDown(attiva(), { key: "ArrowDown" });
      expect(attiva().textContent).toBe("Task 2");
    });

    test("a short list draws every column", () => {
      griglia({ data: molte(10), columns: larghe });
      expect(testi("extra9")).toHaveLength(10);
    });
  });

  describe("a row's actions pinned at the right edge", () => {
    // The actions are defined between other columns: pinned right, they are drawn last whatever the order.
    const conAzioni: ColonnaGriglia<Riga>[] = [
      COLONNE[0],
      {
        id: "azioni",
        header: "Actions",
        size: 90,
        meta: { filterable: false },
        cell: ({ row }) => <button type="button">{`Archive ${row.original.uid}`}</button>,
      },
      ...COLONNE.slice(1),
      ...Array.from({ length: 8 }, (_, i) => ({ id: `extra${i}`, header: `Extra ${i}`, size: 150 })),
    ];

    test.each([
      { nome: "a short list", quante: 5 },
      { nome: "a list long enough to draw only the columns in view", quante: 1500 },
    ])("$nome: the column sticks to the right edge in every row and in the header", ({ quante }) => {
      griglia({ columns: conAzioni, pinnedRightColumnIds: ["azioni"], data: Array.from({ length: quante }, (_, i) => ({ ...RIGHE[i % 5], id: String(i + 1), uid: String(i + 1) })) });
      for (const r of righe()) {
        const ultima = within(r).getAllByRole("gridcell").at(-1) as HTMLElement;
        expect(ultima.textContent).toBe(`Archive ${r.getAttribute("aria-rowindex")}`);
        expect(ultima.className).toMatch(/(^| )sticky( |$)/);
        expect(ultima.style.right).toBe("0px");
      }
      const titoli = screen.getAllByRole("columnheader");
      const ultimo = titoli.at(-1) as HTMLElement;
      expect(ultimo.textContent).toBe("Actions");
      expect([ultimo.style.position, ultimo.style.right]).toEqual(["sticky", "0px"]);
      // Whatever is scrolled into view stops clear of it.
      expect(screen.getByRole("grid").style.scrollPaddingRight).toBe("90px");
    });

    test("without a column pinned right, the columns keep their order and none sticks to the right", () => {
      griglia({ columns: conAzioni });
      const celle = within(righe()[0]).getAllByRole("gridcell");
      expect(celle[1].textContent).toBe("Archive 1");
      expect(celle.every((c) => c.style.right === "")).toBe(true);
    });
  });
});
