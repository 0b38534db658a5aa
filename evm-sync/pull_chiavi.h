#pragma once
// Natural keys given up in a pull: this copy's rows that give their key to the other copy's (a user becomes the
// other copy's user), and this file's rows that the incoming rows delete while one of theirs takes the same key.
// Every row the pull takes away this way is named in the outcome, with its reason.
#include <map>
#include <utility>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/analisi.h"
#include "evm-sync/applica.h"
#include "evm-sync/pull.h"
#include "evm-sync/pull_piano.h"

class Db;

namespace sincro {

// Rows of this file whose key another copy's row takes, each with the rows under it, and all of them as they were.
struct Sostituite {
  std::vector<std::pair<Chiave, std::vector<Chiave>>> righe;
  std::map<Chiave, Json> immagini;
};

// The rows of `p.cedi` give their key up: deleted, or merged into the other copy's user; each joins `rimosse`.
[[nodiscard]] Result<void> cedi(Db& db, const Piano& p, std::vector<RigaRimossa>& rimosse);

// Read before anything is applied: once applied those rows are gone.
[[nodiscard]] Result<Sostituite> leggi_sostituite(Db& db, CercaRighe& cerca, const SchemaSync& schema,
                                                  const Analisi& a);

// After the application: each of those rows that is gone joins `rimosse`, and so does every row that went with it.
[[nodiscard]] Result<void> annuncia_sostituite(CercaRighe& cerca, const Sostituite& sostituite,
                                               std::vector<RigaRimossa>& rimosse);

}  // namespace sincro
