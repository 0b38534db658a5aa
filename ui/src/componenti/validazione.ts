// Why a form cannot be sent, in the application's words. The desktop web view shows no bubble for the browser's own
// checks (required, minLength, a date it cannot read, a figure off its field's limits), and a form left to them does
// nothing at all when one fails; so a form sent with `noValidate` asks here, says why, and takes the user to the
// first field refused.
import { mostraErrore } from "@/ponte/comandi";
import { motivoFuoriLimiti, motivoMassimo, motivoMinimo } from "@/formati/vincoliNumero";

type Campo = HTMLInputElement | HTMLSelectElement | HTMLTextAreaElement;

function etichettaDi(el: Campo): string {
  const testo = el.closest("label")?.querySelector("span")?.textContent?.trim();
  return testo || el.getAttribute("aria-label") || el.name || "A field";
}

function motivoDi(el: Campo): string | null {
  const v = el.validity;
  const valore = el.value;
  // A field that words its own reason (a number field, a date field) is heard first: its words are the ones it shows.
  if (v.customError) return el.validationMessage;
  if (v.valueMissing) return "required";
  // Counted here too: browsers check the length only of what the user typed, never of a value set by the page.
  const minimo = "minLength" in el ? el.minLength : -1;
  if (v.tooShort || (minimo > 0 && valore.length > 0 && valore.length < minimo)) return `at least ${minimo} characters`;
  if (v.badInput || v.typeMismatch) return "not a valid value";
  if (el instanceof HTMLInputElement) {
    if (v.rangeUnderflow) return motivoMinimo(Number(el.min));
    if (v.rangeOverflow) return motivoMassimo(Number(el.max));
    if (v.stepMismatch) {
      return motivoFuoriLimiti(el.valueAsNumber, { min: el.min === "" ? undefined : Number(el.min), step: Number(el.step) });
    }
  }
  if (!v.valid) return "not a valid value";
  return null;
}

type Rifiutato = { campo: Campo; motivo: string };

/** The fields of the form that would be refused, in the form's order, each with its reason. */
function campiNonValidi(form: HTMLFormElement): Rifiutato[] {
  const rifiutati: Rifiutato[] = [];
  for (const el of Array.from(form.elements)) {
    if (!(el instanceof HTMLInputElement || el instanceof HTMLSelectElement || el instanceof HTMLTextAreaElement)) continue;
    if (el.disabled) continue;
    const motivo = motivoDi(el);
    if (motivo !== null) rifiutati.push({ campo: el, motivo });
  }
  return rifiutati;
}

const frase = ({ campo, motivo }: Rifiutato) => `${etichettaDi(campo)}: ${motivo}`;

/** One "Field: reason" per field of the form that would be refused, in the form's order. */
export function motiviNonValidi(form: HTMLFormElement): string[] {
  return campiNonValidi(form).map(frase);
}

/**
 * Says in a notice, titled as the action's failure, why the form is refused; true when it may be sent. `altri` are
 * the form's own reasons that no field carries (e.g. no role chosen). A refused field also hears it (the `invalid`
 * event the browser's own check sends), so a field that shows its reason shows it now, and the first one refused
 * takes the focus.
 */
export function moduloAccettabile(form: HTMLFormElement, titolo: string, altri: string[] = []): boolean {
  const rifiutati = campiNonValidi(form);
  const motivi = [...rifiutati.map(frase), ...altri];
  if (motivi.length === 0) return true;
  form.checkValidity();
  rifiutati[0]?.campo.focus();
  mostraErrore(titolo, unisciMotivi(motivi));
  return false;
}

/** Reasons one after another: after a reason that is a sentence with its full stop, the next one starts anew. */
function unisciMotivi(motivi: string[]): string {
  return motivi.reduce((testo, m) => (testo === "" ? m : `${testo}${testo.endsWith(".") ? " " : "; "}${m}`), "");
}
