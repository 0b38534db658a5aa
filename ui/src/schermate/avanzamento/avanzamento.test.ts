import { afterEach, describe, expect, test, vi } from "vitest";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
}));
const {
  TITOLO_SENZA_ALLEGATO,
  argomentiRegistrazione,
  formatoDimensione,
  inviaProposta,
  moduloIniziale,
  segnapostoAc,
  suggerimentoAc,
  suggerimentoDaIndice,
  indiceTariffe,
} = await import("./avanzamento");

afterEach(() => {
  comandoGrezzo.mockReset();
  storeToast.setState({ toasts: [] });
});

const riga = { uid: "7", nome: "Scavo", pct: 33.4, inizioEffettivo: null, fineEffettiva: null, statoUltimaVoce: null, notaUltimaVoce: null, ac: 0 };
const risorse = [
  { id: 1, tariffa: 45, costoOrarioReale: 50 },
  { id: 2, tariffa: 80, costoOrarioReale: null },
];
const assegnazioni = [
  { taskUid: "7", risorsaId: 1, unita: 1 },
  { taskUid: "7", risorsaId: 2, unita: 0.5 },
  { taskUid: "8", risorsaId: 2, unita: 1 },
];

test.each([
  { nome: "bytes", n: 1023, atteso: "1023 B" },
  { nome: "kilobytes", n: 1536, atteso: "1.5 KB" },
  { nome: "a megabyte", n: 1048576, atteso: "1.0 MB" },
])("attachment size in $nome", ({ n, atteso }) => {
  expect(formatoDimensione(n)).toBe(atteso);
});

describe("the row form and what it sends", () => {
  test("a current 33.4 % fills 33,4, and changing only the hours sends 33.4", () => {
    const m = { ...moduloIniziale(riga), ore: "10" };
    expect(m.pct).toBe("33,4");
    expect(argomentiRegistrazione("7", m, null)).toEqual({
      uid: "7",
      pct: 33.4,
      inizio: null,
      fine: null,
      ac: null,
      ore: 10,
      nota: null,
      dataDiStato: null,
    });
  });

  test.each([
    { nome: "a percent with a decimal", pct: 42.6, testo: "42,6" },
    { nome: "a whole percent", pct: 40, testo: "40" },
    { nome: "zero", pct: 0, testo: "0" },
    { nome: "a hundred", pct: 100, testo: "100" },
    { nome: "a fraction's tail on its way to a percent", pct: 0.577 * 100, testo: "57,7" },
    { nome: "a third", pct: 100 / 3, testo: "33,3333333333" },
  ])("New % is filled with the stored %, and sends it exactly when left alone: $nome", ({ pct, testo }) => {
    const m = moduloIniziale({ ...riga, pct });
    expect(m.pct).toBe(testo);
    expect(argomentiRegistrazione("7", { ...m, ore: "4" }, null).pct).toBe(pct);
    expect(argomentiRegistrazione("7", { ...m, nota: "posa" }, null).pct).toBe(pct);
  });

  test.each([
    { nome: "another figure", testo: "43", atteso: 43 },
    { nome: "the same figure with a point", testo: "42.6", atteso: 42.6 },
    { nome: "a figure with more decimals", testo: "42,65", atteso: 42.65 },
  ])("a New % typed over a stored 42.6 sends what was typed: $nome", ({ testo, atteso }) => {
    const m = { ...moduloIniziale({ ...riga, pct: 42.6 }), pct: testo };
    expect(argomentiRegistrazione("7", m, null).pct).toBe(atteso);
  });

  test.each([
    { nome: "an amount with decimals", ac: 1250.5, testo: "1250.5" },
    { nome: "a whole amount", ac: 1200, testo: "1200" },
    { nome: "a large amount", ac: 1234567.89, testo: "1234567.89" },
    { nome: "cents", ac: 0.25, testo: "0.25" },
    { nome: "a text this window would read as thousands", ac: 1.125, testo: "1,125" },
  ])("the stored AC fills its field as text, as its placeholder shows it, and is sent unchanged: $nome", ({ ac, testo }) => {
    const m = moduloIniziale({ ...riga, ac });
    expect(m.ac).toBe(testo);
    if (testo.includes(".")) expect(segnapostoAc(null, ac)).toBe(testo);
    expect(argomentiRegistrazione("7", { ...m, ore: "2" }, 999).ac).toBe(ac);
  });

  test.each([
    { nome: "no status date: today's, chosen by the core", data: "", atteso: null },
    { nome: "a chosen status date", data: "2003-01-31", atteso: "2003-01-31" },
  ])("$nome", ({ data, atteso }) => {
    expect(argomentiRegistrazione("7", moduloIniziale(riga), null, data).dataDiStato).toBe(atteso);
  });

  test("a cleared New % sends 0", () => {
    expect(argomentiRegistrazione("7", { ...moduloIniziale(riga), pct: "" }, null).pct).toBe(0);
  });

  test("hours with an empty AC: the unit-weighted rate, real cost first, is suggested and sent", () => {
    const s = suggerimentoAc("7", "10", risorse, assegnazioni);
    expect(s).toBe(600);
    expect(segnapostoAc(s, 0)).toBe("600.00");
    expect(argomentiRegistrazione("7", { ...moduloIniziale(riga), ore: "10" }, s).ac).toBe(600);
  });

  test("a current AC left in the field is sent as it is", () => {
    const m = { ...moduloIniziale({ ...riga, ac: 1200 }), ore: "10" };
    expect(m.ac).toBe("1200");
    expect(argomentiRegistrazione("7", m, 600).ac).toBe(1200);
  });

  test.each([
    { nome: "no assignment", uid: "9", ore: "10", r: risorse, a: assegnazioni },
    { nome: "no hours", uid: "7", ore: "", r: risorse, a: assegnazioni },
    { nome: "resources not loaded", uid: "7", ore: "10", r: null, a: assegnazioni },
  ])("no suggestion: $nome", ({ uid, ore, r, a }) => {
    expect(suggerimentoAc(uid, ore, r, a)).toBeNull();
  });

  test.each([
    { nome: "the current AC", ac: 1200, atteso: "1200" },
    { nome: "zero", ac: 0, atteso: "0,00" },
  ])("without a suggestion the placeholder is $nome", ({ ac, atteso }) => {
    expect(segnapostoAc(null, ac)).toBe(atteso);
  });
});

describe("figures typed the Italian way", () => {
  test.each([
    { nome: "AC with thousands point and decimal comma", campi: { ac: "1.250,50" }, chiave: "ac", atteso: 1250.5 },
    { nome: "AC with a decimal comma", campi: { ac: "1250,50" }, chiave: "ac", atteso: 1250.5 },
    { nome: "AC with a point as the application writes it", campi: { ac: "1250.5" }, chiave: "ac", atteso: 1250.5 },
    { nome: "hours with a decimal comma", campi: { ore: "7,5" }, chiave: "ore", atteso: 7.5 },
    { nome: "New % with a decimal comma", campi: { pct: "42,5" }, chiave: "pct", atteso: 42.5 },
  ])("$nome is sent as a number", ({ campi, chiave, atteso }) => {
    const argomenti = argomentiRegistrazione("7", { ...moduloIniziale(riga), ...campi }, null);
    expect(argomenti[chiave as "ac" | "ore" | "pct"]).toBe(atteso);
  });

  test("hours typed with a comma give the suggestion", () => {
    expect(suggerimentoAc("7", "10,0", risorse, assegnazioni)).toBe(600);
    expect(suggerimentoDaIndice("7", "10", indiceTariffe(risorse, assegnazioni))).toBe(600);
  });

  test("a current AC with decimals fills the field the way it is typed, and is sent unchanged", () => {
    const m = moduloIniziale({ ...riga, ac: 1.125 });
    expect(m.ac).toBe("1,125");
    expect(argomentiRegistrazione("7", m, null).ac).toBe(1.125);
  });

  test.each([
    { nome: "AC", campi: { ac: "12,50,1" }, frase: 'Cumulative AC for 7: "12,50,1" is not a number. Write it as 1250,50 or 1.250,50.' },
    { nome: "hours", campi: { ore: "dieci" }, frase: 'Actual hours for 7: "dieci" is not a number. Write it as 1250,50 or 1.250,50.' },
    {
      nome: "an ambiguous AC",
      campi: { ac: "1.250" },
      frase: 'Cumulative AC for 7: "1.250" is ambiguous: write 1250 for the thousands, or 1,250 for the decimals.',
    },
  ])("$nome that is no number is refused before the call, never sent as empty", async ({ campi, frase }) => {
    const m = { ...moduloIniziale(riga), ...campi };
    let rifiuto: unknown = null;
    try {
      argomentiRegistrazione("7", m, 600);
    } catch (e) {
      rifiuto = e;
    }
    expect(rifiuto).toBe(frase);
    expect(await inviaProposta("/p.evmproj", "7", m, 600)).toBe("rifiutata");
    expect(comandoGrezzo).not.toHaveBeenCalled();
    expect(storeToast.getState().toasts.map((t) => [t.title, t.description])).toEqual([["Progress not recorded", frase]]);
  });
});

describe("submitting a proposal", () => {
  const titoli = () => storeToast.getState().toasts.map((t) => [t.title, t.description]);
  const conFile = { ...moduloIniziale(riga), pct: "40", fileAllegato: "/tmp/verbale.pdf" };

  test("proposal and file: two commands, one notice", async () => {
    comandoGrezzo.mockResolvedValueOnce(12).mockResolvedValueOnce(3);
    expect(await inviaProposta("/p.evmproj", "7", conFile, null)).toBe("registrata");
    expect(comandoGrezzo.mock.calls.map((c) => c[0])).toEqual(["registra_avanzamento", "allegato_aggiungi"]);
    expect(comandoGrezzo.mock.calls[1]?.[1]).toEqual({ percorso: "/p.evmproj", voceId: 12, percorsoFile: "/tmp/verbale.pdf" });
    expect(titoli()).toEqual([["Submitted for approval: 7", undefined]]);
  });

  test("a refused proposal records nothing and keeps the edits", async () => {
    comandoGrezzo.mockRejectedValueOnce("l'avanzamento deve essere tra 0 e 100");
    expect(await inviaProposta("/p.evmproj", "7", conFile, null)).toBe("rifiutata");
    expect(comandoGrezzo).toHaveBeenCalledTimes(1);
    expect(titoli()).toEqual([["Progress not recorded", "l'avanzamento deve essere tra 0 e 100"]]);
  });

  test("a recorded proposal whose file fails says exactly that", async () => {
    comandoGrezzo.mockResolvedValueOnce(12).mockRejectedValueOnce("No such file or directory");
    expect(await inviaProposta("/p.evmproj", "7", conFile, null)).toBe("senzaAllegato");
    expect(titoli()).toEqual([[TITOLO_SENZA_ALLEGATO, "No such file or directory"]]);
    expect(TITOLO_SENZA_ALLEGATO).toBe("Progress recorded, the attachment was not added");
  });
});
