/*
 * Reads a copy's synchronisation identity from the first project row and keeps its last known hub
 * revision and its push and pull times in hub_sync_state. The identity readers share
 * colonna_progetto; the two savers share scrivi_stato_sync_hub and hand it the SQL that decides
 * what becomes of the times already stored. No transaction is opened here, so a save takes part in
 * the one its caller has open.
 */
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

// One row of hub_sync_state written: the revision always, the two times as `tempi` (one of this file's constants)
// sets them from the given ones.
Result<void> scrivi_stato_sync_hub(Db& db, std::string_view tempi, std::string_view fingerprint, int64_t revisione,
                                   const std::optional<std::string>& push, const std::optional<std::string>& pull) {
  // The text in tempi acts only when a row with this fingerprint exists; a first write stores both
  // times as bound. There, excluded means the values this insert offers and hub_sync_state the
  // ones already stored.
  auto st = db.prepare(
      "INSERT INTO hub_sync_state (project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at) "
      "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (project_fingerprint) DO UPDATE SET "
      "last_known_hub_revision = excluded.last_known_hub_revision, " +
      std::string(tempi));
  if (!st) return errore(st.error());
  st->bind_text(1, fingerprint);
  st->bind_int64(2, revisione);
  if (push) st->bind_text(3, *push); else st->bind_null(3);
  if (pull) st->bind_text(4, *pull); else st->bind_null(4);
  return st->execute();
}

}  // namespace

Result<std::optional<std::string>> leggi_hub_folder(Db& db) {
  return colonna_progetto(db, "SELECT hub_folder FROM project ORDER BY id LIMIT 1");
}

Result<std::string> leggi_sync_secret(Db& db) {
  auto v = colonna_progetto(db, "SELECT sync_secret FROM project ORDER BY id LIMIT 1");
  if (!v) return errore(v.error());
  // Only NULL or a missing row is refused; an empty text would be returned as it stands.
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
  const std::string adesso = adesso_iso();
  // A time not passed arrives as NULL and COALESCE keeps the stored one: a pull at 11:00 over push
  // 10:00 and pull 09:00 leaves push 10:00 and pull 11:00.
  return scrivi_stato_sync_hub(db,
                               "last_push_at = COALESCE(excluded.last_push_at, hub_sync_state.last_push_at), "
                               "last_pull_at = COALESCE(excluded.last_pull_at, hub_sync_state.last_pull_at)",
                               fingerprint, revisione, pushed ? std::optional(adesso) : std::nullopt,
                               pulled ? std::optional(adesso) : std::nullopt);
}

Result<void> salva_stato_ripartenza(Db& db, std::string_view fingerprint, int64_t revisione,
                                    const std::optional<std::string>& ultimo_push) {
  // Plain assignment, without COALESCE: when ultimo_push is none, a push time already in the row
  // becomes NULL instead of being kept.
  return scrivi_stato_sync_hub(db, "last_push_at = excluded.last_push_at, last_pull_at = excluded.last_pull_at",
                               fingerprint, revisione, ultimo_push, adesso_iso());
}

Result<std::optional<StatoSyncHub>> leggi_stato_sync_hub(Db& db) {
  auto st = db.prepare(
      "SELECT project_fingerprint, last_known_hub_revision, last_push_at, last_pull_at FROM hub_sync_state LIMIT 1");
  if (!st) return errore(st.error());
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<StatoSyncHub>{};
  // The columns are read by position into the struct's fields, so the SELECT and StatoSyncHub must
  // keep the same order.
  return std::optional<StatoSyncHub>(
      StatoSyncHub{st->col_text(0), st->col_int64(1), st->col_opt_text(2), st->col_opt_text(3)});
}
