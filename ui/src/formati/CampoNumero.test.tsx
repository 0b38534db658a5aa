import { afterEach, expect, test } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { CampoNumero, motivoCampoNumero } from "./CampoNumero";

afterEach(cleanup);

function Prova({ min, max }: { min?: number; max?: number }) {
  const [testo, setTesto] = useState("");
  return <CampoNumero aria-label="Cifra" min={min} max={max} value={testo} onChange={setTesto} />;
}

test.each([
  { nome: "Italian amount", testo: "1.250,50", motivo: "" },
  { nome: "decimal comma", testo: "1250,50", motivo: "" },
  { nome: "empty", testo: "", motivo: "" },
  { nome: "letters", testo: "abc", motivo: '"abc" is not a number. Write it as 1250,50 or 1.250,50.' },
  { nome: "below the minimum", testo: "-0,5", motivo: "at least 0" },
  { nome: "above the maximum", testo: "10.000,5", motivo: "at most 10000" },
])("the field keeps what was typed and says why it cannot be sent: $nome", ({ testo, motivo }) => {
  expect(motivoCampoNumero(testo, 0, 10000)).toBe(motivo);
  render(<Prova min={0} max={10000} />);
  const campo = screen.getByLabelText("Cifra") as HTMLInputElement;
  fireEvent.change(campo, { target: { value: testo } });
  // A number input would have handed over an empty value for "1.250,50"; this one keeps the text.
  expect(campo.value).toBe(testo);
  expect(campo.type).toBe("text");
  expect(campo.validationMessage).toBe(motivo);
  expect(campo.getAttribute("aria-invalid")).toBe(motivo === "" ? null : "true");
});
