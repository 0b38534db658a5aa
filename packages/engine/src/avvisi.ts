/**
 * One anomaly that did not stop a computation. The data-quality screen stores findings by `code`,
 * so codes are stable identifiers; `ref` names the check of the method that raised it.
 * Only the resource-rate checks fill `severity` and `taskId`.
 */
export interface EngineFinding {
  code: string;
  message: string;
  ref: string;
  severity?: "avviso" | "info";
  taskId?: string;
}

export function finding(code: string, message: string, ref: string): EngineFinding {
  return { code, message, ref };
}
