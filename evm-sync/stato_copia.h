#pragma once
// What the push and pull need of a copy beyond the change tracking's readers (evm-db/sync/stato_hub.h): the setting
// of the hub folder, the known revision as a number and the count of commits waiting to be pushed.
#include <cstdint>
#include <string_view>

#include "base/risultato.h"
#include "evm-db/sync/stato_hub.h"
#include "evm-db/sync/versioni.h"

class Db;

namespace sincro {

[[nodiscard]] Result<void> imposta_hub_folder(Db& db, std::string_view cartella);

// The known revision, 0 when the copy never synchronised.
[[nodiscard]] Result<int64_t> revisione_nota(Db& db);

// Commits not pushed yet (nor superseded by a pull).
[[nodiscard]] Result<int64_t> conta_commit_in_attesa(Db& db);

}  // namespace sincro
