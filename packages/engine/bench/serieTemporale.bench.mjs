// Times evmTimeSeries on a large plan: 10,000 tasks on 500 WBS nodes and 20 workstreams, and 100
// status snapshots that each carry a row for every task (a million task-points, each with its
// measures and its indices). Run after the build: `npm run bench`.
import { addDays, evmTimeSeries, plannedValueCurve } from "../dist/index.js";

const inizio = "2025-01-01";
const soglie = { greenThreshold: 0.95, yellowThreshold: 0.85 };

// A fixed linear congruential generator: the same plan on every run.
let seme = 12345;
function caso() {
  seme = (seme * 1103515245 + 12345) % 2147483648;
  return seme / 2147483648;
}

function piano(numeroTask, numeroSnapshot, numeroNodi) {
  const wbs = [];
  for (let n = 0; n < numeroNodi; n++) {
    wbs.push({ codice: `${1 + (n % 10)}.${Math.floor(n / 10) + 1}`, budget: 10_000 + caso() * 90_000 });
  }
  const task = [];
  for (let i = 0; i < numeroTask; i++) {
    const avvio = Math.floor(caso() * 600);
    task.push({
      uid: String(i + 1),
      wbs: wbs[i % numeroNodi].codice,
      filone: `Filone ${i % 20}`,
      riepilogo: false,
      start: addDays(inizio, avvio),
      finish: addDays(inizio, avvio + Math.floor(caso() * 60)),
      costoBaseline: caso() * 5000,
    });
  }
  const snapshot = [];
  for (let s = 0; s < numeroSnapshot; s++) {
    const pct = (s + 1) / numeroSnapshot;
    snapshot.push({
      date: addDays(inizio, 7 * s),
      righe: task.map((t) => ({ uid: t.uid, pct: Math.min(1, pct * (0.8 + caso() * 0.4)), ac: caso() * 1000 })),
    });
  }
  return { wbs, task, snapshot };
}

// Warm the JIT on a small plan first, as a screen that has already shown a series would be.
const piccolo = piano(1_000, 10, 50);
for (let k = 0; k < 5; k++) evmTimeSeries(piccolo.wbs, piccolo.task, piccolo.snapshot, soglie);

const TASK = Number(process.env.ORVANA_BENCH_TASK ?? 10_000);
const SNAPSHOT = 100;
const { wbs, task, snapshot } = piano(TASK, SNAPSHOT, 500);
function misura(f) {
  const tempi = [];
  let risultato;
  for (let k = 0; k < 7; k++) {
    risultato = undefined; // a screen keeps one series: the previous one is garbage
    const t0 = performance.now();
    risultato = f();
    tempi.push(performance.now() - t0);
  }
  const primo = tempi[0];
  if (process.env.TEMPI) console.log(tempi.map((t) => t.toFixed(0)).join(" "));
  tempi.sort((a, b) => a - b);
  return { risultato, primo, mediana: tempi[3] };
}

const serie = misura(() => evmTimeSeries(wbs, task, snapshot, soglie));
console.log(
  `evmTimeSeries: ${TASK} task, ${SNAPSHOT} istantanee, ${serie.risultato.punti.length} punti: ` +
    `prima esecuzione ${serie.primo.toFixed(0)} ms, mediana di 7 ${serie.mediana.toFixed(0)} ms (Node ${process.version})`,
);
// The same rows as the series' worker hands them over: each task named by its position in the task list, the values
// in typed arrays.
const posizione = new Map(task.map((t, p) => [t.uid, p]));
const perPosizione = snapshot.map(({ date, righe }) => ({
  date,
  righe: {
    posizione: Int32Array.from(righe, (r) => posizione.get(r.uid)),
    pct: Float64Array.from(righe, (r) => r.pct),
    ac: Float64Array.from(righe, (r) => r.ac),
  },
}));
for (let k = 0; k < 5; k++) evmTimeSeries(piccolo.wbs, piccolo.task, piccolo.snapshot.map(({ date, righe }) => ({
  date,
  righe: { posizione: Int32Array.from(righe, (_, p) => p), pct: Float64Array.from(righe, (r) => r.pct), ac: Float64Array.from(righe, (r) => r.ac) },
})), soglie);
const serieP = misura(() => evmTimeSeries(wbs, task, perPosizione, soglie));
console.log(
  `evmTimeSeries, righe per posizione: prima esecuzione ${serieP.primo.toFixed(0)} ms, mediana di 7 ${serieP.mediana.toFixed(0)} ms`,
);
const curva = misura(() => plannedValueCurve(serie.risultato.budgetTask, task, inizio, addDays(inizio, 700)));
console.log(`plannedValueCurve: ${curva.risultato.length} punti: mediana ${curva.mediana.toFixed(1)} ms`);
