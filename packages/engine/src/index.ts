// The EVM engine: pure functions of their arguments, with no state, no input or output and no
// clock. A meaningless input throws EngineInputError; every other anomaly is a finding in the
// result's warnings.

export { EngineInputError, requireNonNegative } from "./errori.js";
export type { EngineInputErrorCode } from "./errori.js";
export type { EngineFinding } from "./avvisi.js";
export { withDefaultParams, makeParams } from "./parametri.js";
export type { EngineParams, EvBaseMode, TrafficLightThresholds } from "./parametri.js";
export { parseIsoDate, formatIsoDate, daysBetween, addDays } from "./date.js";

export { pertMean, pertSigma, estimateActivity, estimateProject } from "./stima.js";
export type { ActivityInput, ActivityEstimate, ProjectEstimate, EstimateRange } from "./stima.js";

export { EPSILON, evmIndices, trafficLight } from "./indici.js";
export type { EvmMeasures, EvmResult, TrafficLight } from "./indici.js";
export { earnedSchedule, earnedScheduleCore } from "./earnedSchedule.js";
export type {
  EarnedScheduleInput,
  EarnedScheduleResult,
  EarnedScheduleCore,
  PvCurvePoint,
  PvOffsetPoint,
} from "./earnedSchedule.js";

export { spreadWbsBudget } from "./ripartizioneBudget.js";
export type { WbsBudget, SeriesTask, BudgetSpread } from "./ripartizioneBudget.js";
export { plannedValueAt } from "./valorePianificato.js";
export { plannedValueCurve } from "./curvaValorePianificato.js";
export { sumMeasures, evmTimeSeries, indiciPerChiave } from "./serieTemporale.js";
export type { SnapshotRow, SnapshotColumns, SnapshotPositions, SeriesSnapshot, TaskMeasures, SeriesPoint, EvmSeries } from "./serieTemporale.js";
export type { Mappa } from "./mappe.js";
export { mappaPigra, nuovaMappa } from "./mappe.js";
export { averageRate, costFromHours, assignmentCost } from "./costi.js";
export type { UnitaTariffa } from "./costi.js";

export {
  bufferThresholds,
  bufferHealth,
  remainingBuffer,
  bufferResidual,
  contingencyStatus,
  managementReserveStatus,
} from "./riserve.js";
export type {
  BufferThresholds,
  BufferHealth,
  ContingencyRisk,
  ContingencyStatus,
  ManagementReserveStatus,
} from "./riserve.js";
export {
  controlloContingency,
  controlloRiservaGestione,
  bufferConsumato,
  bufferResiduo,
  controlloBuffer,
  statoContingency,
  statoRiservaGestione,
  saluteBuffer,
} from "./adattatoriRiserve.js";
export type { DatiRiserve, RischioRiserve, ConsumoRiserva, TipoConsumo } from "./adattatoriRiserve.js";
export { littleWip, flowWipCheck, campioniFlusso, controlloFlusso } from "./flusso.js";
export type { FlowPeriod, PeriodoFlusso } from "./flusso.js";
export { safeShare, programMetrics, gateCheck } from "./programma.js";
export type {
  ProgramRow,
  ProgramWorkstream,
  Gate,
  WorkstreamMetrics,
  ProgramMetrics,
  ProgramParams,
} from "./programma.js";
export { missingRateFindings, unverifiedCostFindings } from "./controlliRisorse.js";
export type { RateResource } from "./controlliRisorse.js";
