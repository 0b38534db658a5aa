#pragma once
// Applying package rows to one open database: found by global id, references turned back into local ids, updated
// in place or inserted; a delete removes the row. The caller owns the transaction and rolls back on failure.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"

class Db;
class Statement;

namespace sincro {

struct EsitoApplicazione {
  std::vector<std::string> note;  // one per row not applied, in row order
  uint64_t applicate = 0;
  // The entities of the skipped rows, as (entity, global id): a pull keeps this copy's own pending change of them.
  std::vector<std::pair<std::string, std::string>> saltate;
  // The entities inserted or updated, in the order of their first write.
  std::vector<std::pair<std::string, std::string>> scritte;
  // Whether a task was removed: the summary that held it spans different children now.
  bool task_eliminati = false;
};

using ValoreSql = std::variant<std::monostate, int64_t, double, std::string>;

// A JSON member as the value bound for its column; an array or an object fails with
// "valore JSON non previsto in una riga di tabella (<json>)".
[[nodiscard]] Result<ValoreSql> valore_sql_da_json(const Json& v);
void lega_valore(Statement& st, int indice, const ValoreSql& v);

// The rows of one package in the order in which they can be applied: rows that create or change come parents
// first (a WBS node before its tasks, a parent task before its children, a board before its columns), deletions
// come last and children first. Rows of one entity keep their order, and the hub and every copy order a package
// alike, so they reach the same result.
[[nodiscard]] std::vector<RigaPackage> ordina_per_applicazione(std::vector<RigaPackage> righe);

// Applies the rows in the order given. Rows that cannot be applied as whole rows (progress entries, predecessor
// lists, rows without a global id or in a format this schema lacks, rows of a baseline locked here) are skipped,
// each with a note that names it; anything else stops the application with one sentence that names the row.
[[nodiscard]] Result<EsitoApplicazione> applica_righe(Db& db, const std::vector<RigaPackage>& righe);

// Records the received state of every written entity as a commit already stamped with `package_uid`: it never
// travels, but it is the last committed state against which this file's next version measures its own changes,
// so a row received from another copy and edited here goes out as a change of the edited members only.
[[nodiscard]] Result<void> registra_basi(Db& db, const EsitoApplicazione& esito, const std::string& package_uid);

// BEGIN … applica_righe … COMMIT, rolled back on any failure.
[[nodiscard]] Result<EsitoApplicazione> applica_in_transazione(Db& db, const std::vector<RigaPackage>& righe);

// The real column names of a table, read once from the schema: member names are checked against them before any
// statement text is built with them.
[[nodiscard]] Result<std::vector<std::string>> colonne_tabella(Db& db, std::string_view tabella);

// The rowid of the row with that global id in a synchronised table.
[[nodiscard]] Result<std::optional<int64_t>> rowid_da_global_uid(Db& db, std::string_view tabella,
                                                                 std::string_view gid);

}  // namespace sincro
