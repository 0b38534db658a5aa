import { afterEach, describe, expect, test } from "vitest";
import { avviaSegnaliFinestre, type CanaleFinestre, type SegnaleDati } from "./segnaliFinestre";
import { storeProgetto } from "@/stato/progetto";
import { storeVersioneDati } from "@/stato/versioneDati";

/** A channel that records what this window sends and lets the test deliver what another window sent. */
function canaleDiProva() {
  const inviati: SegnaleDati[] = [];
  const canale: CanaleFinestre & { chiuso: boolean } = {
    postMessage: (m) => void inviati.push(m),
    onmessage: null,
    close: () => void (canale.chiuso = true),
    chiuso: false,
  };
  const ricevi = (data: unknown) => canale.onmessage?.({ data } as MessageEvent<unknown>);
  return { canale, inviati, ricevi };
}

afterEach(() => {
  storeProgetto.setState({ percorso: null });
  storeVersioneDati.setState({ versione: 0, modifiche: 0, problemi: 0 });
});

describe("windows of one project follow each other's changes", () => {
  test("a change made here is told to the other windows, once per counter", () => {
    const { canale, inviati } = canaleDiProva();
    storeProgetto.setState({ percorso: "/p.evmproj" });
    const ferma = avviaSegnaliFinestre(canale);
    storeVersioneDati.getState().segnaModifica();
    storeVersioneDati.getState().aggiorna();
    storeVersioneDati.getState().segnaProblemi();
    expect(inviati).toEqual([
      { percorso: "/p.evmproj", contatore: "dati" },
      { percorso: "/p.evmproj", contatore: "dati" },
      { percorso: "/p.evmproj", contatore: "problemi" },
    ]);
    ferma();
    expect(canale.chiuso).toBe(true);
  });

  test.each([
    { nome: "data changed in another window reload what this one shows", segnale: { percorso: "/p.evmproj", contatore: "dati" }, versione: 1, problemi: 0 },
    { nome: "a register changed elsewhere reloads the counts", segnale: { percorso: "/p.evmproj", contatore: "problemi" }, versione: 0, problemi: 1 },
    { nome: "another project's change is not this window's", segnale: { percorso: "/altro.evmproj", contatore: "dati" }, versione: 0, problemi: 0 },
    { nome: "a message of another shape is ignored", segnale: { percorso: "/p.evmproj", contatore: "tutto" }, versione: 0, problemi: 0 },
    { nome: "a message that is no object is ignored", segnale: "dati", versione: 0, problemi: 0 },
  ])("$nome, and nothing is sent back", ({ segnale, versione, problemi }) => {
    const { canale, inviati, ricevi } = canaleDiProva();
    storeProgetto.setState({ percorso: "/p.evmproj" });
    const ferma = avviaSegnaliFinestre(canale);
    ricevi(segnale);
    expect(storeVersioneDati.getState().versione).toBe(versione);
    expect(storeVersioneDati.getState().problemi).toBe(problemi);
    expect(inviati).toEqual([]);
    ferma();
  });

  test("with no project open nothing is sent", () => {
    const { canale, inviati } = canaleDiProva();
    const ferma = avviaSegnaliFinestre(canale);
    storeVersioneDati.getState().segnaModifica();
    expect(inviati).toEqual([]);
    ferma();
  });
});
