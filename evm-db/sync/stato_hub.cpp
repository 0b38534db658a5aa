#include "evm-db/sync/stato_hub.h"

#include <string_view>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"

namespace {

// One column of the first project row; a missing row reads as NULL. `sql` is one of this file's constants.
Result<std::optional<std::string>> colonna_progetto(Db& db, std::string_view sql) {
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

Result<std::string> leggi_sync_secret(Db& db) {
  auto v = colonna_progetto(db, "SELECT sync_secret FROM project ORDER BY id LIMIT 1");
  if (!v) return errore(v.error());
  if (!*v) return errore("il progetto non ha ancora un secret di sync");
  return std::move(**v);
}

Result<std::string> leggi_sync_fingerprint(Db& db) {
  auto v = colonna_progetto(db, "SELECT sync_fingerprint FROM project ORDER BY id LIMIT 1");
  if (!v) return errore(v.error());
  if (!*v) return errore("il progetto non ha ancora un fingerprint di sync");
  return std::move(**v);
}

Result<void> salva_stato_sync_hub(Db& db, std::string_view fingerprint, int64_t revisione, bool pushed, bool pulled) {
  auto st = db.prepare(
      "INSERT INTO hub_sync_state (project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (project_fingerprint) DO UPDATE SET "
      "last_known_hub_revision = excluded.last_known_hub_revision, "
      "last_push_at = COALESCE(excluded.last_push_at, hub_sync_state.last_push_at), "
      "last_pull_at = COALESCE(excluded.last_pull_at, hub_sync_state.last_pull_at)");
  if (!st) return errore(st.error());
  const std::string adesso = adesso_iso();
  st->bind_text(1, fingerprint);
  st->bind_int64(2, revisione);
  if (pushed) st->bind_text(3, adesso); else st->bind_null(3);
  if (pulled) st->bind_text(4, adesso); else st->bind_null(4);
  return st->execute();
}

Result<void> salva_stato_ripartenza(Db& db, std::string_view fingerprint, int64_t revisione,
                                   const std::optional<std::string>& ultimo_push) {
  auto st = db.prepare(
      "INSERT INTO hub_sync_state (project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (project_fingerprint) DO UPDATE SET "
      "last_known_hub_revision = excluded.last_known_hub_revision, last_push_at = excluded.last_push_at, "
      "last_pull_at = excluded.last_pull_at");
  if (!st) return errore(st.error());
  st->bind_text(1, fingerprint);
  st->bind_int64(2, revisione);
  if (ultimo_push) st->bind_text(3, *ultimo_push); else st->bind_null(3);
  st->bind_text(4, adesso_iso());
  return st->execute();
}

Result<std::optional<StatoSyncHub>> leggi_stato_sync_hub(Db& db) {
  auto st = db.prepare(
      "SELECT project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at FROM hub_sync_state LIMIT 1");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<StatoSyncHub>{};
  return std::optional<StatoSyncHub>(
      StatoSyncHub{st->col_text(0), st->col_int64(1), st->col_opt_text(2), st->col_opt_text(3)});
}
