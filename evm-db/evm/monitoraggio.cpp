#include "evm-db/evm/monitoraggio.h"

#include <span>
#include <unordered_map>

#include "evm-db/colonne.h"
#include "evm-db/pianificazione/predecessori.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/pianificazione/task.h"

namespace {

// ---- dati_monitoraggio ------------------------------------------------------------------------------------------

Result<BudgetWbs> leggi_budget_wbs(const Statement& st) {
  auto codice = col_testo_rigoroso(st, 0);
  if (!codice) return errore(codice.error());
  auto budget = col_reale_opz(st, 1);
  if (!budget) return errore(budget.error());
  return BudgetWbs{std::move(*codice), *budget};
}

// The startup-baseline cost: the newest startup baseline holding a row for the task decides, even when its cost is
// NULL (then 0); 'stima' and 'altra' baselines never count.
constexpr const char* kColonneTaskMonitoraggio =
    "t.uid_source, w.code, ws.name, t.is_summary, t.start_planned, t.finish_planned, "
    "COALESCE((SELECT bt.cost FROM baseline_task bt JOIN baseline b ON b.id = bt.baseline_id "
    "WHERE bt.task_id = t.id AND b.kind = 'startup' ORDER BY b.id DESC LIMIT 1), 0)";

Result<TaskMonitoraggio> leggi_task_monitoraggio(const Statement& st) {
  auto uid = col_testo_rigoroso(st, 0);
  if (!uid) return errore(uid.error());
  auto wbs = col_testo_opz(st, 1);
  if (!wbs) return errore(wbs.error());
  auto filone = col_testo_opz(st, 2);
  if (!filone) return errore(filone.error());
  auto riepilogo = col_flag(st, 3);
  if (!riepilogo) return errore(riepilogo.error());
  auto inizio = col_testo_opz(st, 4);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(st, 5);
  if (!fine) return errore(fine.error());
  auto costo = col_reale(st, 6);
  if (!costo) return errore(costo.error());
  return TaskMonitoraggio{std::move(*uid), std::move(*wbs),  std::move(*filone),
                          *riepilogo,      std::move(*inizio), std::move(*fine), *costo};
}

Result<SnapshotMonitoraggio> leggi_snapshot_monitoraggio(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto data = col_testo_rigoroso(st, 1);
  if (!data) return errore(data.error());
  auto etichetta = col_testo_opz(st, 2);
  if (!etichetta) return errore(etichetta.error());
  auto sorgente = col_testo_rigoroso(st, 3);
  if (!sorgente) return errore(sorgente.error());
  return SnapshotMonitoraggio{*id, std::move(*data), std::move(*etichetta), std::move(*sorgente), {}};
}

Result<CheckpointProgetto> leggi_checkpoint(const Statement& st) {
  auto data = col_testo_rigoroso(st, 0);
  if (!data) return errore(data.error());
  auto nota = col_testo_opz(st, 1);
  if (!nota) return errore(nota.error());
  auto pianificato = col_reale_opz(st, 2);
  if (!pianificato) return errore(pianificato.error());
  auto reale = col_reale_opz(st, 3);
  if (!reale) return errore(reale.error());
  auto ac = col_reale_opz(st, 4);
  if (!ac) return errore(ac.error());
  return CheckpointProgetto{std::move(*data), std::move(*nota), *pianificato, *reale, *ac};
}

// ---- task_evm_elenco --------------------------------------------------------------------------------------------

// Both baseline dates come from one row: that of the newest startup baseline holding the task, so a newer startup
// baseline that lacks the task does not hide an older one that has it. Nearly always that row is the task's row of
// the newest startup baseline of all, joined by its key (`bt0`); only a task that baseline lacks looks further back,
// through the ordered look-up that once ran twice for every task and took most of the list's reading time.
constexpr const char* kBaselineDiAvvio =
    "LEFT JOIN baseline_task bt0 ON bt0.task_id = t.id AND bt0.baseline_id = "
    "(SELECT MAX(id) FROM baseline WHERE kind = 'startup') ";
constexpr const char* kColonneTaskEvm =
    "t.id, t.uid_source, t.name, w.code, ws.name, t.ev_method, t.start_planned, t.finish_planned, "
    "CASE WHEN bt0.task_id IS NOT NULL THEN bt0.start ELSE (SELECT bt.start FROM baseline_task bt JOIN baseline b "
    "ON b.id = bt.baseline_id WHERE bt.task_id = t.id AND b.kind = 'startup' ORDER BY b.id DESC LIMIT 1) END, "
    "CASE WHEN bt0.task_id IS NOT NULL THEN bt0.finish ELSE (SELECT bt.finish FROM baseline_task bt JOIN baseline b "
    "ON b.id = bt.baseline_id WHERE bt.task_id = t.id AND b.kind = 'startup' ORDER BY b.id DESC LIMIT 1) END, "
    "t.float_days, t.is_critical, t.is_summary, t.is_milestone, kb.id, kb.name, t.duration_planned_days, "
    "p.uid_source";

// Task id → `pct_complete` of the task's latest row among the project's snapshots (greatest status date, then id),
// which need not be in the newest snapshot. The snapshots are walked newest first and a task keeps the first row
// found, so the usual project, whose newest snapshot covers every task, costs one snapshot's rows instead of a
// sorted lookup per task over all of them. The walk stops once every task that has any snapshot row has its row:
// counting all tasks instead would never stop on a project with summaries or tasks added after the last status
// date (they have no rows), and would read every snapshot row of the project each time.
using ProgressiTask = std::unordered_map<int64_t, std::optional<double>>;

Result<ProgressiTask> ultimi_progressi(Db& db, int64_t progetto_id) {
  ProgressiTask progressi;
  auto conta = db.prepare(
      "SELECT COUNT(*) FROM task t WHERE t.project_id = ?1 "
      "AND EXISTS (SELECT 1 FROM snapshot_task st WHERE st.task_id = t.id)");
  if (!conta) return errore(conta.error());
  conta->bind_int64(1, progetto_id);
  auto c = conta->step();
  if (!c) return errore(c.error());
  const auto totale = static_cast<std::size_t>(*c ? conta->col_int64(0) : 0);

  auto snapshot = db.prepare("SELECT id FROM status_snapshot WHERE project_id = ?1 ORDER BY status_date DESC, id DESC");
  if (!snapshot) return errore(snapshot.error());
  snapshot->bind_int64(1, progetto_id);
  auto ids = raccogli_righe(*snapshot, [](const Statement& st) { return col_intero(st, 0); });
  if (!ids) return errore(ids.error());

  auto righe = db.prepare("SELECT task_id, pct_complete FROM snapshot_task WHERE snapshot_id = ?1");
  if (!righe) return errore(righe.error());
  progressi.reserve(totale);
  for (int64_t id : *ids) {
    if (progressi.size() >= totale) break;
    righe->reset();
    righe->bind_int64(1, id);
    for (;;) {
      auto r = righe->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      auto task = col_intero(*righe, 0);
      if (!task) return errore(task.error());
      if (progressi.contains(*task)) continue;
      auto pct = col_reale_opz(*righe, 1);
      if (!pct) return errore(pct.error());
      progressi.emplace(*task, *pct);
    }
  }
  return progressi;
}

// The same for the given tasks only: each task's rows through the snapshot_task(task_id) index, newest first.
Result<ProgressiTask> ultimi_progressi_di(Db& db, std::span<const int64_t> task) {
  ProgressiTask progressi;
  auto st = db.prepare(
      "SELECT st.pct_complete FROM snapshot_task st JOIN status_snapshot s ON s.id = st.snapshot_id "
      "WHERE st.task_id = ?1 ORDER BY s.status_date DESC, s.id DESC LIMIT 1");
  if (!st) return errore(st.error());
  for (int64_t id : task) {
    st->reset();
    st->bind_int64(1, id);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) continue;
    auto pct = col_reale_opz(*st, 0);
    if (!pct) return errore(pct.error());
    progressi.emplace(id, *pct);
  }
  return progressi;
}

// Everything but the predecessor text, which the caller fills in.
Result<RigaTaskEvm> leggi_riga_task_evm(const Statement& st, const ProgressiTask& progressi) {
  RigaTaskEvm r;
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto uid = col_testo_rigoroso(st, 1);
  if (!uid) return errore(uid.error());
  auto nome = col_testo_rigoroso(st, 2);
  if (!nome) return errore(nome.error());
  auto wbs = col_testo_opz(st, 3);
  if (!wbs) return errore(wbs.error());
  auto filone = col_testo_opz(st, 4);
  if (!filone) return errore(filone.error());
  auto metodo = col_testo_opz(st, 5);
  if (!metodo) return errore(metodo.error());
  auto inizio = col_testo_opz(st, 6);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(st, 7);
  if (!fine) return errore(fine.error());
  auto inizio_bl = col_testo_opz(st, 8);
  if (!inizio_bl) return errore(inizio_bl.error());
  auto fine_bl = col_testo_opz(st, 9);
  if (!fine_bl) return errore(fine_bl.error());
  auto margine = col_reale_opz(st, 10);
  if (!margine) return errore(margine.error());
  auto critico = col_flag(st, 11);
  if (!critico) return errore(critico.error());
  auto riepilogo = col_flag(st, 12);
  if (!riepilogo) return errore(riepilogo.error());
  auto milestone = col_flag(st, 13);
  if (!milestone) return errore(milestone.error());
  auto board = col_intero_opz(st, 14);
  if (!board) return errore(board.error());
  auto board_nome = col_testo_opz(st, 15);
  if (!board_nome) return errore(board_nome.error());
  auto durata = col_reale_opz(st, 16);
  if (!durata) return errore(durata.error());
  auto padre = col_testo_opz(st, 17);
  if (!padre) return errore(padre.error());
  r.id = *id;
  r.uid = std::move(*uid);
  r.nome = std::move(*nome);
  r.wbs = std::move(*wbs);
  r.filone = std::move(*filone);
  r.metodo_ev = std::move(*metodo);
  r.inizio_pianificato = std::move(*inizio);
  r.fine_pianificata = std::move(*fine);
  r.inizio_baseline = std::move(*inizio_bl);
  r.fine_baseline = std::move(*fine_bl);
  if (auto it = progressi.find(r.id); it != progressi.end()) r.pct_reale = it->second;
  r.float_days = *margine;
  r.critico = *critico;
  r.riepilogo = *riepilogo;
  r.milestone = *milestone;
  r.kanban_board_id = *board;
  r.kanban_board_nome = std::move(*board_nome);
  r.durata_giorni = *durata;
  r.padre_uid = std::move(*padre);
  return r;
}

}  // namespace

Result<std::vector<CheckpointProgetto>> raccogli_checkpoint_progetto(Db& db, int64_t progetto_id) {
  auto st = db.prepare(
      "SELECT date, note, pct_planned, pct_actual, ac FROM project_checkpoint WHERE project_id = ?1 ORDER BY ordine");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_checkpoint);
}

Result<void> visita_budget_wbs(Db& db, int64_t progetto_id, const std::function<void(const BudgetWbs&)>& f) {
  auto wbs = db.prepare("SELECT code, bac FROM wbs WHERE project_id = ?1 ORDER BY code");
  if (!wbs) return errore(wbs.error());
  wbs->bind_int64(1, progetto_id);
  return per_ogni_riga(*wbs, leggi_budget_wbs, f);
}

Result<void> visita_task_monitoraggio(Db& db, int64_t progetto_id,
                                      const std::function<void(const TaskMonitoraggio&)>& f) {
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  auto task = db.prepare(std::string("SELECT ") + kColonneTaskMonitoraggio +
                         " FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id "
                         "LEFT JOIN workstream ws ON ws.id = t.workstream_id WHERE t.project_id = ?1 " + *ordine);
  if (!task) return errore(task.error());
  task->bind_int64(1, progetto_id);
  return per_ogni_riga(*task, leggi_task_monitoraggio, f);
}

Result<UidTaskProgetto> leggi_uid_task(Db& db, int64_t progetto_id) {
  UidTaskProgetto out;
  auto st = db.prepare("SELECT id, uid_source FROM task WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  for (;;) {
    auto riga = st->step();
    if (!riga) return errore(riga.error());
    if (!*riga) return out;
    auto uid = col_testo_rigoroso(*st, 1);
    if (!uid) return errore(uid.error());
    out.id.push_back(st->col_int64(0));
    out.uid.push_back(std::move(*uid));
  }
}

Result<void> visita_snapshot_monitoraggio(Db& db, int64_t progetto_id, const UidTaskProgetto& task,
                                          const std::function<void(const SnapshotMonitoraggio&, const ColonneSnapshot&)>& f,
                                          std::optional<SnapshotDiUnaData> solo) {
  auto snap = db.prepare(
      "SELECT id, status_date, label, source FROM status_snapshot WHERE project_id = ?1 AND (?2 = 0 OR id = ?3 OR id = "
      "(SELECT id FROM status_snapshot WHERE project_id = ?1 ORDER BY status_date DESC, id DESC LIMIT 1)) "
      "ORDER BY status_date, id");
  if (!snap) return errore(snap.error());
  snap->bind_int64(1, progetto_id);
  snap->bind_int64(2, solo ? 1 : 0);
  if (solo && solo->snapshot_id) snap->bind_int64(3, *solo->snapshot_id);
  else snap->bind_null(3);
  // Each snapshot's values through the primary key's index (snapshot, task): they come out in task id order with no
  // sort, at about the cost of one scan of the whole table. Their tasks are matched against the project's, also in
  // id order, by a cursor walking alongside: a join to `task` per row cost as much again. A row whose task is not
  // one of the project's (or names no task) is passed over, as the join did.
  auto val = db.prepare(
      "SELECT st.snapshot_id, st.task_id, COALESCE(st.pct_complete, 0), COALESCE(st.ac_cost, 0) "
      "FROM snapshot_task st WHERE st.snapshot_id = ?1 ORDER BY st.task_id");
  if (!val) return errore(val.error());
  const std::size_t n = task.id.size();
  ColonneSnapshot valori;
  for (;;) {
    auto riga = snap->step();
    if (!riga) return errore(riga.error());
    if (!*riga) return {};
    auto s = leggi_snapshot_monitoraggio(*snap);
    if (!s) return errore(s.error());
    valori.task.clear();
    valori.pct.clear();
    valori.ac.clear();
    val->reset();
    val->bind_int64(1, s->id);
    std::size_t k = 0;
    for (;;) {
      auto passo = val->step();
      if (!passo) return errore(passo.error());
      if (!*passo) break;
      if (val->col_type(1) != SQLITE_INTEGER) continue;
      const int64_t id = val->col_int64(1);
      while (k < n && task.id[k] < id) ++k;
      if (k == n || task.id[k] != id) continue;
      auto pct = col_reale(*val, 2);
      if (!pct) return errore(pct.error());
      auto ac = col_reale(*val, 3);
      if (!ac) return errore(ac.error());
      valori.task.push_back(static_cast<uint32_t>(k));
      valori.pct.push_back(*pct);
      valori.ac.push_back(*ac);
    }
    f(*s, valori);
  }
}

Result<DatiMonitoraggio> leggi_dati_monitoraggio(Db& db, int64_t progetto_id) {
  DatiMonitoraggio d;
  if (auto r = visita_budget_wbs(db, progetto_id, [&](const BudgetWbs& b) { d.wbs.push_back(b); }); !r) {
    return errore(r.error());
  }
  if (auto r = visita_task_monitoraggio(db, progetto_id, [&](const TaskMonitoraggio& t) { d.task.push_back(t); }); !r) {
    return errore(r.error());
  }
  auto task = leggi_uid_task(db, progetto_id);
  if (!task) return errore(task.error());
  auto r = visita_snapshot_monitoraggio(db, progetto_id, *task,
                                        [&](const SnapshotMonitoraggio& s, const ColonneSnapshot& v) {
                                          d.snapshot.push_back(s);
                                          auto& righe = d.snapshot.back().righe;
                                          righe.reserve(v.task.size());
                                          for (std::size_t i = 0; i < v.task.size(); ++i) {
                                            righe.push_back({task->uid[v.task[i]], v.pct[i], v.ac[i]});
                                          }
                                        });
  if (!r) return errore(r.error());
  auto checkpoint = raccogli_checkpoint_progetto(db, progetto_id);
  if (!checkpoint) return errore(checkpoint.error());
  d.checkpoint = std::move(*checkpoint);
  return d;
}

Result<void> visita_task_evm(Db& db, int64_t progetto_id, const std::function<void(const RigaTaskEvm&)>& f,
                             std::optional<int64_t> limite) {
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  auto st = db.prepare(std::string("SELECT ") + kColonneTaskEvm +
                       " FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id "
                       "LEFT JOIN workstream ws ON ws.id = t.workstream_id "
                       "LEFT JOIN kanban_board kb ON kb.id = t.kanban_board_id "
                       "LEFT JOIN task p ON p.id = t.parent_task_id " + kBaselineDiAvvio + "WHERE t.project_id = ?1 " +
                       *ordine + (limite ? " LIMIT ?2" : ""));
  if (!st) return errore(st.error());
  // A first page reads the links and the progress of its own tasks only, not of the whole project.
  std::vector<int64_t> pagina;
  if (limite) {
    auto ids = primi_task(db, progetto_id, *ordine, *limite);
    if (!ids) return errore(ids.error());
    pagina = std::move(*ids);
    st->bind_int64(2, *limite);
  }
  auto progressi = limite ? ultimi_progressi_di(db, pagina) : ultimi_progressi(db, progetto_id);
  if (!progressi) return errore(progressi.error());
  st->bind_int64(1, progetto_id);
  // Tasks listed by id, the usual plan, take their links from a cursor walking alongside; any other order, or a
  // first page, looks them up in a map of the texts.
  if (!limite && *ordine == kOrdinePerId) {
    auto testi = TestiPredecessoriInOrdine::apri(db, progetto_id);
    if (!testi) return errore(testi.error());
    return per_ogni_riga(
        *st,
        [&](const Statement& riga) -> Result<RigaTaskEvm> {
          auto r = leggi_riga_task_evm(riga, *progressi);
          if (!r) return r;
          auto t = testi->testo(r->id);
          if (!t) return errore(t.error());
          r->predecessori = std::move(*t);
          return r;
        },
        f);
  }
  auto testi = limite ? testi_predecessori_di(db, pagina) : testi_predecessori(db, progetto_id);
  if (!testi) return errore(testi.error());
  return per_ogni_riga(
      *st,
      [&](const Statement& riga) -> Result<RigaTaskEvm> {
        auto r = leggi_riga_task_evm(riga, *progressi);
        if (!r) return r;
        if (auto it = testi->find(r->id); it != testi->end()) {
          r->predecessori = std::move(it->second);
          testi->erase(it);
        }
        return r;
      },
      f);
}

Result<std::vector<RigaTaskEvm>> elenca_task_evm(Db& db, int64_t progetto_id) {
  std::vector<RigaTaskEvm> out;
  auto r = visita_task_evm(db, progetto_id, [&](const RigaTaskEvm& riga) { out.push_back(riga); });
  if (!r) return errore(r.error());
  return out;
}

Result<int64_t> conta_snapshot_progetto(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT COUNT(*) FROM status_snapshot WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}
