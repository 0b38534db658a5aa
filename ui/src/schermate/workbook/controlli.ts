// The workbook seen through the EVM engine: its parameters and activities in the engine's terms, the checks that
// recompute a previewed workbook and compare the file's cached values, and the value cache of an export.
import { estimateProject, evmIndices, makeParams, type EngineParams, type ProjectEstimate } from "@orvana/engine";
import type { AvvisoWorkbook, CacheExport, DatiWorkbookCompleti, MappaNumeri } from "./tipi";

/** The parameter cells the engine reads: the dashboard's lighter reading of a workbook has them too. */
type CelleParametri = Pick<
  DatiWorkbookCompleti["parametri"],
  "overhead" | "contingency" | "riservaGestione" | "sogliaVerde" | "sogliaGialla" | "inizio" | "fine" | "bufferGiorni" | "baseEv"
>;

export function parametriMotoreDaWorkbook(d: { parametri: CelleParametri }): EngineParams {
  const p = d.parametri;
  return makeParams({
    overheadPct: (p.overhead ?? 0) / 100,
    contingencyPct: (p.contingency ?? 0) / 100,
    mgmtReservePct: (p.riservaGestione ?? 0) / 100,
    greenThreshold: (p.sogliaVerde ?? 95) / 100,
    yellowThreshold: (p.sogliaGialla ?? 85) / 100,
    startDate: p.inizio ?? "1970-01-01",
    plannedEndDate: p.fine ?? "1970-01-01",
    timeBufferDays: p.bufferGiorni ?? 0,
    evBaseMode: (p.baseEv ?? "").toLowerCase().includes("senza") ? "bac_senza_contingency" : "bac_con_contingency",
  });
}

export function attivitaMotoreDaWorkbook(d: DatiWorkbookCompleti) {
  return d.attivita.map((a) => ({
    id: a.id,
    o: a.o ?? 0,
    m: a.m ?? 0,
    p: a.p ?? 0,
    hoursPerDay: a.oreGiorno ?? 0,
    hourlyCost: a.costoOrario ?? 0,
    materials: a.materiali ?? 0,
    externalServices: a.serviziEsterni ?? 0,
  }));
}

/** The BAC on which the checkpoints are measured. */
export function baseMisura(stima: ProjectEstimate, params: EngineParams): number {
  return params.evBaseMode === "bac_con_contingency" ? stima.bacTotal : stima.bacMeasure;
}

/** An engine error written as the web application writes any error: "EngineInputError: …". */
export function testoErrore(e: unknown): string {
  return e instanceof Error ? `${e.name}: ${e.message}` : String(e);
}

const due = (x: number) => x.toFixed(2);
const quattro = (x: number) => x.toFixed(4);

const TOTALI: { chiave: string; valore: (s: ProjectEstimate) => number; tolleranza: number }[] = [
  { chiave: "effort", valore: (s) => s.effortDays, tolleranza: 0.001 },
  { chiave: "sigma", valore: (s) => s.sigmaProject, tolleranza: 0.001 },
  { chiave: "diretto", valore: (s) => s.direct, tolleranza: 0.01 },
  { chiave: "indiretto", valore: (s) => s.indirect, tolleranza: 0.01 },
  { chiave: "contingency", valore: (s) => s.contingency, tolleranza: 0.01 },
  { chiave: "bac", valore: (s) => s.bacTotal, tolleranza: 0.01 },
  { chiave: "budget", valore: (s) => s.budgetApproved, tolleranza: 0.01 },
];

/** The checks of the preview, appended after the core's findings. */
export function controlliClientWorkbook(d: DatiWorkbookCompleti): AvvisoWorkbook[] {
  if (d.attivita.length === 0) return [];
  const avvisi: AvvisoWorkbook[] = [];
  const params = parametriMotoreDaWorkbook(d);
  let stima: ProjectEstimate;
  try {
    stima = estimateProject(attivitaMotoreDaWorkbook(d), params);
  } catch (e) {
    return [
      {
        gravita: "critico",
        foglio: "WBS e Stima Costi",
        cella: "",
        codice: "XL_ENGINE",
        messaggio: testoErrore(e),
        suggerimento: "Check the estimate values",
      },
    ];
  }

  if (d.rischi.length > 0) {
    const stanziata = d.rischi.reduce((s, r) => s + (r.contingenza ?? 0), 0);
    if (Math.abs(stima.contingency - stanziata) > 1) {
      avvisi.push({
        gravita: "avviso",
        foglio: "Buffer e Contingency",
        // The check works on values, not positions: it names the template's column of the allocated amounts.
        cella: "D",
        codice: "XL_CONT_MISMATCH",
        messaggio: `Budgeted contingency ${due(stima.contingency)} € differs from the amount allocated per risk ${due(stanziata)} €`,
        suggerimento: "Align the Parameters contingency with the risks, or accept the difference",
      });
    }
  }

  const totali = d.cache?.totali ?? {};
  for (const t of TOTALI) {
    const nelFile = totali[t.chiave];
    if (nelFile === undefined || nelFile === null) continue;
    const ricalcolato = t.valore(stima);
    if (Math.abs(nelFile - ricalcolato) > t.tolleranza) {
      avvisi.push({
        gravita: "avviso",
        foglio: "WBS e Stima Costi",
        cella: "",
        codice: "XL_CACHE_DIFF",
        messaggio: `${t.chiave}: file value ${quattro(nelFile)}, recalculated ${quattro(ricalcolato)}. The engine value takes precedence.`,
        suggerimento: "Recalculate the workbook before exporting it, or check the formulas",
      });
    }
  }

  const base = baseMisura(stima, params);
  const cacheCheckpoint = d.cache?.checkpoint ?? [];
  d.checkpoint.forEach((c, i) => {
    const mappa = cacheCheckpoint[i];
    if (!mappa) return;
    const r = evmIndices(
      { bac: base, pv: (c.pctPlanned ?? 0) * base, ev: (c.pctActual ?? 0) * base, ac: c.ac ?? 0 },
      params,
    );
    const ricalcolati: [string, number | null][] = [
      ["cpi", r.cpi],
      ["spi", r.spi],
      ["eac", r.eac],
    ];
    for (const [chiave, ricalcolato] of ricalcolati) {
      const nelFile = mappa[chiave];
      if (nelFile === undefined || nelFile === null || ricalcolato === null) continue;
      if (Math.abs(nelFile - ricalcolato) > 0.001) {
        avvisi.push({
          gravita: "avviso",
          foglio: "Monitoraggio EVM",
          cella: "",
          codice: "XL_CACHE_DIFF",
          messaggio: `Checkpoint ${c.date}: ${chiave} from the file ${quattro(nelFile)}, recalculated ${quattro(ricalcolato)}`,
          suggerimento: "The engine value takes precedence: recalculate the workbook",
        });
      }
    }
  });
  return avvisi;
}

function finiti(valori: Record<string, number | null | undefined>): MappaNumeri {
  const out: MappaNumeri = {};
  for (const [k, v] of Object.entries(valori)) if (typeof v === "number" && Number.isFinite(v)) out[k] = v;
  return out;
}

// Days from 1970-01-01 of a "YYYY-MM-DD" text, or null.
function giornoIso(testo: string | null): number | null {
  if (!testo || !/^\d{4}-\d{2}-\d{2}$/.test(testo)) return null;
  const t = Date.parse(`${testo}T00:00:00Z`);
  return Number.isFinite(t) ? Math.round(t / 86_400_000) : null;
}

/** The engine's values for the computed cells of an export; an engine error is thrown to the export. */
export function cacheExportDaWorkbook(d: DatiWorkbookCompleti): CacheExport {
  if (d.attivita.length === 0) return { righe: [], sintesi: {}, checkpoint: [], buffer: {} };
  const params = parametriMotoreDaWorkbook(d);
  const stima = estimateProject(attivitaMotoreDaWorkbook(d), params);

  const righe = d.attivita.map((a, i) => {
    const s = stima.activities[i];
    const effortOre = s.pert * (a.oreGiorno ?? 0);
    const indiretto = s.directCost * params.overheadPct;
    const inizio = giornoIso(a.dataInizio);
    return finiti({
      pert: s.pert,
      sigma: s.sigma,
      effortOre,
      costoPersone: effortOre * (a.costoOrario ?? 0),
      diretto: s.directCost,
      indiretto,
      attivita: s.directCost + indiretto,
      durata: s.pert,
      // The end date as the spreadsheet holds it (a date serial), so that a workbook without formulas shows it too.
      fine: inizio === null ? null : inizio + 25569 + s.pert,
    });
  });
  const somma = righe.reduce((t, r) => t + (r.attivita ?? 0), 0);
  for (const r of righe) r.pesoPct = somma > 0 ? (r.attivita ?? 0) / somma : 0;

  const sintesi = finiti({
    effort: stima.effortDays,
    sigmaProject: stima.sigmaProject,
    diretto: stima.direct,
    indiretto: stima.indirect,
    subtotale: stima.direct + stima.indirect,
    contingency: stima.contingency,
    bac: stima.bacTotal,
    bacMisura: stima.direct + stima.indirect,
    riserva: stima.mgmtReserve,
    budget: stima.budgetApproved,
  });

  const base = baseMisura(stima, params);
  const checkpoint = d.checkpoint.map((c) => {
    const pv = (c.pctPlanned ?? 0) * base;
    const ev = (c.pctActual ?? 0) * base;
    const r = evmIndices({ bac: base, pv, ev, ac: c.ac ?? 0 }, params);
    return finiti({
      pv,
      ev,
      cv: r.cv,
      sv: r.sv,
      cpi: r.cpi,
      spi: r.spi,
      etc: r.etc,
      eac: r.eac,
      eacOtt: r.eacOptimistic,
      eacLin: r.eacLinear,
      vac: r.vac,
      tcpi: r.tcpi,
    });
  });

  const buffer = {
    stanziata: d.rischi.reduce((t, r) => t + (r.contingenza ?? 0), 0),
    usata: d.rischi.reduce((t, r) => t + (r.importoUtilizzato ?? 0), 0),
  };
  return { righe, sintesi, checkpoint, buffer };
}
