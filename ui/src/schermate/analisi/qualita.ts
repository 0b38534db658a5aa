// The data-quality register as the screen sees it: the engine's checks on the project's current data turned into
// issues through a fixed catalogue, and the filters, counters and export of the stored issues.
import {
  controlloFlusso,
  missingRateFindings,
  programMetrics,
  unverifiedCostFindings,
  type DatiRiserve,
  type EngineFinding,
  type EvmMeasures,
  type PeriodoFlusso,
  type ProgramMetrics,
} from "@orvana/engine";
import { figureRiserve } from "@/schermate/baseline/calcoli";
import { CODICE_DATA_TASK, SOGLIE_SEMAFORO, type EvmPoint, type MonitoringView, type SnapshotInfo } from "./vistaMonitoraggio";

export type Gravita = "critico" | "avviso" | "info";

/** One finding as `ricalcola_problemi` takes it. */
export interface NuovoProblema {
  code: string;
  severity: string;
  category: string;
  taskUid: string | null;
  wbsCodice: string | null;
  scopeId: number | null;
  message: string;
  suggestion: string | null;
}

/** One stored issue as `elenco_problemi` lists it. */
export interface ProblemaQualita {
  id: number;
  snapshotId: number | null;
  code: string;
  severity: string;
  category: string;
  taskUid: string | null;
  wbsCodice: string | null;
  scopeId: number | null;
  message: string;
  suggestion: string | null;
  state: string;
  acceptedBy: string | null;
  acceptedReason: string | null;
  acceptedAt: string | null;
  resolvedAt: string | null;
  source: string;
  createdAt: string;
}

export interface RisorsaQualita {
  nome: string;
  tariffa: number | null;
  costoOrarioReale: number | null;
}

export interface FiloneQualita {
  nome: string;
  tipo: string;
  scopeVariabile: boolean;
}

interface VoceCatalogo {
  severity: Gravita;
  category: string;
  suggestion: string | null;
}

export const CATALOGO_ANOMALIE: Readonly<Record<string, VoceCatalogo>> = {
  WBS_NO_BUDGET: { severity: "avviso", category: "costi", suggestion: "Assegna un budget al nodo WBS nella schermata WBS." },
  WBS_BUDGET_UNALLOCABLE: {
    severity: "avviso",
    category: "costi",
    suggestion: "Assegna almeno un task al nodo WBS o rimuovi il budget.",
  },
  EVM_CPI_UNDEFINED: { severity: "info", category: "costi", suggestion: null },
  EVM_SPI_UNDEFINED: { severity: "info", category: "date", suggestion: null },
  EVM_NO_CPI: { severity: "info", category: "costi", suggestion: null },
  PV_NOT_MONOTONIC: { severity: "avviso", category: "baseline", suggestion: null },
  LOE_SHARE: {
    severity: "avviso",
    category: "metodo_ev",
    suggestion: "Verifica la quota di task LOE nel filone: lo SPI potrebbe sottostimare il ritardo.",
  },
  GATE_NO_BUFFER: { severity: "critico", category: "date", suggestion: "Rinegozia il gate o aumenta il buffer tra i filoni." },
  FLOW_WIP_EXCESS: { severity: "avviso", category: "flusso", suggestion: null },
  FLOW_WIP_LIMIT: { severity: "avviso", category: "flusso", suggestion: null },
  BUFFER_NO_PROGRESS: { severity: "info", category: "riserve", suggestion: null },
  RES_CONT_NO_RISK: {
    severity: "critico",
    category: "riserve",
    suggestion: "Registra il rischio materializzato o correggi il consumo registrato.",
  },
  RES_CONT_MISMATCH: {
    severity: "avviso",
    category: "riserve",
    suggestion: "Verifica la contingency a budget contro la somma stanziata per rischio.",
  },
  RES_MR_UNAPPROVED: { severity: "critico", category: "riserve", suggestion: "Fai approvare il consumo dal coordinatore del piano." },
  Q007: { severity: "avviso", category: "costi", suggestion: "Imposta una tariffa importata o un costo orario reale per la risorsa." },
  Q013: { severity: "info", category: "costi", suggestion: "Verifica il costo orario reale per questa risorsa." },
  [CODICE_DATA_TASK]: {
    severity: "avviso",
    category: "date",
    suggestion: "Correggi le date pianificate del task nella schermata dei task.",
  },
  BUFFER_ZERO_USED: {
    severity: "avviso",
    category: "riserve",
    suggestion: "Aumenta il buffer di tempo nei parametri o verifica i consumi registrati.",
  },
  TASK_NO_PLANNED_DATES: {
    severity: "avviso",
    category: "date",
    suggestion: "Inserisci inizio e fine pianificati del task nella schermata dei task.",
  },
  TASK_PROGRESS_NO_START: {
    severity: "avviso",
    category: "avanzamento",
    suggestion: "Registra la data di inizio effettiva del task nella schermata Progress.",
  },
};

/** One of the core's quick checks of the task data, as the `dashboard` reply lists them. */
export interface AnomaliaTask {
  uid: string;
  nome: string;
  messaggio: string;
}

/** The codes under which the quick checks enter the register: the same anomalies the Dashboard lists. */
export const CODICI_ANOMALIE_TASK: Readonly<Record<string, string>> = {
  "date pianificate mancanti": "TASK_NO_PLANNED_DATES",
  "avanzamento senza data di inizio effettiva": "TASK_PROGRESS_NO_START",
};

export const PARAMETRI_PROGRAMMA = Object.freeze({ ...SOGLIE_SEMAFORO, loeShareThreshold: 0.15 });

export const ETICHETTE_GRAVITA: Readonly<Record<string, string>> = { critico: "Critical", avviso: "Warning", info: "Info" };
export const ETICHETTE_STATO_PROBLEMA: Readonly<Record<string, string>> = {
  aperta: "Open",
  accettata: "Accepted",
  risolta: "Resolved",
};
export const CATEGORIE_QUALITA = [
  "baseline",
  "metodo_ev",
  "costi",
  "date",
  "perimetro",
  "import",
  "avanzamento",
  "riserve",
  "flusso",
] as const;

export function etichettaGravita(g: string): string {
  return ETICHETTE_GRAVITA[g] ?? g;
}
export function etichettaStato(s: string): string {
  return ETICHETTE_STATO_PROBLEMA[s] ?? s;
}

export function problemaDaAvviso(
  code: string,
  message: string,
  severity?: string,
  taskUid: string | null = null,
  wbsCodice: string | null = null,
): NuovoProblema {
  const voce = Object.hasOwn(CATALOGO_ANOMALIE, code) ? CATALOGO_ANOMALIE[code] : undefined;
  return {
    code,
    severity: severity ?? voce?.severity ?? "avviso",
    category: voce?.category ?? "costi",
    taskUid,
    wbsCodice,
    scopeId: null,
    message,
    suggestion: voce?.suggestion ?? null,
  };
}

const ZERO: EvmMeasures = { bac: 0, pv: 0, ev: 0, ac: 0 };

/** The program of the stored workstreams at one point: one row each, no level of effort, no gates. */
export function metricheProgrammaFiloni(filoni: readonly FiloneQualita[], punto: Pick<EvmPoint, "perFiloneMisure">): ProgramMetrics {
  return programMetrics(
    filoni.map((f) => {
      const m = punto.perFiloneMisure[f.nome] ?? ZERO;
      return {
        name: f.nome,
        kind: f.tipo,
        variableScope: f.scopeVariabile,
        rows: [{ bac: m.bac, pv: m.pv, ev: m.ev, ac: m.ac, loe: false }],
      };
    }),
    [],
    PARAMETRI_PROGRAMMA,
  );
}

/** Work done as a percentage of the BAC at the point; 0 without a point or a budget. */
export function lavoroFattoPct(vista: Pick<MonitoringView, "bac">, punto: Pick<EvmPoint, "ev"> | undefined): number {
  return punto !== undefined && vista.bac > 0 ? (punto.ev / vista.bac) * 100 : 0;
}

/** The snapshot the findings belong to: the one chosen in the context bar, else the newest. */
export function snapshotBersaglio(snapshotId: number | null, elenco: readonly SnapshotInfo[]): number | null {
  return snapshotId ?? elenco[0]?.id ?? null;
}

function daAvviso(f: EngineFinding, conSeverita = false): NuovoProblema {
  // Only the planned-date finding names a task; every other one the screen sends without links.
  const taskUid = f.code === CODICE_DATA_TASK && f.taskId ? f.taskId : null;
  return problemaDaAvviso(f.code, f.message, conSeverita ? f.severity : undefined, taskUid);
}

/**
 * Every finding of the engine's checks on the project's current data, in the order the checks run, then the core's
 * quick checks of the task data (the Dashboard's anomalies), each linked to its task. The reserves are judged as the
 * Buffer and reserves screen shows them.
 */
export function raccogliAnomalieMotore(
  vista: Pick<MonitoringView, "avvisi">,
  punto: Pick<EvmPoint, "evm" | "perFiloneMisure"> | undefined,
  risorse: readonly RisorsaQualita[],
  periodi: readonly PeriodoFlusso[],
  filoni: readonly FiloneQualita[],
  riserve: DatiRiserve,
  lavoroFatto: number,
  anomalieTask: readonly AnomaliaTask[] = [],
): NuovoProblema[] {
  const esito: NuovoProblema[] = [];
  if (punto) for (const f of punto.evm.warnings) esito.push(daAvviso(f));
  for (const f of vista.avvisi) esito.push(daAvviso(f));
  const perTariffe = risorse.map((r) => ({ name: r.nome, rate: r.tariffa, realHourlyCost: r.costoOrarioReale }));
  for (const f of missingRateFindings(perTariffe)) esito.push(daAvviso(f, true));
  for (const f of unverifiedCostFindings(perTariffe)) esito.push(daAvviso(f, true));
  const flusso = controlloFlusso(periodi);
  if (flusso) esito.push(daAvviso(flusso));
  if (punto && filoni.length > 0) for (const f of metricheProgrammaFiloni(filoni, punto).warnings) esito.push(daAvviso(f));
  const r = figureRiserve(riserve, lavoroFatto);
  for (const f of r.contingency.warnings) esito.push(daAvviso(f));
  for (const f of r.gestione.warnings) esito.push(daAvviso(f));
  for (const f of r.salute.warnings) esito.push(daAvviso(f));
  for (const a of anomalieTask) {
    const codice = CODICI_ANOMALIE_TASK[a.messaggio] ?? "TASK_DATA";
    esito.push(problemaDaAvviso(codice, `Task ${a.uid} ${a.nome}: ${a.messaggio}`, undefined, a.uid));
  }
  return esito;
}

export interface FiltriQualita {
  critici: boolean;
  aperti: boolean;
  miei: boolean;
  categoria: string;
}

export const FILTRI_INIZIALI: FiltriQualita = { critici: false, aperti: true, miei: false, categoria: "" };

export function filtraProblemi(
  problemi: readonly ProblemaQualita[],
  f: FiltriQualita,
  nomeUtente: string,
): ProblemaQualita[] {
  return problemi.filter(
    (p) =>
      !(f.critici && p.severity !== "critico") &&
      !(f.aperti && p.state !== "aperta") &&
      !(f.miei && p.acceptedBy !== nomeUtente) &&
      !(f.categoria !== "" && p.category !== f.categoria),
  );
}

/** Open issues per severity, over every issue whatever the filters. */
export function contaAperti(problemi: readonly ProblemaQualita[]): Record<Gravita, number> {
  const conti = { critico: 0, avviso: 0, info: 0 };
  for (const p of problemi) {
    if (p.state === "aperta" && (p.severity === "critico" || p.severity === "avviso" || p.severity === "info")) {
      conti[p.severity]++;
    }
  }
  return conti;
}

export const INTESTAZIONI_CSV = ["Severity", "Code", "Task/WBS", "Message", "Suggestion", "Status", "User"] as const;

export function righeCsv(problemi: readonly ProblemaQualita[]): string[][] {
  return problemi.map((p) => [
    etichettaGravita(p.severity),
    p.code,
    p.taskUid ?? p.wbsCodice ?? "",
    p.message,
    p.suggestion ?? "",
    etichettaStato(p.state),
    p.acceptedBy ?? "",
  ]);
}
