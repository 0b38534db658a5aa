import { beforeEach, describe, expect, test } from "vitest";
import { chiaveViste, creaVista, leggiViste, scriviViste, statoDaVista, type StatoVista } from "./viste";

const STATO: StatoVista = {
  sorting: [{ id: "bac", desc: true }],
  columnFilters: [{ id: "wbs", value: "1.2" }],
  columnVisibility: { metodoEv: false },
  columnOrder: ["uid", "nome", "wbs", "bac", "metodoEv"],
  columnSizing: { nome: 300 },
};

beforeEach(() => localStorage.clear());

describe("reading the stored list", () => {
  test.each([
    { nome: "nothing stored", testo: null, attese: 0 },
    { nome: "text that is not JSON", testo: "{not json", attese: 0 },
    { nome: "JSON that is not a list", testo: '{"id":"vista-1","name":"x"}', attese: 0 },
    { nome: "a list with one entry that is not a view", testo: '[{"id":"vista-1","name":"A"},42]', attese: 1 },
  ])("$nome", ({ testo, attese }) => {
    if (testo !== null) localStorage.setItem(chiaveViste("task-evm"), testo);
    expect(leggiViste("task-evm")).toHaveLength(attese);
  });

  test("each table has its own key", () => {
    scriviViste("risorse", [creaVista("Mine", STATO, 1)]);
    expect(localStorage.getItem("orvana.viste-salvate.risorse")).not.toBeNull();
    expect(leggiViste("task-evm")).toEqual([]);
  });
});

describe("saving", () => {
  test("the name is trimmed and the id carries the moment of saving", () => {
    const v = creaVista("  Late tasks  ", STATO, 1718000000000);
    expect(v.name).toBe("Late tasks");
    expect(v.id).toBe("vista-1718000000000");
    expect(Object.keys(v)).toEqual(["id", "name", "sorting", "columnFilters", "columnVisibility", "columnOrder", "columnSizing"]);
  });

  test("two views with the same name both survive a round trip, and deleting one keeps the other", () => {
    const viste = [creaVista("Same", STATO, 1), creaVista("Same", STATO, 2)];
    scriviViste("task-evm", viste);
    expect(leggiViste("task-evm").map((v) => v.id)).toEqual(["vista-1", "vista-2"]);
    scriviViste(
      "task-evm",
      viste.filter((v) => v.id !== "vista-1"),
    );
    expect(leggiViste("task-evm").map((v) => v.id)).toEqual(["vista-2"]);
  });

  test("a save after unreadable text replaces it with a valid list of one view", () => {
    localStorage.setItem(chiaveViste("task-evm"), "garbage");
    scriviViste("task-evm", [...leggiViste("task-evm"), creaVista("Only", STATO, 3)]);
    expect(JSON.parse(localStorage.getItem(chiaveViste("task-evm"))!)).toHaveLength(1);
  });
});

describe("applying", () => {
  test("a view restores exactly its five settings", () => {
    const v = creaVista("X", STATO, 1);
    expect(statoDaVista(v, STATO.columnOrder)).toEqual(STATO);
  });

  test("settings that name a column the table no longer has are left out, the rest applies", () => {
    const v = creaVista("X", STATO, 1);
    const senzaMetodo = ["uid", "nome", "wbs", "bac"];
    expect(statoDaVista(v, senzaMetodo)).toEqual({ ...STATO, columnVisibility: {}, columnOrder: senzaMetodo });
    const senzaBac = ["uid", "nome", "wbs", "metodoEv"];
    expect(statoDaVista(v, senzaBac).sorting).toEqual([]);
  });

  test("an entry missing a setting applies it as empty", () => {
    const parziale = { id: "vista-9", name: "old" } as ReturnType<typeof creaVista>;
    expect(statoDaVista(parziale, ["a"])).toEqual({
      sorting: [],
      columnFilters: [],
      columnVisibility: {},
      columnOrder: [],
      columnSizing: {},
    });
  });
});
