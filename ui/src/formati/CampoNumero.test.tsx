import { afterEach, expect, test } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { CampoNumero, motivoCampoNumero } from "./CampoNumero";

afterEach(cleanup);

function Prova({ min, max, step, iniziale = "" }: { min?: number; max?: number; step?: number; iniziale?: string }) {
  const [testo, setTesto] = useState(iniziale);
  return (
    <form noValidate>
      <CampoNumero aria-label="Cifra" min={min} max={max} step={step} value={testo} onChange={setTesto} />
      <button type="button" onClick={() => setTesto("")}>
        Empty
      </button>
    </form>
  );
}

/** The reason shown with the field, read through its accessible description. */
function motivoMostrato(campo: HTMLInputElement): string | null {
  const id = campo.getAttribute("aria-describedby");
  return id === null ? null : (document.getElementById(id)?.textContent ?? null);
}

test.each([
  { nome: "Italian amount", testo: "1.250,50", motivo: "" },
  { nome: "decimal comma", testo: "1250,50", motivo: "" },
  { nome: "empty", testo: "", motivo: "" },
  { nome: "letters", testo: "abc", motivo: '"abc" is not a number. Write it as 1250,50 or 1.250,50.' },
  { nome: "ambiguous", testo: "1.250", motivo: '"1.250" is ambiguous: write 1250 for the thousands, or 1,250 for the decimals.' },
  { nome: "below the minimum", testo: "-0,5", motivo: "Value must be greater than or equal to 0." },
  { nome: "above the maximum", testo: "10.000,5", motivo: "Value must be less than or equal to 10000." },
  { nome: "off the step", testo: "1000,005", motivo: "Please enter a valid value. The two nearest valid values are 1000 and 1000,01." },
])("the field keeps what was typed and says why it cannot be sent: $nome", ({ testo, motivo }) => {
  expect(motivoCampoNumero(testo, 0, 10000, 0.01)).toBe(motivo);
  render(<Prova min={0} max={10000} step={0.01} />);
  const campo = screen.getByLabelText("Cifra") as HTMLInputElement;
  fireEvent.change(campo, { target: { value: testo } });
  // A number input would have handed over an empty value for "1.250,50"; this one keeps the text.
  expect(campo.value).toBe(testo);
  expect(campo.type).toBe("text");
  expect(campo.validationMessage).toBe(motivo);
  expect(campo.getAttribute("aria-invalid")).toBe(motivo === "" ? null : "true");
  // The reason stands in the page beside the field, not only in a tooltip.
  expect(motivoMostrato(campo)).toBe(motivo === "" ? null : motivo);
  if (motivo !== "") expect(screen.getByText(motivo).id).toBe(campo.getAttribute("aria-describedby"));
});

test.each([
  { nome: "required and empty", obbligatorio: true, testo: "", motivo: "Please fill out this field." },
  { nome: "optional and empty", obbligatorio: false, testo: "", motivo: "" },
  { nome: "required and filled", obbligatorio: true, testo: "7,5", motivo: "" },
])("an empty field is refused only where a figure is required: $nome", ({ obbligatorio, testo, motivo }) => {
  expect(motivoCampoNumero(testo, 0, undefined, 0.5, obbligatorio)).toBe(motivo);
});

test("a figure the program put in the field is not marked until the user types or a form refuses it", () => {
  render(<Prova min={0} step={0.01} iniziale="249,9975" />);
  const campo = screen.getByLabelText("Cifra") as HTMLInputElement;
  const motivo = "Please enter a valid value. The two nearest valid values are 249,99 and 250.";
  // The form's check still sees it: the field's validity carries the reason from the start.
  expect(campo.validationMessage).toBe(motivo);
  expect(campo.getAttribute("aria-invalid")).toBeNull();
  expect(motivoMostrato(campo)).toBeNull();
  act(() => {
    campo.form!.checkValidity();
  });
  expect(campo.getAttribute("aria-invalid")).toBe("true");
  expect(motivoMostrato(campo)).toBe(motivo);
});

test("a field the program empties drops the mark of what was typed before", () => {
  render(<Prova min={0} step={0.5} />);
  const campo = screen.getByLabelText("Cifra") as HTMLInputElement;
  fireEvent.change(campo, { target: { value: "7,25" } });
  expect(motivoMostrato(campo)).toBe("Please enter a valid value. The two nearest valid values are 7 and 7,5.");
  fireEvent.click(screen.getByRole("button", { name: "Empty" }));
  expect(campo.value).toBe("");
  expect(campo.getAttribute("aria-invalid")).toBeNull();
  expect(motivoMostrato(campo)).toBeNull();
});
