#pragma once
// What one copy knows of its synchronisation, read and written on the command's connection: the hub folder, the
// secret and fingerprint of its lineage, and the last hub revision it reached.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "evm-db/risultato.h"

class Db;

namespace sincro {

struct StatoSyncCopia {
  std::string project_fingerprint;
  int64_t last_known_hub_revision = 0;
  std::optional<std::string> last_push_at;
  std::optional<std::string> last_pull_at;
};

[[nodiscard]] Result<std::optional<std::string>> leggi_hub_folder(Db& db);
[[nodiscard]] Result<void> imposta_hub_folder(Db& db, std::string_view cartella);
[[nodiscard]] Result<std::string> leggi_sync_secret(Db& db);
[[nodiscard]] Result<std::string> leggi_sync_fingerprint(Db& db);
[[nodiscard]] Result<std::optional<StatoSyncCopia>> leggi_stato_sync_hub(Db& db);
// The revision is always replaced; a push sets its own time and keeps the last pull's, and the other way round.
[[nodiscard]] Result<void> salva_stato_sync_hub(Db& db, std::string_view fingerprint, int64_t revisione, bool push,
                                                bool pull);

// The known revision, 0 when the copy never synchronised.
[[nodiscard]] Result<int64_t> revisione_nota(Db& db);

}  // namespace sincro

namespace sincro {

// Commits not pushed yet, and rows changed since the last saved version.
[[nodiscard]] Result<int64_t> conta_commit_in_attesa(Db& db);
[[nodiscard]] Result<int64_t> conta_modifiche_non_salvate(Db& db);

}  // namespace sincro
