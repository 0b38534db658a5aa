/*
 * Runs small queries on the caller's open connection, passing any database failure back as an
 * error.
 */
#include "evm-sync/stato_copia.h"

#include "evm-db/sqlite.h"

namespace sincro {

Result<void> imposta_hub_folder(Db& db, std::string_view cartella) {
  // With no project row, MIN(id) is NULL: nothing is updated, yet the call succeeds.
  auto st = db.prepare("UPDATE project SET hub_folder = ?1 WHERE id = (SELECT MIN(id) FROM project)");
  if (!st) return errore(st.error());
  st->bind_text(1, cartella);
  return st->execute();
}

Result<int64_t> revisione_nota(Db& db) {
  auto s = leggi_stato_sync_hub(db);
  if (!s) return errore(s.error());
  return *s ? (*s)->last_known_hub_revision : 0;
}

Result<int64_t> conta_commit_in_attesa(Db& db) {
  auto st = db.prepare("SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL");
  if (!st) return errore(st.error());
  // COUNT(*) without GROUP BY yields one row even over an empty table, so only failure is checked.
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}

}  // namespace sincro
