#pragma once
// The schema of a project file: 36 numbered migrations applied in order, the number of the last one kept in
// PRAGMA user_version. A new file receives all of them; a file of an earlier release only the ones it lacks.
#include <cstdint>
#include <span>
#include <string_view>

#include "base/risultato.h"

class Db;

namespace migrations {

struct Migrazione {
  uint64_t versione;
  std::string_view nome;  // for reading the list and for failures; nothing stores it
  const char* sql;
};

// The version a file has once every migration is applied.
inline constexpr int64_t kVersioneSchema = 36;

[[nodiscard]] std::span<const Migrazione> elenco();

// Registers uuid_v7() on the connection and applies every migration the file lacks, each in its own transaction
// that also sets user_version. Foreign-key enforcement is off while they run, so a table rebuild never cascades.
// A file at a later version than this program knows is left as it is.
[[nodiscard]] Result<void> migrate(Db& db);

// The same, stopping after version `fino_a`: how the tests build files of an earlier release.
[[nodiscard]] Result<void> migra_fino_a(Db& db, int64_t fino_a);

// PRAGMA user_version.
[[nodiscard]] Result<int64_t> versione_schema(Db& db);

}  // namespace migrations
