#pragma once
// The synchronisation identity of a copy (its signing secret, its lineage fingerprint, the hub folder it
// synchronises with) as the push and pull read it, and the record of what this copy last knew of its hub. The
// secret and fingerprint are made by progetto::assicura_sync_secret at every opening; nothing here creates them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"

class Db;

// The hub folder of the file's first project row, or none when synchronisation is not configured (or there is no
// project row).
[[nodiscard]] Result<std::optional<std::string>> leggi_hub_folder(Db& db);

// The signing secret; "il progetto non ha ancora un secret di sync" when it is NULL or there is no project row.
// Never put it in a reply or a message.
[[nodiscard]] Result<std::string> leggi_sync_secret(Db& db);

// The lineage fingerprint; "il progetto non ha ancora un fingerprint di sync" when it is NULL or there is no project.
[[nodiscard]] Result<std::string> leggi_sync_fingerprint(Db& db);

struct StatoSyncHub {
  std::string project_fingerprint;
  int64_t last_known_hub_revision = 0;
  std::optional<std::string> last_push_at;
  std::optional<std::string> last_pull_at;
};

// After a successful push (pushed) or pull (pulled): the revision is always replaced; the time of the one that
// happened is set to now and the other time is kept as it was. One statement: the push and the pull call it inside
// their own transactions.
[[nodiscard]] Result<void> salva_stato_sync_hub(Db& db, std::string_view fingerprint, int64_t revisione, bool pushed,
                                                bool pulled);

// A copy made anew from the hub file (the re-join): the revision it was made at, now as its last pull (it took the
// hub's state), and the last push of the copy it replaces, which the hub file's row does not know.
[[nodiscard]] Result<void> salva_stato_ripartenza(Db& db, std::string_view fingerprint, int64_t revisione,
                                                  const std::optional<std::string>& ultimo_push);

// The first row of hub_sync_state, whatever its fingerprint (a file has one), or none before the first push or pull.
[[nodiscard]] Result<std::optional<StatoSyncHub>> leggi_stato_sync_hub(Db& db);
