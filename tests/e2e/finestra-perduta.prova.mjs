// Run by finestra-perduta.test.mjs as a test file of its own: its window's web process is killed on purpose, and the
// file must then end, failing with a sentence that says so, with nothing it started left behind.
import { test, before, after } from "node:test";
import { writeFileSync } from "node:fs";
import { apriSessione } from "./sessione.mjs";

let s;
before(async () => {
  s = await apriSessione();
});
after(async () => {
  await s?.chiudi();
});

test("the window's web process dies while the page is in use", async () => {
  const processi = s.processi();
  writeFileSync(process.env.ORVANA_PROCESSI_SESSIONE, JSON.stringify(processi));
  const web = processi.filter((p) => p.nome.startsWith("WebKitWebProc"));
  if (!web.length) throw new Error(`no web process among ${processi.map((p) => p.nome).join(", ")}`);
  for (const p of web) process.kill(p.pid, "SIGKILL");
  // A page that is gone never answers this: only the lost window can end the wait.
  await s.driver.wait(async () => (await s.driver.executeScript("return document.title")) === "never", 600000);
});

test("a later test of the same file", async () => {
  await s.driver.getTitle();
});
