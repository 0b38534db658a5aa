// Builds a realistic plan through the command layer, the way the application would: WBS phases and lots, tasks
// with durations chained by links, milestones, critical tasks and, for small plans, summaries, resources,
// assignments and approved progress. It feeds `invoke --batch`, so every row goes through the dispatcher.
//
//   node tests/e2e/generatore.mjs <file.evmproj> <tasks> [path of invoke]
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const LAVORI = [
  "Scavo di sbancamento",
  "Fondazioni",
  "Getto solaio",
  "Muratura",
  "Impianto elettrico",
  "Impianto idraulico",
  "Intonaci",
  "Massetti",
  "Pavimenti",
  "Serramenti",
  "Tinteggiatura",
  "Collaudo",
];
const FASI = ["Opere civili", "Strutture", "Impianti", "Finiture", "Sistemazioni esterne", "Collaudi", "Urbanizzazioni", "Logistica", "Sicurezza", "Direzione lavori"];
const RISORSE = [
  { nome: "Capocantiere", tipo: "lavoro", tariffa: 48 },
  { nome: "Muratore", tipo: "lavoro", tariffa: 32 },
  { nome: "Elettricista", tipo: "lavoro", tariffa: 38 },
  { nome: "Idraulico", tipo: "lavoro", tariffa: 36 },
  { nome: "Gru a torre", tipo: "materiale", tariffa: 85 },
  { nome: "Escavatore", tipo: "materiale", tariffa: null },
];
const INIZIO = Date.UTC(2025, 0, 13); // a Monday

const giorno = (n) => new Date(INIZIO + n * 86400000).toISOString().slice(0, 10);

/** Where the invoke tool of a build lies: beside the executable the tests run. */
export function percorsoInvoke(eseguibile) {
  const accanto = join(dirname(eseguibile), "invoke");
  if (existsSync(accanto)) return accanto;
  return join(dirname(fileURLToPath(import.meta.url)), "../../build/invoke");
}

/** Runs command lines through one `invoke --batch`; each answer is {ok} or {errore}. */
export function eseguiLotto(invoke, righe) {
  return new Promise((risolvi, rifiuta) => {
    const p = spawn(invoke, ["--batch"], { stdio: ["pipe", "pipe", "inherit"] });
    let uscita = "";
    p.stdout.setEncoding("utf8");
    p.stdout.on("data", (d) => (uscita += d));
    p.on("error", rifiuta);
    p.on("close", (codice) => {
      const risposte = uscita.split("\n").filter((r) => r !== "").map((r) => JSON.parse(r));
      if (risposte.length !== righe.length) rifiuta(new Error(`invoke answered ${risposte.length} of ${righe.length} lines (status ${codice})`));
      else risolvi(risposte);
    });
    p.stdin.end(righe.map((r) => JSON.stringify(r)).join("\n") + "\n");
  });
}

function controlla(risposte, righe, fase) {
  const errori = risposte.map((r, i) => [r, righe[i]]).filter(([r]) => "errore" in r);
  if (errori.length > 0) {
    const [r, riga] = errori[0];
    throw new Error(`${fase}: ${errori.length} commands failed, the first ${riga.cmd}: ${r.errore}`);
  }
}

/**
 * The plan's shape for n tasks: lots of 10 tasks (100 from 1,000 tasks on) under phases; in small plans each lot
 * opens with its summary task.
 */
export function formaPiano(n) {
  const piccolo = n <= 1000;
  const perLotto = piccolo ? 10 : 100;
  const lotti = Math.ceil(n / perLotto);
  const fasi = Math.max(1, Math.ceil(Math.sqrt(lotti)));
  return { piccolo, perLotto, lotti, fasi };
}

/** Builds the project file; answers the counts and how long each stage took. */
export async function generaProgetto(percorso, n, invoke) {
  const { piccolo, perLotto, lotti, fasi } = formaPiano(n);
  const cmd = (nome, args) => ({ cmd: nome, args: { percorso, ...args } });
  const tempi = {};

  // 1. The project, its WBS and the tasks, with dates and durations.
  let t0 = Date.now();
  const righe = [cmd("nuovo_progetto", { nome: `Cantiere ${n} attività` })];
  for (let f = 1; f <= fasi; f++) righe.push(cmd("crea_wbs", { codice: String(f), nome: FASI[(f - 1) % FASI.length] }));
  const compiti = []; // { lotto, k (index in lot, -1 for the summary), riepilogo, milestone }
  let creati = 0;
  let giornoLotto = 0;
  for (let l = 0; l < lotti && creati < n; l++) {
    const fase = Math.floor(l / Math.ceil(lotti / fasi)) + 1;
    const codice = `${fase}.${(l % Math.ceil(lotti / fasi)) + 1}`;
    righe.push(cmd("crea_wbs", { codice, nome: `Lotto ${l + 1}` }));
    if (l % Math.ceil(lotti / fasi) === 0) giornoLotto = (fase - 1) * 20;
    if (piccolo) {
      righe.push(cmd("crea_task", { input: { nome: `Lotto ${l + 1} — ${FASI[(fase - 1) % FASI.length]}`, codiceWbs: codice } }));
      compiti.push({ lotto: l, k: -1, riepilogo: true, milestone: false });
      creati++;
    }
    let g = giornoLotto;
    for (let k = 0; k < perLotto && creati < n; k++) {
      const ultimo = k === perLotto - 1 || creati === n - 1;
      const durata = ultimo ? 0 : 1 + ((l * 7 + k * 3) % 6);
      const nome = ultimo ? `Fine lotto ${l + 1}` : `${LAVORI[(l + k) % LAVORI.length]} L${l + 1}.${k + 1}`;
      righe.push(cmd("crea_task", { input: { nome, codiceWbs: codice, inizio: giorno(g), durataGiorni: durata, milestone: ultimo } }));
      compiti.push({ lotto: l, k, riepilogo: false, milestone: ultimo });
      creati++;
      g += durata + 1;
    }
    giornoLotto += 7;
  }
  let risposte = await eseguiLotto(invoke, righe);
  controlla(risposte, righe, "creation");
  const creazioni = risposte.filter((r, i) => righe[i].cmd === "crea_task").map((r) => r.ok);
  compiti.forEach((c, i) => Object.assign(c, { id: creazioni[i].id, uid: creazioni[i].uid }));
  tempi.creazione = Date.now() - t0;

  // 2. Links (each task after the previous one of its lot; each lot starts with the previous lot of its phase),
  //    summaries, critical flags.
  t0 = Date.now();
  const seconde = [];
  const perLottoCompiti = new Map();
  for (const c of compiti) {
    if (!perLottoCompiti.has(c.lotto)) perLottoCompiti.set(c.lotto, []);
    perLottoCompiti.get(c.lotto).push(c);
  }
  const lottiPerFase = Math.ceil(lotti / fasi);
  for (const [l, lista] of perLottoCompiti) {
    const lavori = lista.filter((c) => !c.riepilogo);
    lavori.forEach((c, k) => {
      const pred = [];
      if (k > 0) pred.push(lavori[k - 1].uid);
      if (k === 0 && l % lottiPerFase !== 0) {
        const prima = perLottoCompiti.get(l - 1).filter((x) => !x.riepilogo);
        pred.push(`${prima[0].uid}SS+5g`);
      }
      if (k === 2 && lavori.length > 4) pred.push(`${lavori[0].uid}FF`);
      if (pred.length > 0) seconde.push(cmd("task_imposta_predecessori", { id: c.id, predecessori: pred.join(", ") }));
      if ((l + k) % 4 === 0) seconde.push(cmd("task_imposta_critico", { id: c.id, critico: true }));
    });
    const riepilogo = lista.find((c) => c.riepilogo);
    if (riepilogo) for (const c of lavori) seconde.push(cmd("task_imposta_padre", { id: c.id, padreUid: riepilogo.uid }));
  }
  risposte = await eseguiLotto(invoke, seconde);
  controlla(risposte, seconde, "links");
  tempi.legami = Date.now() - t0;

  // 3. Small plans: resources, assignments, and approved progress on the first lots.
  if (piccolo) {
    t0 = Date.now();
    const risorse = RISORSE.map((r) => cmd("crea_risorsa", { nome: r.nome, tipo: r.tipo, tariffa: r.tariffa, tariffaStraordinario: null }));
    const idRisorse = (await eseguiLotto(invoke, risorse)).map((r) => r.ok);
    const terze = [];
    const lavori = compiti.filter((c) => !c.riepilogo && !c.milestone);
    lavori.forEach((c, i) => {
      terze.push(cmd("crea_assegnazione", { taskUid: c.uid, risorsaId: idRisorse[i % idRisorse.length], unita: 1 }));
      if (i % 3 === 0) terze.push(cmd("crea_assegnazione", { taskUid: c.uid, risorsaId: idRisorse[(i + 2) % idRisorse.length], unita: 0.5 }));
    });
    const avanzati = lavori.slice(0, Math.ceil(lavori.length * 0.35));
    avanzati.forEach((c, i) => {
      const pct = i < avanzati.length / 2 ? 100 : 20 + ((i * 13) % 70);
      terze.push(cmd("registra_avanzamento", { uid: c.uid, pct, ac: 800 + ((i * 317) % 2400), ore: 16 }));
    });
    risposte = await eseguiLotto(invoke, terze);
    controlla(risposte, terze, "resources and progress");
    const voci = risposte.filter((r, i) => terze[i].cmd === "registra_avanzamento").map((r) => r.ok);
    const approvazioni = voci.map((id) => cmd("approva_voce", { voceId: id }));
    risposte = await eseguiLotto(invoke, approvazioni);
    controlla(risposte, approvazioni, "approvals");
    tempi.risorse = Date.now() - t0;
  }
  return { task: compiti.length, wbs: fasi + lotti, tempi, compiti };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [percorso, n = "200", invoke = percorsoInvoke(process.env.ORVANA_EXE ?? join(dirname(fileURLToPath(import.meta.url)), "../../build/orvana"))] =
    process.argv.slice(2);
  if (!percorso) {
    console.error("usage: node tests/e2e/generatore.mjs <file.evmproj> <tasks> [invoke]");
    process.exit(2);
  }
  const esito = await generaProgetto(percorso, Number(n), invoke);
  console.log(JSON.stringify({ task: esito.task, wbs: esito.wbs, tempi: esito.tempi }));
}
