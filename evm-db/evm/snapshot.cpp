/*
 * Stores dated progress snapshots with their per-task rows and reads them back, above all the
 * newest one of a project. A writer first creates the snapshot row and then fills it, either from
 * a list or by copying another snapshot; the unnamed Transaction parameter is not used inside, it
 * obliges the caller to have one at hand. On the reading side the newest id is looked up first,
 * and its rows are then either gathered in a map or joined to the tasks and handed to a callback
 * one at a time.
 */
#include "evm-db/evm/snapshot.h"

#include "evm-db/colonne.h"
#include "evm-db/pianificazione/task.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

// Columns are read by position, 0 to 6 in the order of kColonneSnapshot, so a change to that list
// has to be repeated here. Label and the two override fields may be NULL; a failed read of any
// column fails the whole row.
Result<SnapshotInfo> leggi_snapshot(const Statement& st) {
  SnapshotInfo s;
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto data = col_testo_rigoroso(st, 1);
  if (!data) return errore(data.error());
  auto label = col_testo_opz(st, 2);
  if (!label) return errore(label.error());
  auto source = col_testo_rigoroso(st, 3);
  if (!source) return errore(source.error());
  auto state = col_testo_rigoroso(st, 4);
  if (!state) return errore(state.error());
  auto da = col_testo_opz(st, 5);
  if (!da) return errore(da.error());
  auto motivo = col_testo_opz(st, 6);
  if (!motivo) return errore(motivo.error());
  s.id = *id;
  s.status_date = std::move(*data);
  s.label = std::move(*label);
  s.source = std::move(*source);
  s.state = std::move(*state);
  s.final_override_by = std::move(*da);
  s.final_override_reason = std::move(*motivo);
  return s;
}

// The ordering is the same as in ultimo_snapshot_id, so the first element is the snapshot that
// function returns. The two must change together.
Result<std::vector<SnapshotInfo>> elenca_snapshot(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneSnapshot +
                       " FROM status_snapshot WHERE project_id = ?1 ORDER BY status_date DESC, id DESC");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_snapshot);
}

Result<int64_t> crea_snapshot(Db& db, Transaction&, int64_t progetto_id, std::string_view status_date,
                              const OrigineSnapshot& origine) {
  auto st = db.prepare("INSERT INTO status_snapshot (project_id, status_date, label, source) VALUES (?1, ?2, ?3, ?4)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, status_date);
  st->bind_text(3, origine.label);
  st->bind_text(4, origine.source);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Must be read before anything else is inserted on this connection, because the next insert
  // replaces the value.
  return db.last_insert_rowid();
}

// One prepared statement serves all the rows. An empty list runs nothing and succeeds, leaving the
// snapshot without rows.
Result<void> scrivi_righe_snapshot(Db& db, Transaction&, int64_t snapshot_id, const std::vector<RigaSnapshot>& righe) {
  auto st = db.prepare(
      "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, actual_finish, pct_complete, ac_cost) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  for (const RigaSnapshot& r : righe) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset. A reset
    // keeps the old bindings, which is why all six are set again for each row.
    st->reset();
    st->bind_int64(1, snapshot_id);
    st->bind_int64(2, r.task_id);
    st->bind_opt_text(3, r.actual_start);
    st->bind_opt_text(4, r.actual_finish);
    st->bind_opt_double(5, r.pct);
    st->bind_opt_double(6, r.ac);
    auto e = st->execute();
    if (!e) return errore(e.error());
  }
  return {};
}

// The rows go from one snapshot to the other inside SQLite, without passing through memory here.
// The target is bound first: copying 4 into 9 binds 9 to ?1 and 4 to ?2. A source without rows
// copies nothing and still succeeds.
Result<void> copia_righe_snapshot(Db& db, Transaction&, int64_t da, int64_t a) {
  auto st = db.prepare(
      "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, actual_finish, pct_complete, ac_cost) "
      "SELECT ?1, task_id, actual_start, actual_finish, pct_complete, ac_cost FROM snapshot_task WHERE snapshot_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, a);
  st->bind_int64(2, da);
  return st->execute();
}

// The id only breaks ties: if 3 and 8 share the greatest status date, 8 is returned, even when a
// snapshot 9 with an earlier date exists.
Result<std::optional<int64_t>> ultimo_snapshot_id(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT id FROM status_snapshot WHERE project_id = ?1 ORDER BY status_date DESC, id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  // A project without snapshots is a success holding an empty optional, so callers test the Result
  // first and the optional after it.
  if (!*riga) return std::optional<int64_t>{};
  auto id = col_intero(*st, 0);
  if (!id) return errore(id.error());
  return std::optional<int64_t>(*id);
}

// Expects five adjacent columns: task id, progress, start, finish, cost. Both queries that feed it
// wrap progress and cost in COALESCE, so only the two dates can arrive as NULL.
Result<std::pair<int64_t, ValoriTaskSnapshot>> leggi_riga_valori_snapshot_da(const Statement& st, int da) {
  auto task = col_intero(st, da);
  if (!task) return errore(task.error());
  auto pct = col_reale(st, da + 1);
  if (!pct) return errore(pct.error());
  auto inizio = col_testo_opz(st, da + 2);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(st, da + 3);
  if (!fine) return errore(fine.error());
  auto ac = col_reale(st, da + 4);
  if (!ac) return errore(ac.error());
  return std::pair{*task, ValoriTaskSnapshot{*pct, std::move(*inizio), std::move(*fine), *ac}};
}

Result<std::pair<int64_t, ValoriTaskSnapshot>> leggi_riga_valori_snapshot(const Statement& st) {
  return leggi_riga_valori_snapshot_da(st, 0);
}

// Only the newest snapshot is consulted: a task missing from it stays out of the map even if an
// older snapshot has a row for it.
Result<ValoriSnapshot> valori_ultimo_snapshot(Db& db, int64_t progetto_id) {
  auto ultimo = ultimo_snapshot_id(db, progetto_id);
  if (!ultimo) return errore(ultimo.error());
  ValoriSnapshot mappa;
  if (!*ultimo) return mappa;
  auto st = db.prepare(std::string("SELECT ") + kColonneValoriSnapshot + " FROM snapshot_task WHERE snapshot_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, **ultimo);
  auto righe = raccogli_righe(*st, leggi_riga_valori_snapshot);
  if (!righe) return errore(righe.error());
  mappa.reserve(righe->size());
  for (auto& [task, valori] : *righe) mappa.insert_or_assign(task, std::move(valori));
  return mappa;
}

Result<void> visita_task_e_ultimo_snapshot(
    Db& db, int64_t progetto_id, const std::function<Result<void>(TaskPiano&, std::optional<ValoriTaskSnapshot>&)>& f) {
  auto ultimo = ultimo_snapshot_id(db, progetto_id);
  if (!ultimo) return errore(ultimo.error());
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  // The snapshot condition belongs in the ON clause; in the WHERE it would drop the tasks that
  // have no row in the newest snapshot.
  auto st = db.prepare(std::string("SELECT ") + kColonneTaskPiano +
                       ", st.task_id, COALESCE(st.pct_complete, 0), st.actual_start, st.actual_finish, "
                       "COALESCE(st.ac_cost, 0) FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id "
                       "LEFT JOIN snapshot_task st ON st.snapshot_id = ?2 AND st.task_id = t.id "
                       "WHERE t.project_id = ?1 " + *ordine);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  // Comparing with NULL is never true, so without a snapshot the join matches nothing and the same
  // query still returns every task, each without values.
  if (*ultimo) st->bind_int64(2, **ultimo);
  else st->bind_null(2);
  constexpr int kValori = 11;  // the first column after those of kColonneTaskPiano
  std::optional<ValoriTaskSnapshot> valori;
  for (;;) {
    auto passo = st->step();
    if (!passo) return errore(passo.error());
    if (!*passo) return {};
    auto t = leggi_task_piano(*st);
    if (!t) return errore(t.error());
    // The variable outlives the iteration, so without this a task lacking a row would be handed
    // the values of the task before it.
    valori.reset();
    // The joined task_id tells a missing row from a row of zeros: COALESCE turns progress and cost
    // into 0 in both cases, but only a missing row has a NULL id here.
    if (!st->col_is_null(kValori)) {
      auto v = leggi_riga_valori_snapshot_da(*st, kValori);
      if (!v) return errore(v.error());
      valori = std::move(v->second);
    }
    // An error from the callback ends the walk at once and becomes the result. The callback may
    // move out of both arguments, since they are filled afresh for the next task.
    if (auto r = f(*t, valori); !r) return errore(r.error());
  }
}
