import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { DatiDocumento } from "@/documenti/tipi";
import { usaSalvataggio } from "./usaSalvataggio";

const BASE: DatiDocumento = {
  title: "A",
  docCode: null,
  revision: "0",
  category: "other",
  state: "draft",
  bodyMd: "",
  headerText: "",
  footerText: "",
  signatures: [],
  signaturesPosition: "end",
  logoDataUrl: null,
  showLogo: true,
  templateKey: null,
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("usaSalvataggio", () => {
  test("typing steadily sends one save 1200 ms after the last key", async () => {
    const salva = vi.fn(async (_d: DatiDocumento) => true);
    const { result } = renderHook(() => usaSalvataggio(BASE, salva));
    for (let i = 0; i < 50; i++) {
      act(() => result.current.setDati((d) => ({ ...d, bodyMd: d.bodyMd + "x" })));
      await act(async () => vi.advanceTimersByTime(100));
    }
    expect(salva).not.toHaveBeenCalled();
    expect(result.current.stato).toBe("modificato");
    await act(async () => vi.advanceTimersByTime(1200));
    expect(salva).toHaveBeenCalledTimes(1);
    expect(salva.mock.calls[0][0]).toMatchObject({ bodyMd: "x".repeat(50) });
    expect(result.current.stato).toBe("salvato");
  });

  test("Save with no change sends nothing and keeps Saved", async () => {
    const salva = vi.fn(async (_d: DatiDocumento) => true);
    const { result } = renderHook(() => usaSalvataggio(BASE, salva));
    let ok = false;
    await act(async () => {
      ok = await result.current.salvaOra();
    });
    expect(ok).toBe(true);
    expect(salva).not.toHaveBeenCalled();
    expect(result.current.stato).toBe("salvato");
  });

  test("closing the editor saves the unsaved edits", async () => {
    const salva = vi.fn(async (_d: DatiDocumento) => true);
    const { result, unmount } = renderHook(() => usaSalvataggio(BASE, salva));
    act(() => result.current.setDati((d) => ({ ...d, title: "B" })));
    unmount();
    expect(salva).toHaveBeenCalledWith(expect.objectContaining({ title: "B" }));
  });

  test("a failed delete keeps the edits unsaved and cancels nothing that matters", async () => {
    const salva = vi.fn(async (_d: DatiDocumento) => true);
    const { result, unmount } = renderHook(() => usaSalvataggio(BASE, salva));
    act(() => result.current.setDati((d) => ({ ...d, title: "Edited" })));
    await act(async () => {
      await result.current.elimina(async () => false);
    });
    // The pending save was cancelled by the delete, then scheduled again after its failure.
    expect(result.current.stato).toBe("modificato");
    await act(async () => vi.advanceTimersByTime(1200));
    expect(salva).toHaveBeenCalledTimes(1);
    expect(salva.mock.calls[0][0]).toMatchObject({ title: "Edited" });
    unmount();
  });

  test("a successful delete cancels the pending save and closing sends nothing", async () => {
    const salva = vi.fn(async (_d: DatiDocumento) => true);
    const { result, unmount } = renderHook(() => usaSalvataggio(BASE, salva));
    act(() => result.current.setDati((d) => ({ ...d, title: "Edited" })));
    await act(async () => {
      await result.current.elimina(async () => true);
    });
    await act(async () => vi.advanceTimersByTime(5000));
    unmount();
    expect(salva).not.toHaveBeenCalled();
  });

  test("a failed save shows Not saved and is retried by the next change", async () => {
    const salva = vi.fn(async (_d: DatiDocumento) => false);
    const { result } = renderHook(() => usaSalvataggio(BASE, salva));
    act(() => result.current.setDati((d) => ({ ...d, title: "" })));
    await act(async () => vi.advanceTimersByTime(1200));
    expect(result.current.stato).toBe("errore");
    salva.mockImplementation(async () => true);
    act(() => result.current.setDati((d) => ({ ...d, title: "C" })));
    await act(async () => vi.advanceTimersByTime(1200));
    expect(result.current.stato).toBe("salvato");
    expect(salva).toHaveBeenCalledTimes(2);
  });
});
