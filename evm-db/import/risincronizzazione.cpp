/*
 * Matches the tasks of a plan already read from its file to the tasks of a stored project, then
 * writes what the project takes from it. Two maps keyed by UID, one filled from the database and
 * one from the plan, drive the steps that follow: the lists of differences, the update of the task
 * rows, the cost check against the locked baseline and the progress rows of the new snapshot. The
 * commit is the last step, so a failure on the way returns with nothing committed.
 */
#include "evm-db/import/risincronizzazione.h"

#include <algorithm>
#include <unordered_map>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// What the later steps need of a stored task: the row id they bind, and the WBS code, none when
// the task hangs on no WBS node.
struct TaskProgetto {
  int64_t id;
  std::optional<std::string> codice_wbs;
};

// For database failures only: the refusal of a file with no task in common goes through plain
// errore and carries no prefix.
std::unexpected<std::string> errore_db(const std::string& e) { return errore("ri-sincronizzazione: " + e); }

}  // namespace

// No locked baseline is a success holding an empty optional, so a caller tests twice: first the
// result, then the optional inside it.
Result<std::optional<int64_t>> ultima_baseline_bloccata(Db& db, int64_t project_id) {
  auto st = db.prepare("SELECT id FROM baseline WHERE project_id = ?1 AND locked = 1 ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, project_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<int64_t>{};
  return std::optional<int64_t>{st->col_int64(0)};
}

Result<EsitoRisincronizzazione> risincronizza_progetto(Db& db, int64_t pid, const PianoImportato& piano,
                                                       std::string_view nome_file, std::string_view status_date) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore_db(tx.error());

  std::unordered_map<std::string, TaskProgetto> progetto;
  {
    // uid_import wins over uid_source where both are set. The LEFT JOIN keeps tasks without a WBS
    // node; an inner join would drop them, and the file's copies would then be reported as added.
    auto st = db.prepare(
        "SELECT t.id, COALESCE(t.uid_import, t.uid_source), w.code FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id "
        "WHERE t.project_id = ?1");
    if (!st) return errore_db(st.error());
    st->bind_int64(1, pid);
    for (;;) {
      auto r = st->step();
      if (!r) return errore_db(r.error());
      if (!*r) break;
      progetto[st->col_text(1)] = TaskProgetto{st->col_int64(0), st->col_opt_text(2)};
    }
  }
  // Two tasks of one UID: the later in file order stands for it, whole.
  std::unordered_map<std::string, const TaskImportato*> file;
  // The map holds pointers into piano.tasks, so that vector must stay unchanged until the function
  // ends.
  for (const auto& t : piano.tasks) file[t.uid] = &t;

  EsitoRisincronizzazione esito;
  std::size_t in_comune = 0;
  for (const auto& [uid, t] : file) {
    auto it = progetto.find(uid);
    if (it == progetto.end()) {
      esito.added.push_back(uid);
      continue;
    }
    ++in_comune;
    const auto& vecchio = it->second.codice_wbs;
    const auto& nuovo = t->wbs;
    // UID 7 going from code 1.2 to 1.3 is listed as "7: 1.2 → 1.3"; a missing code prints as
    // nothing on its side of the arrow.
    if (vecchio != nuovo)
      esito.moved.push_back(uid + ": " + vecchio.value_or("") + " \xE2\x86\x92 " + nuovo.value_or(""));
  }
  for (const auto& [chiave, t] : progetto)
    if (!file.contains(chiave)) esito.removed.push_back(chiave);
  // A file of another plan would list every task as added and removed and still write a snapshot: refused.
  if (in_comune == 0) return errore("il file non corrisponde al progetto");
  // The hash maps give no fixed order, so sorting makes the report repeatable. The order is that
  // of text: "10" comes before "2".
  std::sort(esito.added.begin(), esito.added.end());
  std::sort(esito.removed.begin(), esito.removed.end());
  std::sort(esito.moved.begin(), esito.moved.end());

  {
    // The fields of a column the file carries are overwritten, an empty cell clearing its field; a file without
    // such a column at all (a table without dates, slack or the critical flag) keeps the project's values.
    const ColonnePiano& c = piano.colonne;
    // Each column takes a flag and a value: with ?2 = 0 the start stays as it is whatever ?3
    // holds, with ?2 = 1 it becomes ?3, null included.
    auto st = db.prepare(
        "UPDATE task SET start_planned = CASE WHEN ?2 THEN ?3 ELSE start_planned END, "
        "finish_planned = CASE WHEN ?4 THEN ?5 ELSE finish_planned END, "
        "float_days = CASE WHEN ?6 THEN ?7 ELSE float_days END, "
        "is_critical = CASE WHEN ?8 THEN ?9 ELSE is_critical END WHERE id = ?1");
    if (!st) return errore_db(st.error());
    for (const auto& [uid, t] : file) {
      auto it = progetto.find(uid);
      if (it == progetto.end()) continue;
      st->bind_int64(1, it->second.id);
      st->bind_int64(2, c.start ? 1 : 0);
      st->bind_opt_text(3, t->start);
      st->bind_int64(4, c.finish ? 1 : 0);
      st->bind_opt_text(5, t->finish);
      st->bind_int64(6, c.float_days ? 1 : 0);
      st->bind_opt_double(7, t->float_days);
      st->bind_int64(8, c.is_critical ? 1 : 0);
      st->bind_int64(9, t->is_critical ? 1 : 0);
      auto r = st->execute();
      // Reset comes before the error check, so the statement is ready for the next task's values.
      st->reset();
      if (!r) return errore_db(r.error());
      // Marked inside the same transaction as the update, for each task found on both sides, even
      // when its values did not change.
      if (auto m = marca_entita_per_comando(db, "task", it->second.id); !m) return errore_db(m.error());
    }
  }

  {
    auto b = ultima_baseline_bloccata(db, pid);
    if (!b) return errore_db(b.error());
    if (*b) {
      auto st = db.prepare(
          "SELECT COALESCE(t.uid_import, t.uid_source), bt.cost FROM baseline_task bt JOIN task t ON t.id = bt.task_id "
          "WHERE bt.baseline_id = ?1");
      if (!st) return errore_db(st.error());
      st->bind_int64(1, **b);
      for (;;) {
        auto r = st->step();
        if (!r) return errore_db(r.error());
        if (!*r) break;
        auto it = file.find(st->col_text(0));
        // A task the file lacks, or gives no cost for, says nothing about the baseline and is
        // passed over.
        if (it == file.end() || !it->second->cost) continue;
        auto costo = st->col_opt_double(1);
        // Compared exactly, with no tolerance: 100 against 100.01 raises the flag, and so does a
        // file cost where the baseline has none. The baseline rows themselves are left alone.
        if (!costo || *costo != *it->second->cost) esito.baseline_changed_locked = true;
      }
    }
  }

  int64_t sid = 0;
  {
    auto st = db.prepare(
        "INSERT INTO status_snapshot (project_id, status_date, label, source) VALUES (?1, ?2, 'Ri-sincronizzazione', "
        "'resync')");
    if (!st) return errore_db(st.error());
    st->bind_int64(1, pid);
    st->bind_text(2, status_date);
    if (auto r = st->execute(); !r) return errore_db(r.error());
    // Read before any other insert, which would replace the value; the progress rows below refer
    // to it.
    sid = db.last_insert_rowid();
  }
  {
    auto st = db.prepare(
        "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, actual_finish, pct_complete) "
        "VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!st) return errore_db(st.error());
    for (const auto& [uid, t] : file) {
      if (!t->pct_complete && !t->actual_start && !t->actual_finish) continue;
      auto it = progetto.find(uid);
      // A task new in the file has no row in the project for a snapshot row to point to.
      if (it == progetto.end()) continue;
      st->bind_int64(1, sid);
      st->bind_int64(2, it->second.id);
      st->bind_opt_text(3, t->actual_start);
      st->bind_opt_text(4, t->actual_finish);
      // The file's percentage is stored as a fraction: 45 becomes 0.45, and a missing value stays
      // null.
      st->bind_opt_double(5, t->pct_complete ? std::optional<double>(*t->pct_complete / 100.0) : std::nullopt);
      auto r = st->execute();
      st->reset();
      if (!r) return errore_db(r.error());
    }
  }
  {
    auto st = db.prepare(
        "INSERT INTO source_sync (project_id, source_file, file_hash, file_mtime, imported_at, task_count) "
        "VALUES (?1, ?2, ?3, NULL, ?4, ?5)");
    if (!st) return errore_db(st.error());
    st->bind_int64(1, pid);
    st->bind_text(2, nome_file);
    st->bind_text(3, piano.file_hash);
    st->bind_text(4, adesso_iso());
    // Counts the plan's entries, not the distinct UIDs: three tasks of which two share a UID are
    // logged as 3.
    st->bind_int64(5, static_cast<int64_t>(piano.tasks.size()));
    if (auto r = st->execute(); !r) return errore_db(r.error());
  }
  if (auto k = tx->commit(); !k) return errore_db(k.error());
  return esito;
}
