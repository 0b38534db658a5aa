// Why a form cannot be sent, in the application's words. The desktop web view shows no bubble for the browser's own
// checks (required, minLength, a date it cannot read), so a form sent with `noValidate` asks here and says it.
import { mostraErrore } from "@/ponte/comandi";

type Campo = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

function etichettaDi(el: Campo): string {
  const testo = el.closest("label")?.querySelector("span")?.textContent?.trim();
  return testo || el.getAttribute("aria-label") || el.name || "A field";
}

function motivoDi(el: Campo): string | null {
  const v = el.validity;
  const valore = el.value;
  if (v.valueMissing) return "required";
  // Counted here too: browsers check the length only of what the user typed, never of a value set by the page.
  const minimo = "minLength" in el ? el.minLength : -1;
  if (v.tooShort || (minimo > 0 && valore.length > 0 && valore.length < minimo)) return `at least ${minimo} characters`;
  if (v.customError) return el.validationMessage;
  if (v.badInput || v.typeMismatch) return "not a valid value";
  if (v.rangeUnderflow && "min" in el) return `at least ${el.min}`;
  if (v.rangeOverflow && "max" in el) return `at most ${el.max}`;
  if (v.stepMismatch && "step" in el) return `in steps of ${el.step}`;
  if (!v.valid) return "not a valid value";
  return null;
}

/** One "Field: reason" per field of the form that would be refused, in the form's order. */
export function motiviNonValidi(form: HTMLFormElement): string[] {
  const motivi: string[] = [];
  for (const el of Array.from(form.elements)) {
    if (!(el instanceof HTMLInputElement || el instanceof HTMLSelectElement || el instanceof HTMLTextAreaElement)) continue;
    if (el.disabled) continue;
    const motivo = motivoDi(el);
    if (motivo !== null) motivi.push(`${etichettaDi(el)}: ${motivo}`);
  }
  return motivi;
}

/**
 * Says in a notice, titled as the action's failure, why the form is refused; true when it may be sent. `altri` are
 * the form's own reasons that no field carries (e.g. no role chosen).
 */
export function moduloAccettabile(form: HTMLFormElement, titolo: string, altri: string[] = []): boolean {
  const motivi = [...motiviNonValidi(form), ...altri];
  if (motivi.length === 0) return true;
  mostraErrore(titolo, motivi.join("; "));
  return false;
}
