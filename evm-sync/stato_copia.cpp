#include "evm-sync/stato_copia.h"

#include "evm-db/data_ora.h"
#include "evm-db/sqlite.h"

namespace sincro {

namespace {

Result<std::optional<std::string>> colonna_progetto(Db& db, const char* sql) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<std::string>{};
  return st->col_opt_text(0);
}

}  // namespace

Result<std::optional<std::string>> leggi_hub_folder(Db& db) {
  return colonna_progetto(db, "SELECT hub_folder FROM project ORDER BY id LIMIT 1");
}

Result<void> imposta_hub_folder(Db& db, std::string_view cartella) {
  auto st = db.prepare("UPDATE project SET hub_folder = ?1 WHERE id = (SELECT MIN(id) FROM project)");
  if (!st) return errore(st.error());
  st->bind_text(1, cartella);
  return st->execute();
}

Result<std::string> leggi_sync_secret(Db& db) {
  auto v = colonna_progetto(db, "SELECT sync_secret FROM project ORDER BY id LIMIT 1");
  if (!v) return errore(v.error());
  if (!*v) return errore("il progetto non ha ancora un secret di sync");
  return **v;
}

Result<std::string> leggi_sync_fingerprint(Db& db) {
  auto v = colonna_progetto(db, "SELECT sync_fingerprint FROM project ORDER BY id LIMIT 1");
  if (!v) return errore(v.error());
  if (!*v) return errore("il progetto non ha ancora un fingerprint di sync");
  return **v;
}

Result<std::optional<StatoSyncCopia>> leggi_stato_sync_hub(Db& db) {
  auto st = db.prepare(
      "SELECT project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at FROM hub_sync_state LIMIT 1");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<StatoSyncCopia>{};
  return std::optional<StatoSyncCopia>(
      StatoSyncCopia{st->col_text(0), st->col_int64(1), st->col_opt_text(2), st->col_opt_text(3)});
}

Result<void> salva_stato_sync_hub(Db& db, std::string_view fingerprint, int64_t revisione, bool push, bool pull) {
  const std::string adesso = adesso_iso();
  auto st = db.prepare(
      "INSERT INTO hub_sync_state (project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (project_fingerprint) DO UPDATE SET "
      "last_known_hub_revision = excluded.last_known_hub_revision, "
      "last_push_at = COALESCE(excluded.last_push_at, hub_sync_state.last_push_at), "
      "last_pull_at = COALESCE(excluded.last_pull_at, hub_sync_state.last_pull_at)");
  if (!st) return errore(st.error());
  st->bind_text(1, fingerprint);
  st->bind_int64(2, revisione);
  if (push) st->bind_text(3, adesso);
  else st->bind_null(3);
  if (pull) st->bind_text(4, adesso);
  else st->bind_null(4);
  return st->execute();
}

Result<int64_t> revisione_nota(Db& db) {
  auto s = leggi_stato_sync_hub(db);
  if (!s) return errore(s.error());
  return *s ? (*s)->last_known_hub_revision : 0;
}

}  // namespace sincro

namespace sincro {

namespace {
Result<int64_t> conta(Db& db, const char* sql) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}
}  // namespace

Result<int64_t> conta_commit_in_attesa(Db& db) {
  return conta(db, "SELECT COUNT(*) FROM audit_log WHERE pushed_in_package IS NULL");
}

Result<int64_t> conta_modifiche_non_salvate(Db& db) { return conta(db, "SELECT COUNT(*) FROM dirty_entity"); }

}  // namespace sincro
