// The fixed data and the figure readers of the analysis screens' end-to-end tests.
import assert from "node:assert/strict";

// Every date of the data counts from one reading of the clock, so a run that crosses midnight keeps them in step.
const ADESSO = Date.now();
export const giorno = (n) => new Date(ADESSO + n * 86400000).toISOString().slice(0, 10);
export const OGGI = giorno(0);
export const itData = (iso) => `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}`;

export const RISPOSTE_ASSENTI = {
  riserve_dati: {
    contingencyPct: 5,
    mgmtReservePct: 10,
    timeBufferDays: 15,
    bacTotale: null,
    contingenzaAllocata: 0,
    rischi: [],
    consumi: [],
  },
  flusso_elenco: [],
  baseline_elenco: [],
  input_workbook: {
    parametri: {
      overhead: 12,
      contingency: 5,
      riservaGestione: 8,
      sogliaVerde: 95,
      sogliaGialla: 85,
      inizio: giorno(-60),
      fine: giorno(60),
      bufferGiorni: 15,
      baseEv: "BAC senza contingency",
    },
    attivita: [
      { id: "A1", attivita: "Scavi e movimenti terra", o: 15, m: 20, p: 32, oreGiorno: 8, costoOrario: 220, materiali: 2500, serviziEsterni: 0 },
      { id: "A2", attivita: "Fondazioni e strutture", o: 40, m: 50, p: 75, oreGiorno: 8, costoOrario: 180, materiali: 18000, serviziEsterni: 4000 },
      { id: "A3", attivita: "Impianti", o: 25, m: 30, p: 45, oreGiorno: 8, costoOrario: 110, materiali: 6000, serviziEsterni: 1500 },
    ],
    checkpoint: [
      { date: giorno(-30), note: "SAL 1", pctPlanned: 0.2, pctActual: 0.18, ac: 31000 },
      { date: giorno(-1), note: "SAL 2", pctPlanned: 0.45, pctActual: 0.38, ac: 72000 },
    ],
    rischi: [{ contingenza: 6000, importoUtilizzato: 0, dataUtilizzo: null }],
  },
};

/** An it-IT figure as a number: "1.234 €" → 1234, "0,85 (yellow)" → 0.85, "+2,50 d" → 2.5. */
export const numero = (testo) => {
  assert.ok(testo !== undefined, "missing tile");
  const t = testo.split(" (")[0].replace(/[^\d,.\-+]/g, "");
  return Number(t.replaceAll(".", "").replace(",", "."));
};
export const euro = (testo, atteso) => {
  assert.match(testo, /^-?\d{1,3}(\.\d{3})*\s€$/, `"${testo}" is not an Italian amount`);
  assert.ok(Math.abs(numero(testo) - atteso) <= 0.5, `${testo} ≠ ${atteso}`);
};
export const indice = (testo, atteso) => {
  if (atteso === null) return assert.equal(testo, "—");
  assert.match(testo, /^-?\d+,\d{2}/, `"${testo}" is not an Italian index`);
  assert.ok(Math.abs(numero(testo) - atteso) <= 0.005, `${testo} ≠ ${atteso}`);
};

