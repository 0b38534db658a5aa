export type EngineInputErrorCode = "INPUT_NEGATIVE" | "DATE_FORMAT" | "DATE_RANGE" | "EMPTY_ACTIVITIES";

/**
 * An input that makes a computation meaningless. Everything else the engine meets is a finding in
 * the result, so callers catch this one only to show it: its text form is
 * "EngineInputError: " followed by the message.
 */
export class EngineInputError extends Error {
  override readonly name = "EngineInputError";
  readonly code: EngineInputErrorCode;

  constructor(code: EngineInputErrorCode, message: string) {
    super(message);
    this.code = code;
  }
}

/**
 * How a received value is written inside a message: numbers as the shortest decimal text that
 * reads back to the same number (String does exactly that: -1, 0.5, NaN, Infinity), and
 * null and undefined by their names, so a missing field is told apart from a bad one.
 */
export function testoValore(value: unknown): string {
  return String(value);
}

/** Returns the value when it is a finite number ≥ 0; minus zero passes, as it compares equal to 0. */
export function requireNonNegative(value: unknown, label: string): number {
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0) {
    throw new EngineInputError(
      "INPUT_NEGATIVE",
      `${label} deve essere un numero finito ≥ 0 (ricevuto ${testoValore(value)})`,
    );
  }
  return value;
}
