// A project as it stands a few weeks into the works, built through the command layer so that every screen has
// something real to show: WBS with budgets, a locked startup baseline, tasks with links, resources and assignments,
// progress approved on three status dates and proposals still waiting, risks and reserve consumption, change
// requests in each state, a Kanban board with cards and flow periods, daily reports, punch list and open points,
// documents, users and scopes (the walk signs in as Carla, who holds every role, so that every action shows
// enabled), work streams, saved versions and a sync hub.
//
// No command records progress on a date other than today, so the two earlier status dates are written straight into
// the file with the sqlite3 tool, the way a plan import stores its snapshots.
import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { eseguiLotto } from "./generatore.mjs";

// Every date of the project counts from one reading of the clock, so a walk that crosses midnight keeps them in step
// (the status dates of the proposals are given for the same reason, never left to the core's clock).
const ADESSO = Date.now();
export const giorno = (n) => new Date(ADESSO + n * 86400000).toISOString().slice(0, 10);

const WBS = [
  ["1", "Opere civili"],
  ["1.1", "Scavi e fondazioni"],
  ["1.2", "Strutture in elevazione"],
  ["2", "Impianti"],
  ["2.1", "Impianto elettrico"],
  ["2.2", "Impianto idraulico e termico"],
  ["3", "Finiture"],
  ["3.1", "Intonaci e massetti"],
  ["3.2", "Pavimenti e serramenti"],
  ["4", "Collaudi e consegna"],
];
const BUDGET = { "1.1": 185000, "1.2": 342000, "2.1": 96000, "2.2": 118500, "3.1": 64000, "3.2": 131000, "4": 28000 };

// key, name, WBS, start and finish in days from today, predecessor keys.
const TASK = [
  ["picchetto", "Picchettamento e recinzione di cantiere", "1.1", -70, -64, []],
  ["scavo", "Scavo di sbancamento", "1.1", -63, -45, ["picchetto"]],
  ["fondazioni", "Fondazioni a platea", "1.1", -44, -20, ["scavo"]],
  ["pilastri", "Pilastri piano terra", "1.2", -19, 2, ["fondazioni"]],
  ["solaio1", "Solaio primo impalcato", "1.2", 3, 25, ["pilastri"]],
  ["copertura", "Copertura e impermeabilizzazione", "1.2", 26, 50, ["solaio1"]],
  ["dorsali", "Dorsali e quadri elettrici", "2.1", -10, 30, ["fondazioni"]],
  ["illuminazione", "Illuminazione e prese", "2.1", 31, 60, ["dorsali"]],
  ["adduzione", "Rete di adduzione idrica", "2.2", -5, 28, ["fondazioni"]],
  ["centrale", "Centrale termica", "2.2", 29, 62, ["adduzione"]],
  ["intonaci", "Intonaci interni", "3.1", 40, 70, ["solaio1"]],
  ["massetti", "Massetti e sottofondi", "3.1", 55, 78, ["intonaci"]],
  ["pavimenti", "Pavimenti in gres", "3.2", 79, 100, ["massetti"]],
  ["serramenti", "Serramenti esterni", "3.2", 60, 90, ["copertura"]],
  ["collaudo", "Collaudo statico", "4", 101, 110, ["pavimenti"]],
  ["consegna", "Consegna dell'opera", "4", 112, 112, ["collaudo"]],
];

const RISORSE = [
  ["Capocantiere", "lavoro", 48],
  ["Squadra carpentieri", "lavoro", 136],
  ["Elettricista", "lavoro", 38],
  ["Idraulico", "lavoro", 36],
  ["Gru a torre", "materiale", 85],
];

// Progress of each task on each status date: [pct 0..1, actual cost].
const AVANZAMENTO = {
  [-40]: { picchetto: [1, 9800], scavo: [0.8, 61000] },
  [-20]: { picchetto: [1, 9800], scavo: [1, 77500], fondazioni: [0.7, 78000] },
};
const OGGI = [
  ["picchetto", 100, 9800, "Recinzione completata"],
  ["scavo", 100, 77500, "Sbancamento completato"],
  ["fondazioni", 100, 118000, "Platea completata, getto ultimo settore"],
  ["pilastri", 65, 71500, "Getto pilastri fila A e B"],
  ["dorsali", 20, 15800, "Posa canalizzazioni piano terra"],
  ["adduzione", 15, 11200, "Allaccio all'acquedotto"],
];
const IN_ATTESA = [
  ["solaio1", 5, 4200, "Casseri del primo impalcato"],
  ["dorsali", 30, 21400, "Quadro generale montato"],
];

function controlla(risposte, righe, fase) {
  const i = risposte.findIndex((r) => "errore" in r);
  if (i >= 0) throw new Error(`${fase}: ${righe[i].cmd} failed: ${risposte[i].errore}`);
  return risposte.map((r) => r.ok);
}

/** Builds the project at `percorso`, its hub folder beside it; answers the uids by key and the hub's path. */
export async function costruisciProgetto(percorso, invoke, cartella) {
  const cmd = (nome, args = {}) => ({ cmd: nome, args: { percorso, ...args } });
  const lotto = async (fase, righe) => controlla(await eseguiLotto(invoke, righe), righe, fase);

  // 1. The project, its parameters, WBS, tasks, resources, users.
  const primo = [cmd("nuovo_progetto", { nome: "Residenza Le Querce — lotto B" })];
  primo.push(cmd("aggiorna_parametri", { contingencyPct: 5, mgmtReservePct: 10, timeBufferDays: 15 }));
  for (const [codice, nome] of WBS) primo.push(cmd("crea_wbs", { codice, nome }));
  for (const [, nome, codiceWbs, da, a] of TASK) {
    primo.push(cmd("crea_task", { input: { nome, codiceWbs, inizio: giorno(da), fine: giorno(a), milestone: da === a } }));
  }
  for (const [nome, tipo, tariffa] of RISORSE) primo.push(cmd("crea_risorsa", { nome, tipo, tariffa, tariffaStraordinario: null }));
  primo.push(cmd("crea_utente", { attoreId: 1, uid: "carla", nome: "Carla Rinaldi", password: "carla-2026", ruoli: ["amministratore", "coordinatore_piano", "supervisore"] }));
  primo.push(cmd("crea_utente", { attoreId: 1, uid: "marco", nome: "Marco Ferri", password: "marco-2026", ruoli: ["project_engineer"] }));
  const esiti = await lotto("creation", primo);
  const uid = {};
  const creati = esiti.slice(2 + WBS.length, 2 + WBS.length + TASK.length);
  TASK.forEach(([chiave], i) => (uid[chiave] = creati[i].uid));
  const idTask = Object.fromEntries(TASK.map(([chiave], i) => [chiave, creati[i].id]));
  const idRisorse = esiti.slice(2 + WBS.length + TASK.length, 2 + WBS.length + TASK.length + RISORSE.length);
  const [utenti] = await lotto("users", [cmd("utenti_elenco")]);
  const carla = utenti.find((u) => u.uid === "carla").id;

  // 2. Links, assignments, budgets, the startup baseline, risks, change requests, scopes, work streams.
  const secondo = [];
  for (const [chiave, , , , , pred] of TASK) {
    if (pred.length > 0) secondo.push(cmd("task_imposta_predecessori", { id: idTask[chiave], predecessori: pred.map((p) => uid[p]).join(", ") }));
  }
  secondo.push(cmd("task_imposta_critico", { id: idTask.fondazioni, critico: true }));
  secondo.push(cmd("task_imposta_critico", { id: idTask.pilastri, critico: true }));
  TASK.forEach(([chiave, , , da, a], i) => {
    if (da === a) return;
    secondo.push(cmd("crea_assegnazione", { taskUid: uid[chiave], risorsaId: idRisorse[i % idRisorse.length], unita: 1 }));
    if (i % 3 === 0) secondo.push(cmd("crea_assegnazione", { taskUid: uid[chiave], risorsaId: idRisorse[(i + 2) % idRisorse.length], unita: 0.5 }));
  });
  for (const [codice, budget] of Object.entries(BUDGET)) secondo.push(cmd("imposta_budget_wbs", { codice, budget }));
  secondo.push(cmd("blocca_baseline_budget", { attoreId: carla, nome: "Baseline di avvio", tipo: "startup", bacIndiretto: 42000, bacContingency: 48000 }));
  secondo.push(cmd("crea_rischio", { descrizione: "Falda acquifera più alta del previsto", probabilitaPct: 30, impatto: 60000, contingenza: 18000 }));
  secondo.push(cmd("crea_rischio", { descrizione: "Ritardo nella fornitura dei serramenti", probabilitaPct: 40, impatto: 35000, contingenza: 14000 }));
  secondo.push(cmd("crea_rischio", { descrizione: "Rincaro dell'acciaio per armature", probabilitaPct: 25, impatto: 64000, contingenza: 16000 }));
  secondo.push(cmd("registra_consumo", { tipo: "contingency", importo: 6500, data: giorno(-18), nota: "Aggottamento della falda durante gli scavi" }));
  secondo.push(cmd("registra_consumo", { tipo: "management_reserve", importo: 3200, data: giorno(-6), nota: "Consulenza geotecnica integrativa" }));
  secondo.push(cmd("crea_change_request", { richiedente: "Direzione lavori", motivo: "Vespaio aerato sotto la platea", deltaCosto: 22000, deltaDurata: 6, deltaScope: "Aggiunta del vespaio aerato con igloo" }));
  secondo.push(cmd("crea_change_request", { richiedente: "Committente", motivo: "Pavimenti in legno nelle camere", deltaCosto: 18500, deltaDurata: 4, deltaScope: null }));
  secondo.push(cmd("crea_change_request", { richiedente: "Impresa", motivo: "Variante al tracciato delle dorsali", deltaCosto: -3500, deltaDurata: 0, deltaScope: null }));
  secondo.push(cmd("crea_perimetro", { nome: "Strutture", codiceWbs: "1", proprietarioUid: "carla" }));
  secondo.push(cmd("crea_perimetro", { nome: "Impianti", codiceWbs: "2", proprietarioUid: "marco" }));
  secondo.push(cmd("crea_filone", { nome: "Costruzione", tipo: "costruzione", metodoMisura: "unita_fisiche", plannedUnitValue: 1500, scopeVariabile: false }));
  secondo.push(cmd("crea_filone", { nome: "Impiantistica", tipo: "automazione", metodoMisura: "milestone_pesate", plannedUnitValue: null, scopeVariabile: false }));
  const esiti2 = await lotto("plan and governance", secondo);
  const [filone1, filone2] = esiti2.slice(-2);
  const cr = esiti2.filter((_, i) => secondo[i].cmd === "crea_change_request");

  // 3. Today's progress, approved, and two proposals left for the approver; decisions; registers; Kanban.
  const terzo = [];
  for (const [chiave, pct, ac, nota] of OGGI) terzo.push(cmd("registra_avanzamento", { uid: uid[chiave], pct, ac, ore: 24, nota, statusDate: giorno(0) }));
  terzo.push(cmd("riserve_dati"));
  terzo.push(cmd("approva_change_request", { attoreId: carla, id: cr[0] }));
  terzo.push(cmd("rifiuta_change_request", { attoreId: carla, id: cr[2] }));
  for (const chiave of ["picchetto", "scavo", "fondazioni", "pilastri", "solaio1", "copertura"]) terzo.push(cmd("assegna_task_a_filone", { taskUid: uid[chiave], filoneId: filone1 }));
  for (const chiave of ["dorsali", "illuminazione", "adduzione", "centrale"]) terzo.push(cmd("assegna_task_a_filone", { taskUid: uid[chiave], filoneId: filone2 }));
  terzo.push(cmd("crea_gate", { daFiloneId: filone1, aFiloneId: filone2, descrizione: "Strutture pronte per gli impianti", dataGate: giorno(26), bufferGiorni: 5 }));
  terzo.push(cmd("punch_list_crea", { attoreId: 1, descrizione: "Ripresa del copriferro sul pilastro P7", taskUid: uid.pilastri, categoria: "Strutture", gravita: "major", scadenza: giorno(5) }));
  terzo.push(cmd("punch_list_crea", { attoreId: 1, descrizione: "Pulizia dei ferri di ripresa in platea", taskUid: uid.fondazioni, categoria: "Strutture", gravita: "minor", scadenza: giorno(-2) }));
  terzo.push(cmd("punch_list_crea", { attoreId: 1, descrizione: "Etichettatura delle linee nel quadro QG", taskUid: uid.dorsali, categoria: "Impianti", gravita: "minor", scadenza: giorno(12) }));
  terzo.push(cmd("open_point_crea", { attoreId: 1, descrizione: "Conferma della quota di imposta del solaio", taskUid: uid.solaio1, priorita: "high", scadenza: giorno(3) }));
  terzo.push(cmd("open_point_crea", { attoreId: 1, descrizione: "Scelta del fornitore dei serramenti", taskUid: uid.serramenti, priorita: "medium", scadenza: giorno(20) }));
  terzo.push(cmd("open_point_crea", { attoreId: 1, descrizione: "Certificato di conformità dell'impianto elettrico provvisorio", taskUid: uid.dorsali, priorita: "low", scadenza: giorno(30) }));
  terzo.push(cmd("daily_report_crea_campo", { nome: "Meteo", tipo: "text" }));
  terzo.push(cmd("daily_report_crea_campo", { nome: "Operai presenti", tipo: "number" }));
  terzo.push(cmd("kanban_crea_lavagna", { nome: "Cantiere" }));
  for (const [da, a, throughput, ciclo, wip] of [[-56, -43, 9, 4.5, 6], [-42, -29, 11, 4, 5], [-28, -15, 8, 5.5, 7], [-14, -1, 12, 3.5, 5]]) {
    terzo.push(cmd("crea_periodo_flusso", { inizioPeriodo: giorno(da), finePeriodo: giorno(a), throughput, cycleTimeGiorni: ciclo, wipOsservato: wip }));
  }
  const esiti3 = await lotto("progress and registers", terzo);
  const voci = esiti3.slice(0, OGGI.length);
  const registri = esiti3.filter((_, i) => ["punch_list_crea", "open_point_crea"].includes(terzo[i].cmd));
  const campi = esiti3.filter((_, i) => terzo[i].cmd === "daily_report_crea_campo").map((k) => k.id);
  const lavagna = esiti3[terzo.findIndex((r) => r.cmd === "kanban_crea_lavagna")];

  const consumo = esiti3[terzo.findIndex((r) => r.cmd === "riserve_dati")].consumi.find((c) => c.tipo === "contingency");
  const quarto = voci.map((voceId) => cmd("approva_voce", { voceId }));
  quarto.push(cmd("approva_consumo_riserva", { attoreId: carla, id: consumo.id }));
  quarto.push(cmd("punch_list_avvia", { id: registri[0] }));
  quarto.push(cmd("punch_list_chiudi", { id: registri[1] }));
  quarto.push(cmd("open_point_avvia", { id: registri[3] }));
  for (const [nome, fatta] of [["Da fare", false], ["In corso", false], ["Verifica", false], ["Fatto", true]]) {
    quarto.push(cmd("kanban_crea_colonna", { boardId: lavagna, nome, isDone: fatta }));
  }
  for (const chiave of ["pilastri", "solaio1", "dorsali", "adduzione"]) quarto.push(cmd("kanban_assegna_lavagna", { uid: uid[chiave], boardId: lavagna }));
  for (const [d, nota] of [[-2, "Getto dei pilastri della fila A, **32 m³**.\n\n- Casseri controllati\n- Cubetti prelevati"], [-1, "Disarmo fila A e armatura fila B."], [0, "Getto fila B; posa delle canalizzazioni al piano terra."]]) {
    quarto.push(cmd("daily_report_crea_giorno", { attoreId: 1, data: giorno(d), nota }));
  }
  const esiti4 = await lotto("approvals and boards", quarto);
  const colonne = esiti4.filter((_, i) => quarto[i].cmd === "kanban_crea_colonna");
  const giorni = esiti4.filter((_, i) => quarto[i].cmd === "daily_report_crea_giorno").map((g) => g.id);

  // 4. Cards, daily values, a document, pending proposals.
  const quinto = [];
  const carte = [
    ["pilastri", 0, "Armatura pilastri fila C", 12],
    ["pilastri", 1, "Casseri pilastri fila B", 10],
    ["solaio1", 0, "Puntellatura primo impalcato", 16],
    ["solaio1", 0, "Posa travetti e pignatte", 20],
    ["dorsali", 1, "Canalizzazioni piano terra", 8],
    ["dorsali", 2, "Verifica del quadro QG", 3],
    ["adduzione", 3, "Allaccio all'acquedotto", 6],
    ["pilastri", 3, "Getto pilastri fila A", 8],
  ];
  for (const [chiave, colonna, nome, ore] of carte) quinto.push(cmd("kanban_crea_sottotask", { taskUid: uid[chiave], colonnaId: colonne[colonna], nome, puntiEffort: ore }));
  quinto.push(cmd("kanban_imposta_colore_colonna", { id: colonne[1], colore: "blu" }));
  quinto.push(cmd("kanban_imposta_colore_colonna", { id: colonne[3], colore: "verde" }));
  giorni.forEach((g, i) => {
    quinto.push(cmd("daily_report_imposta_valore_campo", { giornoId: g, campoId: campi[0], valore: ["Sereno, 14 °C", "Nuvoloso, 11 °C", "Pioggia debole, 9 °C"][i] }));
    quinto.push(cmd("daily_report_imposta_valore_campo", { giornoId: g, campoId: campi[1], valore: String(9 + i) }));
  });
  quinto.push(
    cmd("documento_crea", {
      attoreId: 1,
      dati: {
        title: "Verbale di sopralluogo n. 3",
        docCode: "VRB-003",
        revision: "0",
        category: "Verbali",
        state: "draft",
        bodyMd: "## Presenti\n\n- Direzione lavori\n- Impresa\n\n## Esito\n\nLe fondazioni risultano conformi al progetto esecutivo.",
        headerText: "Residenza Le Querce — lotto B",
        footerText: "Documento di cantiere",
        signatures: [{ role: "Direttore dei lavori", name: "Ing. Paolo Serra", date: giorno(-1) }],
        signaturesPosition: "end",
        logoDataUrl: null,
        showLogo: false,
        templateKey: null,
      },
    }),
  );
  for (const [chiave, pct, ac, nota] of IN_ATTESA) quinto.push(cmd("registra_avanzamento", { uid: uid[chiave], pct, ac, ore: 8, nota, statusDate: giorno(0) }));
  await lotto("cards and documents", quinto);

  // 5. The two earlier status dates (see the note at the top).
  for (const [scarto, righe] of Object.entries(AVANZAMENTO)) {
    const data = giorno(Number(scarto));
    const valori = Object.entries(righe)
      .map(([chiave, [pct, ac]]) => `(last_insert_rowid(), (SELECT id FROM task WHERE uid_source = '${uid[chiave]}'), '${giorno(TASK.find((t) => t[0] === chiave)[3])}', ${pct}, ${ac})`)
      .join(", ");
    execFileSync("sqlite3", [
      "-cmd",
      ".timeout 30000",
      percorso,
      `INSERT INTO status_snapshot (project_id, status_date, label, source) VALUES ((SELECT MIN(id) FROM project), '${data}', 'SAL ${data}', 'manuale');
       INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, pct_complete, ac_cost) VALUES ${valori.replaceAll("last_insert_rowid()", "(SELECT MAX(id) FROM status_snapshot)")};`,
    ]);
  }

  // 6. Versions and the hub.
  const hub = join(cartella, "hub");
  mkdirSync(hub);
  await lotto("versions", [cmd("salva_versione"), cmd("sync_configura_hub", { cartella: hub }), cmd("sync_push")]);
  await lotto("later edit", [cmd("task_imposta_nome", { id: idTask.serramenti, nome: "Serramenti esterni in alluminio" }), cmd("salva_versione")]);
  return { uid, hub };
}
