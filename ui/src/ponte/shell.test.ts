import { gzipSync } from "fflate";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { comandoGrezzo, creaFinestra, dialogoApri, dialogoChiedi, dialogoSalva, nellaShell } from "./shell";

function installaPonte(risposta: (m: { cmd: string; args: Record<string, unknown> }) => Promise<unknown>) {
  const postMessage = vi.fn(risposta);
  (window as Window).webkit = { messageHandlers: { core: { postMessage } } };
  return postMessage;
}

afterEach(() => {
  delete (window as Window).webkit;
});

describe("the bridge", () => {
  test("outside the shell nothing is called and the call fails with a sentence", async () => {
    expect(nellaShell()).toBe(false);
    await expect(comandoGrezzo("versione_app")).rejects.toBe("Orvana's desktop shell is not available in this browser.");
  });

  test("a reply is the parsed JSON text and the arguments travel as one object", async () => {
    const post = installaPonte(async () => '{"a":1,"b":[true,null]}');
    expect(nellaShell()).toBe(true);
    await expect(comandoGrezzo("dashboard", { percorso: "/p.evmproj" })).resolves.toEqual({ a: 1, b: [true, null] });
    expect(post).toHaveBeenCalledWith({ cmd: "dashboard", args: { percorso: "/p.evmproj" } });
  });

  test("a compressed large reply is inflated before it is parsed", async () => {
    const testo = JSON.stringify([{ id: 1, nome: "Attività è" }, { id: 2, nome: "x".repeat(1000) }]);
    installaPonte(async () => ({ risposta: "app://localhost/__risposta/ab", gzip: true }));
    vi.stubGlobal("fetch", vi.fn(async () => new Response(gzipSync(new TextEncoder().encode(testo)), { status: 200 })));
    try {
      await expect(comandoGrezzo("task_evm_elenco")).resolves.toEqual(JSON.parse(testo));
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test("a large reply is fetched from the address the shell names, once", async () => {
    const indirizzo = "app://localhost/__risposta/0123456789abcdef0123456789abcdef";
    installaPonte(async () => ({ risposta: indirizzo }));
    const prendi = vi.fn(async (_indirizzo: string, _opzioni?: RequestInit) => new Response('[{"id":1},{"id":2}]', { status: 200 }));
    vi.stubGlobal("fetch", prendi);
    try {
      await expect(comandoGrezzo("task_evm_elenco", { percorso: "/p.evmproj" })).resolves.toEqual([{ id: 1 }, { id: 2 }]);
      expect(prendi).toHaveBeenCalledTimes(1);
      expect(prendi.mock.calls[0][0]).toBe(indirizzo);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test.each([
    { nome: "a reply gone before it was fetched", risposta: () => new Response("not found", { status: 404 }), parola: "status 404" },
    {
      nome: "a failed fetch",
      risposta: () => {
        throw new TypeError("Load failed");
      },
      parola: "Load failed",
    },
  ])("$nome rejects with a sentence", async ({ risposta, parola }) => {
    installaPonte(async () => ({ risposta: "app://localhost/__risposta/ff", gzip: true }));
    vi.stubGlobal("fetch", vi.fn(async () => risposta()));
    try {
      const errore = await comandoGrezzo("gantt_elenco").catch((e: unknown) => e);
      expect(typeof errore).toBe("string");
      expect(errore).toContain("gantt_elenco");
      expect(errore).toContain(parola);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test("an object that names no reply address is not fetched", async () => {
    installaPonte(async () => ({ risposta: "https://example.org/x" }));
    const prendi = vi.fn();
    vi.stubGlobal("fetch", prendi);
    try {
      await expect(comandoGrezzo("versione_app")).rejects.toBeDefined();
      expect(prendi).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  test("a rejection reaches the caller as the core's sentence, not as an Error", async () => {
    installaPonte(async () => {
      throw new Error("task non trovato");
    });
    await expect(comandoGrezzo("task_elimina", { id: 4 })).rejects.toBe("task non trovato");
  });

  test.each([
    { nome: "yes answers true", risposta: "yes", atteso: true },
    { nome: "ok answers true", risposta: "ok", atteso: true },
    { nome: "no answers false", risposta: "no", atteso: false },
    { nome: "a dismissed box answers false", risposta: "dismissed", atteso: false },
  ])("ask: $nome", async ({ risposta, atteso }) => {
    installaPonte(async () => JSON.stringify({ response: risposta }));
    await expect(dialogoChiedi("Delete?", { title: "Delete", kind: "warning" })).resolves.toBe(atteso);
  });

  test("shell services go by their own names and unwrap their replies", async () => {
    const post = installaPonte(async (m) => (m.cmd === "shell:dialogo.apri" ? '{"path":null}' : "null"));
    await expect(dialogoApri({ title: "Open" })).resolves.toBeNull();
    await creaFinestra({ label: "scheda-gantt-1", url: "index.html?screen=gantt", title: "Gantt", width: 1100, height: 720 });
    expect(post.mock.calls.map((c) => c[0].cmd)).toEqual(["shell:dialogo.apri", "shell:finestra.crea"]);
  });
});

describe("the file dialogs under automation", () => {
  afterEach(() => {
    delete (window as { __orvanaRisposteDialoghi?: unknown }).__orvanaRisposteDialoghi;
    Object.defineProperty(navigator, "webdriver", { value: false, configurable: true });
  });

  test.each([
    { nome: "a driven page takes the queued answer", webdriver: true, atteso: "/tmp/p.evmproj", chiamate: 0 },
    { nome: "an ordinary page ignores the queue", webdriver: false, atteso: null, chiamate: 1 },
  ])("$nome", async ({ webdriver, atteso, chiamate }) => {
    Object.defineProperty(navigator, "webdriver", { value: webdriver, configurable: true });
    (window as { __orvanaRisposteDialoghi?: unknown }).__orvanaRisposteDialoghi = ["/tmp/p.evmproj"];
    const post = installaPonte(async () => '{"path":null}');
    await expect(dialogoSalva({ title: "New project" })).resolves.toBe(atteso);
    expect(post).toHaveBeenCalledTimes(chiamate);
  });

  test("a save dialog never asks to replace a file unless told to", async () => {
    const post = installaPonte(async () => '{"path":null}');
    await dialogoSalva({ title: "Export" });
    expect(post.mock.calls[0][0].args).toMatchObject({ confirmOverwrite: false });
  });
});

describe("the reply worker", () => {
  /** A stand-in for the worker: answers each request with `corpo`, fails to read it, or never starts. */
  function installaWorker(comportamento: "risponde" | "non parte" | "fallisce", corpo: Uint8Array) {
    const richieste: unknown[] = [];
    class WorkerFinto {
      onmessage: ((e: MessageEvent) => void) | null = null;
      onerror: ((e: Event) => void) | null = null;
      terminate = vi.fn();
      postMessage(m: { id: number }) {
        richieste.push(m);
        setTimeout(() => {
          if (comportamento === "non parte") this.onerror?.(new Event("error"));
          else if (comportamento === "fallisce") this.onmessage?.({ data: { id: m.id, errore: "status 404" } } as MessageEvent);
          else this.onmessage?.({ data: { id: m.id, corpo, tempi: { byte: corpo.length, presoMs: 1, inflatoMs: 1 } } } as MessageEvent);
        }, 0);
      }
    }
    vi.stubGlobal("Worker", WorkerFinto);
    return richieste;
  }

  // Each test starts from a fresh module: whether a worker could be started is remembered.
  beforeEach(() => vi.resetModules());
  afterEach(() => vi.unstubAllGlobals());

  const testo = JSON.stringify([{ id: 1, nome: "Attività" }]);
  const byte = new TextEncoder().encode(testo);

  test("the worker's bytes are decoded and parsed; the page fetches nothing itself", async () => {
    const richieste = installaWorker("risponde", byte);
    const prendi = vi.fn();
    vi.stubGlobal("fetch", prendi);
    const { comandoGrezzo: chiama } = await import("./shell");
    installaPonte(async () => ({ risposta: "app://localhost/__risposta/aa", gzip: true }));
    await expect(chiama("task_evm_elenco")).resolves.toEqual(JSON.parse(testo));
    expect(richieste).toEqual([{ id: 1, indirizzo: "app://localhost/__risposta/aa", gzip: true }]);
    expect(prendi).not.toHaveBeenCalled();
  });

  test("a worker that never starts leaves the reply to the page, and is not tried again", async () => {
    const richieste = installaWorker("non parte", byte);
    const prendi = vi.fn(async () => new Response(gzipSync(byte), { status: 200 }));
    vi.stubGlobal("fetch", prendi);
    const { comandoGrezzo: chiama } = await import("./shell");
    installaPonte(async () => ({ risposta: "app://localhost/__risposta/bb", gzip: true }));
    await expect(chiama("gantt_elenco")).resolves.toEqual(JSON.parse(testo));
    await expect(chiama("gantt_elenco")).resolves.toEqual(JSON.parse(testo));
    expect(richieste.length).toBe(1);
    expect(prendi).toHaveBeenCalledTimes(2);
  });

  test("a reply the worker could not read rejects with a sentence", async () => {
    installaWorker("fallisce", byte);
    const { comandoGrezzo: chiama } = await import("./shell");
    installaPonte(async () => ({ risposta: "app://localhost/__risposta/cc", gzip: true }));
    await expect(chiama("dati_monitoraggio")).rejects.toBe("The reply of dati_monitoraggio could not be read (status 404).");
  });
});
