// The dashboard's view of the workbook input data: the three-point estimate of its activities, its checkpoints as
// EVM rows and its reserves, all with the workbook's own parameters.
import {
  contingencyStatus,
  estimateProject,
  evmIndices,
  managementReserveStatus,
  type ContingencyStatus,
  type EngineParams,
  type ManagementReserveStatus,
  type ProjectEstimate,
  type TrafficLight,
} from "@orvana/engine";
import { parametriMotoreDaWorkbook } from "@/schermate/workbook/controlli";

export interface ParametriWorkbook {
  overhead: number | null;
  contingency: number | null;
  riservaGestione: number | null;
  sogliaVerde: number | null;
  sogliaGialla: number | null;
  inizio: string | null;
  fine: string | null;
  bufferGiorni: number | null;
  baseEv: string | null;
}

export interface AttivitaWorkbook {
  id: string;
  attivita: string | null;
  o: number | null;
  m: number | null;
  p: number | null;
  oreGiorno: number | null;
  costoOrario: number | null;
  materiali: number | null;
  serviziEsterni: number | null;
}

export interface CheckpointWorkbook {
  date: string;
  note: string | null;
  pctPlanned: number | null;
  pctActual: number | null;
  ac: number | null;
}

export interface RischioWorkbook {
  contingenza: number | null;
  importoUtilizzato: number | null;
  dataUtilizzo: string | null;
}

/** The reply of `input_workbook`, as far as the dashboard reads it. */
export interface DatiWorkbook {
  parametri: ParametriWorkbook;
  attivita: AttivitaWorkbook[];
  checkpoint: CheckpointWorkbook[];
  rischi: RischioWorkbook[];
}

export function parametriDaWorkbook(d: DatiWorkbook): EngineParams {
  return parametriMotoreDaWorkbook(d);
}

export interface RigaCheckpointWorkbook {
  data: string;
  nota: string | null;
  pctPianificato: number;
  pctReale: number;
  pv: number;
  ev: number;
  ac: number;
  cv: number;
  sv: number;
  cpi: number | null;
  spi: number | null;
  cpiLight: TrafficLight;
  spiLight: TrafficLight;
  etc: number;
  eac: number;
  eacOttimistica: number;
  eacLineare: number | null;
  vac: number;
  tcpi: number | null;
  motivi: string[];
}

export interface VistaStimaWorkbook {
  stima: ProjectEstimate;
  nomi: string[];
  baseMisura: number;
  etichettaBase: string;
  checkpoint: RigaCheckpointWorkbook[];
  contingenza: ContingencyStatus;
  riservaGestione: ManagementReserveStatus;
  avvisi: string[];
}

/** Null when the workbook lists no activity: there is nothing to estimate, and no section to show. */
export function vistaStimaWorkbook(d: DatiWorkbook): VistaStimaWorkbook | null {
  if (d.attivita.length === 0) return null;
  const params = parametriDaWorkbook(d);
  const stima = estimateProject(
    d.attivita.map((a) => ({
      id: a.id,
      o: a.o ?? 0,
      m: a.m ?? 0,
      p: a.p ?? 0,
      hoursPerDay: a.oreGiorno ?? 0,
      hourlyCost: a.costoOrario ?? 0,
      materials: a.materiali ?? 0,
      externalServices: a.serviziEsterni ?? 0,
    })),
    params,
  );
  const base = stima.bacMeasure;
  const checkpoint = d.checkpoint.map((c): RigaCheckpointWorkbook => {
    const pctPianificato = c.pctPlanned ?? 0;
    const pctReale = c.pctActual ?? 0;
    const pv = pctPianificato * base;
    const ev = pctReale * base;
    const ac = c.ac ?? 0;
    const r = evmIndices({ bac: base, pv, ev, ac }, params);
    return {
      data: c.date,
      nota: c.note,
      pctPianificato,
      pctReale,
      pv,
      ev,
      ac,
      cv: r.cv,
      sv: r.sv,
      cpi: r.cpi,
      spi: r.spi,
      cpiLight: r.cpiLight,
      spiLight: r.spiLight,
      etc: r.etc,
      eac: r.eac,
      eacOttimistica: r.eacOptimistic,
      eacLineare: r.eacLinear,
      vac: r.vac,
      tcpi: r.tcpi,
      motivi: r.warnings.map((w) => w.message),
    };
  });
  const contingenza = contingencyStatus(
    d.rischi.map((r, i) => ({
      id: String(i),
      allocated: r.contingenza ?? 0,
      used: r.importoUtilizzato ?? 0,
      usageDate: r.dataUtilizzo,
    })),
    stima.contingency,
  );
  // The workbook records no use of the management reserve: all of it is still available, and nothing is unapproved.
  const riservaGestione = managementReserveStatus(stima.mgmtReserve, 0, true);
  return {
    stima,
    nomi: d.attivita.map((a) => a.attivita ?? ""),
    baseMisura: base,
    etichettaBase: stima.evBaseMode === "bac_con_contingency" ? "BAC with contingency" : "BAC without contingency",
    checkpoint,
    contingenza,
    riservaGestione,
    avvisi: [...stima.warnings.map((w) => w.message), ...contingenza.warnings.map((w) => w.message)],
  };
}
