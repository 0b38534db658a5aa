/*
 * Writes a parsed plan into the database as a new project, in one transaction that is committed
 * only after the last row. The order follows the references: project, WBS, tasks, links,
 * resources, assignments, then a progress snapshot and a baseline when the plan has data for them.
 * Maps from the file's codes and UIDs to the new row ids carry the result of each step to the
 * next. Warnings gather in the result along the way and are stored in the import log at the end,
 * so anything that warns must run before that.
 */
#include "evm-db/import/commit_piano.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "base/avvisi.h"
#include "base/collegamenti_piano.h"
#include "base/data_ora.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"

namespace {

// SQLite has no boolean type, so yes and no are stored as 1 and 0.
int64_t flag(bool b) { return b ? 1 : 0; }

// Any other kind falls to the last name; the caller has already refused kinds it does not know.
std::string nome_baseline(std::string_view kind) {
  if (kind == "stima") return "Stima";
  if (kind == "altra") return "Altra";
  return "Startup";
}

// Resets the statement after a failure too, and takes the result first, so the error is returned
// whatever the reset does. The insert can then be bound again for the next row.
Result<void> esegui(Statement& st) {
  auto r = st.execute();
  st.reset();
  return r;
}

// The WBS codes of every level of every task's code, each once, parents first.
std::vector<std::string> codici_wbs(const std::vector<TaskImportato>& tasks) {
  // A set, because tasks under the same branch produce the same upper codes again and again.
  std::set<std::string> insieme;
  for (const auto& t : tasks) {
    if (!t.wbs) continue;
    std::string prefisso;
    std::size_t i = 0;
    const std::string& c = *t.wbs;
    // Each piece extends the prefix and records it: 1.2.3 gives 1, then 1.2, then 1.2.3, so upper
    // levels exist even when no task bears their code.
    while (i <= c.size()) {
      auto j = c.find('.', i);
      if (j == std::string::npos) j = c.size();
      // Empty pieces are skipped, so 1..2 gives 1 and 1.2, and a dot at the end adds nothing.
      if (j > i) {
        prefisso += (prefisso.empty() ? "" : ".") + c.substr(i, j - i);
        insieme.insert(prefisso);
      }
      i = j + 1;
    }
  }
  std::vector<std::string> codici(insieme.begin(), insieme.end());
  // The set is in text order; this sorts it by depth, which the insertion needs to find each
  // parent's id.
  std::sort(codici.begin(), codici.end(), [](const std::string& a, const std::string& b) { return compare_wbs_codes(a, b); });
  return codici;
}

}  // namespace

// Fewer dots first, then plain text order: 2 comes before 1.1, and 1.10 before 1.2. Sorting with
// it puts every parent ahead of its children, but siblings are not in numeric order.
bool compare_wbs_codes(std::string_view a, std::string_view b) {
  auto na = std::count(a.begin(), a.end(), '.'), nb = std::count(b.begin(), b.end(), '.');
  if (na != nb) return na < nb;
  return a < b;
}

// The days from Monday to Friday between two dates, both included. Holidays are not considered. An
// unreadable date or an end before the start gives an empty list, which callers must handle before
// dividing by its size.
std::vector<std::string> giorni_feriali_tra(std::string_view inizio, std::string_view fine) {
  std::vector<std::string> out;
  auto a = giorno_da_testo(inizio), b = giorno_da_testo(fine);
  if (!a || !b || *b < *a) return out;
  for (NumeroGiorno g = *a; g <= *b; ++g) {
    // Monday becomes 0 and Sunday 6, with day 0 taken as a Thursday, as 1 January 1970 was. The
    // second remainder keeps earlier days in range: day -5 gives -2, then 5, a Saturday.
    int64_t dow = ((g + 3) % 7 + 7) % 7;
    if (dow < 5) out.push_back(testo_da_giorno(g));
  }
  return out;
}

// Input that must be refused is checked before the transaction opens. After that, a link or
// assignment that points nowhere is only dropped with a warning, while a database error ends the
// import before the commit.
Result<EsitoScritturaPiano> scrivi_piano_importato(Db& db, const PianoImportato& piano, std::string_view nome,
                                                   std::string_view nome_file, const OpzioniScritturaPiano& o) {
  if (o.baseline_kind != "startup" && o.baseline_kind != "stima" && o.baseline_kind != "altra")
    return errore("tipo di baseline non valido: " + o.baseline_kind);
  // Links and assignments name tasks by UID, so a repeated UID would leave it unclear which task
  // they mean.
  if (auto doppi = uid_duplicati(piano.tasks)) return errore(*doppi);

  EsitoScritturaPiano esito;
  esito.avvisi = piano.warnings;
  // A file whose links or assignments name what it does not hold warns once per kind beyond the first hundred.
  AvvisiRaggruppati avvisi;
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  // Taken once, so the project, its baseline, the sync record and the log all carry the same
  // instant.
  const std::string adesso = adesso_iso(), oggi = oggi_utc();

  // Earliest start and latest finish over all tasks, compared as texts, which follows time for
  // dates written year first. With no dated task they stay empty and are stored as null.
  std::optional<std::string> inizio, fine;
  for (const auto& t : piano.tasks) {
    if (t.start && (!inizio || *t.start < *inizio)) inizio = t.start;
    if (t.finish && (!fine || *t.finish > *fine)) fine = t.finish;
  }

  {
    auto st = db.prepare(
        "INSERT INTO project (name, source_type, source_file, imported_at, schema_version) VALUES (?1, ?2, ?3, ?4, 36)");
    if (!st) return errore(st.error());
    st->bind_text(1, nome);
    st->bind_text(2, piano.source_type);
    st->bind_text(3, nome_file);
    st->bind_text(4, adesso);
    if (auto r = esegui(*st); !r) return errore(r.error());
  }
  // Read straight after the insert, because the next insert on this connection replaces it.
  const int64_t pid = db.last_insert_rowid();
  esito.project_id = pid;
  {
    // The percentages applied to the baseline's BAC are the project's own, so the reserve screens show them.
    auto st = db.prepare(
        "INSERT INTO project_params (project_id, start_date, planned_end_date, green_threshold, yellow_threshold, "
        "overhead_pct, contingency_pct) VALUES (?1, ?2, ?3, 95, 85, ?4, ?5)");
    if (!st) return errore(st.error());
    st->bind_int64(1, pid);
    st->bind_opt_text(2, inizio);
    st->bind_opt_text(3, fine);
    // A percentage that is switched off is saved as zero, in step with the baseline, which then
    // adds nothing for it.
    st->bind_double(4, o.apply_overhead ? o.overhead_pct : 0.0);
    st->bind_double(5, o.apply_contingency ? o.contingency_pct : 0.0);
    if (auto r = esegui(*st); !r) return errore(r.error());
    auto cal = db.prepare("INSERT INTO calendar (project_id, name, is_default) VALUES (?1, 'Standard', 1)");
    if (!cal) return errore(cal.error());
    cal->bind_int64(1, pid);
    if (auto r = esegui(*cal); !r) return errore(r.error());
  }

  // From WBS code to row id, filled as the nodes are written and used for both parents and tasks.
  std::unordered_map<std::string, int64_t> wbs_id;
  {
    std::unordered_map<std::string, std::string> nome_nodo;
    // A node takes the name of the task that bears exactly its code; if several do, the last in
    // the file wins. A level without such a task is named by its code.
    for (const auto& t : piano.tasks)
      if (t.wbs) nome_nodo[*t.wbs] = t.name;
    auto st = db.prepare("INSERT INTO wbs (project_id, parent_id, code, name, global_uid) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!st) return errore(st.error());
    for (const auto& codice : codici_wbs(piano.tasks)) {
      std::optional<int64_t> padre;
      // Cuts off the last piece: 1.2.3 looks for 1.2, which is already in the map because parents
      // come first. A code without a dot is a root and has a null parent.
      if (auto p = codice.rfind('.'); p != std::string::npos) {
        auto it = wbs_id.find(codice.substr(0, p));
        if (it != wbs_id.end()) padre = it->second;
      }
      auto n = nome_nodo.find(codice);
      st->bind_int64(1, pid);
      st->bind_opt_int64(2, padre);
      st->bind_text(3, codice);
      st->bind_text(4, n != nome_nodo.end() ? n->second : codice);
      st->bind_text(5, identita::nuovo_global_uid());
      if (auto r = esegui(*st); !r) return errore(r.error());
      wbs_id[codice] = db.last_insert_rowid();
    }
  }

  std::unordered_map<std::string, int64_t> task_id;
  task_id.reserve(piano.tasks.size());
  // The row id of each task by its position in the plan. Later loops index it alongside the task
  // list, so the loop below must add exactly one id per task, in the same order.
  std::vector<int64_t> id_per_posizione;
  id_per_posizione.reserve(piano.tasks.size());
  {
    auto st = db.prepare(
        "INSERT INTO task (project_id, wbs_id, uid_source, name, is_summary, is_milestone, is_critical, "
        "start_planned, finish_planned, duration_planned_days, float_days, global_uid) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    if (!st) return errore(st.error());
    // All tasks go in before any link, since a task may name a predecessor that comes later in the
    // file.
    for (const auto& t : piano.tasks) {
      // Stays null for a task without a code, or with one that is not a key in the map as written.
      std::optional<int64_t> w;
      if (t.wbs) {
        auto it = wbs_id.find(*t.wbs);
        if (it != wbs_id.end()) w = it->second;
      }
      st->bind_int64(1, pid);
      st->bind_opt_int64(2, w);
      st->bind_text(3, t.uid);
      st->bind_text(4, t.name);
      st->bind_int64(5, flag(t.is_summary));
      st->bind_int64(6, flag(t.is_milestone));
      st->bind_int64(7, flag(t.is_critical));
      st->bind_opt_text(8, t.start);
      st->bind_opt_text(9, t.finish);
      st->bind_opt_double(10, t.duration_days);
      st->bind_opt_double(11, t.float_days);
      st->bind_text(12, identita::nuovo_global_uid());
      if (auto r = esegui(*st); !r) return errore(r.error());
      int64_t id = db.last_insert_rowid();
      task_id.emplace(t.uid, id);
      id_per_posizione.push_back(id);
    }
  }

  {
    // OR IGNORE lets the import go on when a link breaks a uniqueness rule of the table; such a
    // link is left out without a warning.
    auto st = db.prepare(
        "INSERT OR IGNORE INTO dependency (pred_id, succ_id, type, lag_minutes) VALUES (?1, ?2, ?3, ?4)");
    if (!st) return errore(st.error());
    for (std::size_t i = 0; i < piano.tasks.size(); ++i) {
      const auto& t = piano.tasks[i];
      for (const auto& l : t.predecessors) {
        auto it = task_id.find(l.pred_uid);
        // The link is dropped in any case; the check inside decides only whether this one gets its
        // own warning.
        if (it == task_id.end()) {
          if (avvisi.da_dare(TipoAvviso::predecessore_assente))
            esito.avvisi.push_back(avviso_predecessore_assente(t.uid, l.pred_uid));
          continue;
        }
        st->bind_int64(1, it->second);
        st->bind_int64(2, id_per_posizione[i]);
        st->bind_text(3, l.type);
        st->bind_int64(4, l.lag_minutes);
        if (auto r = esegui(*st); !r) return errore(r.error());
      }
    }
  }

  std::unordered_map<std::string, int64_t> risorsa_id;
  {
    auto st = db.prepare(
        "INSERT INTO resource (project_id, name, type, std_rate, overtime_rate, cost_per_use, global_uid) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!st) return errore(st.error());
    for (const auto& r : piano.resources) {
      // The first resource with a UID is kept and later ones are skipped, unlike tasks, where a
      // repeated UID refuses the whole plan.
      if (risorsa_id.contains(r.uid)) continue;
      st->bind_int64(1, pid);
      st->bind_text(2, r.name);
      st->bind_opt_text(3, r.type);
      st->bind_opt_double(4, r.std_rate);
      st->bind_opt_double(5, r.overtime_rate);
      st->bind_opt_double(6, r.cost_per_use);
      st->bind_text(7, identita::nuovo_global_uid());
      if (auto e = esegui(*st); !e) return errore(e.error());
      risorsa_id.emplace(r.uid, db.last_insert_rowid());
    }
  }
  {
    auto st = db.prepare("INSERT INTO assignment (task_id, resource_id, units, global_uid) VALUES (?1, ?2, ?3, ?4)");
    if (!st) return errore(st.error());
    for (const auto& a : piano.assignments) {
      auto t = task_id.find(a.task_uid);
      auto r = risorsa_id.find(a.resource_uid);
      // Both ends must have been written; otherwise there is no row to point to, and the
      // assignment is dropped.
      if (t == task_id.end() || r == risorsa_id.end()) {
        if (avvisi.da_dare(TipoAvviso::assegnazione_scollegata))
          esito.avvisi.push_back(avviso_assegnazione_scollegata(a.task_uid, a.resource_uid));
        continue;
      }
      st->bind_int64(1, t->second);
      st->bind_int64(2, r->second);
      st->bind_double(3, a.units);
      st->bind_text(4, identita::nuovo_global_uid());
      if (auto e = esegui(*st); !e) return errore(e.error());
    }
  }
  // Added after both loops, because the same counter serves links and assignments.
  for (auto& riga : avvisi.riepilogo()) esito.avvisi.push_back(std::move(riga));

  // A plan without any progress gets no snapshot at all, rather than an empty one.
  bool avanzamento = false;
  for (const auto& t : piano.tasks) avanzamento = avanzamento || t.pct_complete || t.actual_start || t.actual_finish;
  if (avanzamento) {
    auto st = db.prepare(
        "INSERT INTO status_snapshot (project_id, status_date, label, source) VALUES (?1, ?2, 'Import piano', "
        "'import_piano')");
    if (!st) return errore(st.error());
    st->bind_int64(1, pid);
    // Without a status date from the caller, today's UTC date is used.
    st->bind_text(2, o.status_date ? *o.status_date : oggi);
    if (auto r = esegui(*st); !r) return errore(r.error());
    const int64_t sid = db.last_insert_rowid();
    auto riga = db.prepare(
        "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, actual_finish, pct_complete) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!riga) return errore(riga.error());
    for (std::size_t i = 0; i < piano.tasks.size(); ++i) {
      const auto& t = piano.tasks[i];
      // Tasks with no progress data get no row, which keeps them distinct from tasks reported at
      // zero.
      if (!t.pct_complete && !t.actual_start && !t.actual_finish) continue;
      riga->bind_int64(1, sid);
      riga->bind_int64(2, id_per_posizione[i]);
      riga->bind_opt_text(3, t.actual_start);
      riga->bind_opt_text(4, t.actual_finish);
      // The plan gives percent and the table holds a fraction, so 45 becomes 0.45. A missing value
      // stays null and does not become zero.
      riga->bind_opt_double(5, t.pct_complete ? std::optional<double>(*t.pct_complete / 100.0) : std::nullopt);
      if (auto r = esegui(*riga); !r) return errore(r.error());
    }
  }

  // One date on one task is enough for a baseline; a plan with none is stored without it.
  bool date = false;
  for (const auto& t : piano.tasks) date = date || t.start || t.finish;
  if (date) {
    // Left empty when no task has a cost, so the baseline's budget is null, meaning unknown, and
    // not zero.
    std::optional<double> diretto, indiretto, contingenza, totale;
    for (const auto& t : piano.tasks) {
      // A summary's cost normally repeats that of the tasks under it, so adding it would count the
      // same money twice.
      if (t.is_summary || !t.cost) continue;
      diretto = diretto.value_or(0.0) + *t.cost;
    }
    if (diretto) {
      // Contingency is taken on direct plus indirect cost: 1000 with 10 percent overhead and 5
      // percent contingency gives 100, then 55, and a total of 1155.
      indiretto = o.apply_overhead ? o.overhead_pct * *diretto / 100.0 : 0.0;
      contingenza = o.apply_contingency ? o.contingency_pct * (*diretto + *indiretto) / 100.0 : 0.0;
      totale = *diretto + *indiretto + *contingenza;
    }
    auto st = db.prepare(
        "INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_direct, bac_indirect, "
        "bac_contingency, bac_total, global_uid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (!st) return errore(st.error());
    st->bind_int64(1, pid);
    st->bind_text(2, nome_baseline(o.baseline_kind));
    st->bind_text(3, o.baseline_kind);
    st->bind_text(4, adesso);
    st->bind_int64(5, flag(o.lock_baseline));
    st->bind_opt_double(6, diretto);
    st->bind_opt_double(7, indiretto);
    st->bind_opt_double(8, contingenza);
    st->bind_opt_double(9, totale);
    st->bind_text(10, identita::nuovo_global_uid());
    if (auto r = esegui(*st); !r) return errore(r.error());
    const int64_t bid = db.last_insert_rowid();
    // A locked baseline's rows cannot be written after the baseline: the triggers guard updates and deletes
    // only, so inserting its task rows right after it is allowed.
    auto bt = db.prepare(
        "INSERT INTO baseline_task (baseline_id, task_id, start, finish, duration, work, cost, global_uid) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    auto tp = db.prepare(
        "INSERT INTO baseline_timephased (baseline_id, task_id, period_start, cost, global_uid) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!bt) return errore(bt.error());
    if (!tp) return errore(tp.error());
    // Counts the tasks whose cost is spread over days, for the single warning after the loop.
    std::size_t distribuiti = 0;
    for (std::size_t i = 0; i < piano.tasks.size(); ++i) {
      const auto& t = piano.tasks[i];
      // Every task gets its baseline row, summaries and undated ones included; the daily spread
      // below asks for more.
      bt->bind_int64(1, bid);
      bt->bind_int64(2, id_per_posizione[i]);
      bt->bind_opt_text(3, t.start);
      bt->bind_opt_text(4, t.finish);
      bt->bind_opt_double(5, t.duration_days);
      bt->bind_opt_double(6, t.work_hours);
      bt->bind_opt_double(7, t.cost);
      bt->bind_text(8, identita::nuovo_global_uid());
      if (auto r = esegui(*bt); !r) return errore(r.error());
      if (!t.start || !t.finish || !t.cost) continue;
      auto giorni = giorni_feriali_tra(*t.start, *t.finish);
      // A task that falls wholly on a weekend has no day to carry its cost. Skipping it avoids a
      // division by zero, and its cost remains in the baseline row above.
      if (giorni.empty()) continue;
      // Equal shares per weekday: 1000 from a Thursday to the next Tuesday covers four weekdays at
      // 250 each.
      const double quota = *t.cost / static_cast<double>(giorni.size());
      for (const auto& g : giorni) {
        tp->bind_int64(1, bid);
        tp->bind_int64(2, id_per_posizione[i]);
        tp->bind_text(3, g);
        tp->bind_double(4, quota);
        tp->bind_text(5, identita::nuovo_global_uid());
        if (auto r = esegui(*tp); !r) return errore(r.error());
      }
      ++distribuiti;
    }
    if (distribuiti > 0)
      esito.avvisi.push_back("HPLAN_LINEAR_PV: costo distribuito linearmente sui giorni lavorativi per " +
                             std::to_string(distribuiti) + " task (nessun dato time-phased nel file)");
  }

  {
    auto st = db.prepare(
        "INSERT INTO source_sync (project_id, source_file, file_hash, file_mtime, imported_at, task_count) "
        "VALUES (?1, ?2, ?3, NULL, ?4, ?5)");
    if (!st) return errore(st.error());
    st->bind_int64(1, pid);
    st->bind_text(2, nome_file);
    st->bind_text(3, piano.file_hash);
    st->bind_text(4, adesso);
    // Counts the summaries too, as it is the size of the whole task list.
    st->bind_int64(5, static_cast<int64_t>(piano.tasks.size()));
    if (auto r = esegui(*st); !r) return errore(r.error());
    auto log = db.prepare("INSERT INTO import_log (kind, file, timestamp, warnings_json) VALUES (?1, ?2, ?3, ?4)");
    if (!log) return errore(log.error());
    log->bind_text(1, piano.import_kind);
    log->bind_text(2, nome_file);
    log->bind_text(3, adesso);
    // Written last so that it holds all the warnings. Names from the file can contain bytes that
    // are not valid UTF-8; the replace handler substitutes them, where the default one would
    // throw.
    log->bind_text(4, Json(esito.avvisi).dump(-1, ' ', false, Json::error_handler_t::replace));
    if (auto r = esegui(*log); !r) return errore(r.error());
  }
  // A failed commit returns its error, so the caller never receives the id of a project that was
  // not stored.
  if (auto k = tx->commit(); !k) return errore(k.error());
  return esito;
}
