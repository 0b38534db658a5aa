export type EvBaseMode = "bac_senza_contingency" | "bac_con_contingency";

/** Every share is a fraction (0.10 is 10 %), never a percentage. */
export interface EngineParams {
  overheadPct: number;
  contingencyPct: number;
  mgmtReservePct: number;
  greenThreshold: number;
  yellowThreshold: number;
  startDate: string;
  plannedEndDate: string;
  timeBufferDays: number;
  evBaseMode: EvBaseMode;
  loeShareThreshold: number;
}

/** The thresholds are all that the index functions read, so a caller may pass just these two. */
export type TrafficLightThresholds = Pick<EngineParams, "greenThreshold" | "yellowThreshold">;

const PREDEFINITI: Readonly<EngineParams> = Object.freeze({
  overheadPct: 0,
  contingencyPct: 0,
  mgmtReservePct: 0,
  greenThreshold: 0.95,
  yellowThreshold: 0.85,
  startDate: "1970-01-01",
  plannedEndDate: "1970-01-01",
  timeBufferDays: 0,
  evBaseMode: "bac_senza_contingency",
  loeShareThreshold: 0.15,
});

/**
 * The defaults overlaid with the keys the caller gives. Values are not checked: a negative share
 * is used as given. A key present but undefined counts as not given, so `{ startDate: x ?? undefined }`
 * keeps the default instead of leaving an undefined field behind a `string` type.
 */
export function withDefaultParams(partial: Partial<EngineParams> = {}): EngineParams {
  const params = { ...PREDEFINITI, ...partial } as Record<string, unknown>;
  for (const [chiave, predefinito] of Object.entries(PREDEFINITI)) {
    if (params[chiave] === undefined) params[chiave] = predefinito;
  }
  return params as unknown as EngineParams;
}

/** The name under which the workbook screens know `withDefaultParams`. */
export const makeParams = withDefaultParams;
