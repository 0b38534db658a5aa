import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

const { comandoGrezzo } = vi.hoisted(() => ({ comandoGrezzo: vi.fn() }));
vi.mock("@/ponte/shell", () => ({ comandoGrezzo, inVolo: () => 0 }));

import { caricaMonitoraggio, dimenticaMonitoraggio } from "./caricoMonitoraggio";
import { eseguiAzione } from "@/ponte/comandi";
import { storeVersioneDati } from "@/stato/versioneDati";

beforeEach(() => {
  let n = 0;
  comandoGrezzo.mockImplementation(async () => ({ carico: ++n }));
  storeVersioneDati.setState({ versione: 0, modifiche: 0 });
  dimenticaMonitoraggio();
});
afterEach(() => comandoGrezzo.mockReset());

describe("the shared monitoring reply", () => {
  test.each([
    { nome: "two screens in a row share one load", dopo: async () => {}, carichi: 1 },
    { nome: "a refresh loads again", dopo: async () => storeVersioneDati.getState().aggiorna(), carichi: 2 },
    {
      nome: "a change made on a screen (an approval) loads again",
      dopo: async () => void (await eseguiAzione("Approval failed", async () => null)),
      carichi: 2,
    },
    {
      nome: "a refused change keeps the reply",
      dopo: async () => void (await eseguiAzione("Approval failed", () => Promise.reject("no"))),
      carichi: 1,
    },
  ])("$nome", async ({ dopo, carichi }) => {
    await caricaMonitoraggio("/p.evmproj");
    await dopo();
    const seconda = await caricaMonitoraggio("/p.evmproj");
    expect(comandoGrezzo).toHaveBeenCalledTimes(carichi);
    expect(seconda).toEqual({ carico: carichi });
  });
});
