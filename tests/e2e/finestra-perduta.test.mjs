// A window whose web process dies: the test file that was using it fails at once with a sentence that says so, and
// ends, with the program it started and that program's web processes ended too (a run must never wait for them).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { vivo } from "./sessione.mjs";

const PROVA = join(dirname(fileURLToPath(import.meta.url)), "finestra-perduta.prova.mjs");

// The ceiling only turns the fault this test looks for (a file that never ends) into a failure.
test("a file whose window's web process dies fails at once and leaves nothing running", { timeout: 900000 }, async () => {
  const cartella = mkdtempSync(join(tmpdir(), "finestra-perduta-"));
  try {
    const elenco = join(cartella, "processi.json");
    // Run as a test file of its own, the way the runner runs every file (not as a test nested in this one).
    const { NODE_TEST_CONTEXT, ...ambiente } = process.env;
    const figlio = spawn(process.execPath, ["--test", "--test-reporter=tap", PROVA], {
      env: { ...ambiente, ORVANA_PROCESSI_SESSIONE: elenco },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let uscita = "";
    figlio.stdout.on("data", (d) => (uscita += d));
    figlio.stderr.on("data", (d) => (uscita += d));
    // "close" comes once the file's process has ended and nothing holds its output any more: exactly what a
    // process left behind would prevent.
    const codice = await new Promise((risolvi) => figlio.on("close", risolvi));
    assert.notEqual(codice, 0, uscita);
    assert.match(uscita, /The window "main" died: its web process ended \(it crashed\), so this file's tests cannot go on\./);
    assert.match(uscita, /a later test of the same file/);
    assert.match(uscita, /fail 2/, uscita);
    const processi = JSON.parse(readFileSync(elenco, "utf8"));
    assert.ok(processi.some((p) => /^orvana/.test(p.nome)), JSON.stringify(processi));
    assert.deepEqual(processi.filter((p) => vivo(p.pid)), [], "every process the file started has ended");
  } finally {
    rmSync(cartella, { recursive: true, force: true });
  }
});
