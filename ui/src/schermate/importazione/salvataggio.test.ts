import { afterEach, describe, expect, test, vi } from "vitest";
import { storeToast } from "@/stato/toast";

const { comandoGrezzo, dialogoSalva } = vi.hoisted(() => ({ comandoGrezzo: vi.fn(), dialogoSalva: vi.fn() }));
vi.mock("@/ponte/shell", async (originale) => ({
  ...(await originale<typeof import("@/ponte/shell")>()),
  comandoGrezzo,
  dialogoSalva,
}));
const { salvaPianoImportato, opzioniCommit, statoInizialeProcedura } = await import("./pianoImport");

afterEach(() => {
  comandoGrezzo.mockReset();
  dialogoSalva.mockReset();
  storeToast.setState({ toasts: [] });
});

describe("the new project's file proposed for a plan", () => {
  test.each([
    { nome: "a trailing dot goes with its empty extension", origine: "/dati/plan.", proposto: "plan.evmproj" },
    { nome: "the last extension goes", origine: "C:\\piani\\piano.v2.XML", proposto: "piano.v2.evmproj" },
    { nome: "no extension", origine: "/dati/piano", proposto: "piano.evmproj" },
    { nome: "a leading dot is no extension", origine: "/dati/.piano", proposto: ".piano.evmproj" },
  ])("$nome", async ({ origine, proposto }) => {
    dialogoSalva.mockResolvedValue(null);
    await expect(salvaPianoImportato(origine, opzioniCommit(statoInizialeProcedura()))).resolves.toBeNull();
    expect(dialogoSalva.mock.calls[0][0]).toMatchObject({ title: "Save the new project", defaultPath: proposto });
    expect(comandoGrezzo).not.toHaveBeenCalled();
  });

  test("the project is named after the chosen file's stem", async () => {
    dialogoSalva.mockResolvedValue("/progetti/plan.evmproj");
    comandoGrezzo.mockResolvedValue({
      progetto: {
        percorso: "/progetti/plan.evmproj",
        nome: "plan",
        dataInizio: null,
        dataFinePrevista: null,
        dataDiStato: null,
      },
      avvisi: [],
    });
    await salvaPianoImportato("/dati/plan.", opzioniCommit(statoInizialeProcedura()));
    expect(comandoGrezzo.mock.calls[0][0]).toBe("commit_plan_import");
    expect(comandoGrezzo.mock.calls[0][1]).toMatchObject({ origine: "/dati/plan.", nome: "plan" });
  });
});
