import { renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import * as ponte from "@/ponte/comandi";
import { usaGiorniPeriodo } from "./SchermataMasterReport";

afterEach(() => vi.restoreAllMocks());

const ELENCO = [
  { id: 1, data: "2026-06-01", nota: null },
  { id: 2, data: "2026-06-03", nota: "b" },
  { id: 3, data: "2026-07-01", nota: "fuori" },
];

describe("the days of a master report period", () => {
  test("all days of the period loaded together", async () => {
    const spia = vi.spyOn(ponte, "invocaComando").mockImplementation(async (_p, _n, a) => ({ giorno: { id: (a as { id: number }).id }, campi: [] }) as never);
    const { result } = renderHook(() => usaGiorniPeriodo("p.evmproj", ELENCO, "2026-06-01", "2026-06-30"));
    await waitFor(() => expect(result.current.stato).toBe("pronto"));
    expect(spia.mock.calls.map((c) => (c[2] as { id: number }).id)).toEqual([1, 2]);
  });

  test("one failing day makes the period an error, not a period without days", async () => {
    vi.spyOn(ponte, "invocaComando").mockImplementation(async (_p, _n, a) => {
      if ((a as { id: number }).id === 2) throw "database is locked";
      return { giorno: {}, campi: [] } as never;
    });
    const { result } = renderHook(() => usaGiorniPeriodo("p.evmproj", ELENCO, "2026-06-01", "2026-06-30"));
    await waitFor(() => expect(result.current.stato).toBe("errore"));
    expect(result.current).toEqual({ stato: "errore", messaggio: "database is locked" });
  });

  test("an invalid period sends nothing", () => {
    const spia = vi.spyOn(ponte, "invocaComando");
    const { result } = renderHook(() => usaGiorniPeriodo("p.evmproj", ELENCO, "2026-06-30", "2026-06-01"));
    expect(result.current.stato).toBe("caricamento");
    expect(spia).not.toHaveBeenCalled();
  });
});
