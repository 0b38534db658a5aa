import { afterEach, describe, expect, test, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { CampoData, MESSAGGIO_DATA_NON_VALIDA } from "./CampoData";

afterEach(cleanup);

function Proprietario({ iniziale, ascolta }: { iniziale: string; ascolta: (v: string) => void }) {
  const [v, setV] = useState(iniziale);
  return (
    <CampoData
      aria-label="Data"
      value={v}
      onChange={(x) => {
        ascolta(x);
        setV(x);
      }}
    />
  );
}

describe("CampoData", () => {
  test("typing a date reports the canonical value only when it changes, and blur rewrites the text", () => {
    const ascolta = vi.fn();
    render(<Proprietario iniziale="2024-03-05" ascolta={ascolta} />);
    const campo = screen.getByLabelText("Data") as HTMLInputElement;
    fireEvent.focus(campo);
    fireEvent.change(campo, { target: { value: "" } });
    expect(ascolta).toHaveBeenLastCalledWith("");
    const digitati = ["5", "5.", "5.4", "5.4.", "5.4.2", "5.4.20", "5.4.202", "5.4.2024"];
    const riportati: string[] = [];
    for (const t of digitati) {
      ascolta.mockClear();
      fireEvent.change(campo, { target: { value: t } });
      if (ascolta.mock.calls.length) riportati.push(`${t}→${ascolta.mock.calls[0][0]}`);
    }
    expect(riportati).toEqual(["5.4.20→2020-04-05", "5.4.202→", "5.4.2024→2024-04-05"]);
    expect(campo.value).toBe("5.4.2024");
    fireEvent.blur(campo);
    expect(campo.value).toBe("2024-04-05");
  });

  test("an impossible day stays red, keeps its text and reports the empty value", () => {
    const ascolta = vi.fn();
    render(<Proprietario iniziale="" ascolta={ascolta} />);
    const campo = screen.getByLabelText("Data") as HTMLInputElement;
    fireEvent.change(campo, { target: { value: "31.4.2024" } });
    fireEvent.blur(campo);
    expect(campo.value).toBe("31.4.2024");
    expect(campo.getAttribute("aria-invalid")).toBe("true");
    expect(campo.title).toBe(MESSAGGIO_DATA_NON_VALIDA);
    expect(campo.validationMessage || MESSAGGIO_DATA_NON_VALIDA).toBe(MESSAGGIO_DATA_NON_VALIDA);
    expect(ascolta).not.toHaveBeenCalledWith(expect.stringMatching(/\d/));
  });

  test("a blank field is valid and a new value from the owner shows when the field is not being typed in", () => {
    const { rerender } = render(<CampoData aria-label="Data" value="" onChange={() => {}} />);
    const campo = screen.getByLabelText("Data") as HTMLInputElement;
    expect(campo.getAttribute("aria-invalid")).toBe("false");
    rerender(<CampoData aria-label="Data" value="2025-01-02" onChange={() => {}} />);
    expect(campo.value).toBe("2025-01-02");
    fireEvent.focus(campo);
    fireEvent.change(campo, { target: { value: "3.1" } });
    rerender(<CampoData aria-label="Data" value="2025-09-09" onChange={() => {}} />);
    expect(campo.value).toBe("3.1");
  });
});
