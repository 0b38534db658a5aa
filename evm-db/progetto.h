#pragma once
// The project row of a file: its creation by hand and its synchronisation identity.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/risultato.h"

class Db;

namespace progetto {

// Gives the file's first project row its synchronisation secret and fingerprint when either is missing; a present
// value is kept. A file without a project row is left as it is. Runs at every opening, outside any transaction.
//
// The secret is the key that signs the project's change packages: 32 bytes from the system's random source,
// written as 64 lower-case hexadecimal characters. The fingerprint, which only names the lineage of copies, is a
// global id.
[[nodiscard]] Result<void> assicura_sync_secret(Db& db);

// A new signing key as stored in `project.sync_secret`.
[[nodiscard]] Result<std::string> nuovo_sync_secret();

// Writes the rows of an empty project created in the application, in one transaction: the project ("manuale",
// created now, schema version 36), its parameters (thresholds 95 and 85, everything else by default) and its
// default calendar "Standard". Answers the new project's id, or the database error with nothing written.
[[nodiscard]] Result<int64_t> crea_progetto_manuale(Db& db, std::string_view nome);

}  // namespace progetto
