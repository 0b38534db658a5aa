#pragma once
// Applying package rows to one open database: found by global id, references turned back into local ids, updated
// in place or inserted; a delete removes the row. The caller owns the transaction and rolls back on failure.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "base/risultato.h"
#include "evm-db/sqlite.h"
#include "evm-sync/package.h"
#include "evm-sync/schema_sync.h"

namespace sincro {

struct EsitoApplicazione {
  std::vector<std::string> note;  // one per row not applied, in row order
  uint64_t applicate = 0;
  // The entities of the skipped rows: a pull keeps this copy's own pending change of them.
  std::vector<Chiave> saltate;
  // The entities inserted or updated, in the order of their first write.
  std::vector<Chiave> scritte;
  // Rows not written because the row they belong to is deleted here (the schema would take them with it), and rows
  // written with a reference emptied for the same reason (the schema would empty it).
  std::vector<Chiave> cadute;
  std::vector<Chiave> annullate;
  // The entities deleted.
  std::vector<Chiave> eliminate;
  // Whether a task was removed: the summary that held it spans different children now.
  bool task_eliminati = false;
  // Global ids of the tasks that arrived new or with changed dates, duration, parent or kind: the only ones whose
  // successors and summaries can move. A row that renames a task moves nothing.
  std::vector<std::string> task_da_ripianificare;
  // Global ids of the WBS nodes written: their codes and their descendants' follow their parents.
  std::vector<std::string> wbs_scritte;
  // Users of this file that became another copy's user with the same user id (their global ids before).
  std::vector<Chiave> utenti_uniti;
  // Rows that the deletion of the row they referred to would have taken, held where this file keeps them by a
  // reference of its own (`OpzioniApplicazione::tenuti_qui`): where that deletion was applied they went with it.
  std::vector<Chiave> tenute_qui;
};

struct OpzioniApplicazione {
  // Rows this file holds as deleted although no row of the list deletes them (a deletion made here that stands):
  // a written row that refers to one follows the schema's ON DELETE, exactly as it will where the deletion arrives.
  std::set<Chiave> eliminate;
  // This file's rows with changes not pushed yet, and rows kept here against the list's deletion of them: a row
  // deleted and written again by the list leaves them where they are (they reach the hub after it, where the row
  // stands again).
  std::set<Chiave> proprie;
  // Users that gave way to another user with the same user id (global id → global id of the user that stays):
  // a row that names one is written naming the other.
  std::map<std::string, std::string> utenti_uniti;
  // Members this file keeps over the incoming rows (its own changes not pushed yet, written back once the list is
  // in), with their values here. A reference among them holds the row where this file has it when the incoming row
  // names a row deleted here or by the list, through a reference that takes the row with it: the row does not go (a
  // card moved here out of a column deleted elsewhere).
  std::map<Chiave, std::map<std::string, Json>> tenuti_qui;
};

using ValoreSql = std::variant<std::monostate, int64_t, double, std::string>;

// A JSON member as the value bound for its column; an array or an object fails with
// "valore JSON non previsto in una riga di tabella (<json>)".
[[nodiscard]] Result<ValoreSql> valore_sql_da_json(const Json& v);
void lega_valore(Statement& st, int indice, const ValoreSql& v);

// The rows of one package in the order in which they can be applied: rows that create or change come parents
// first (a WBS node before its tasks, a parent task before its children, a board before its columns), deletions
// come last and children first, except the deletion of a row whose natural key (a day's report, a field's name) a
// written row takes: that one comes first. The keys a deleted row frees are all those its rows in the list held,
// before and after, since the row may be here as any of them. Rows of one entity keep their order, and the hub and every copy order a
// package alike, so they reach the same result.
[[nodiscard]] std::vector<RigaPackage> ordina_per_applicazione(std::vector<RigaPackage> righe);

// A list as it arrives, made of several packages in revision order, ready to apply: ordered and reduced as
// ordina_per_applicazione does, with what the reduction hides kept aside. An entity deleted and then written again
// by a later row (deleted on one copy, kept on another) stands in the end, but the rows that hung from it went with
// the deletion where the packages were applied one by one: the list remembers where the deletion came and where each
// entity's last row came.
struct ListaDaApplicare {
  std::vector<RigaPackage> righe;
  std::map<Chiave, std::size_t> ricreate;    // entity → place of its last deletion, for entities written after it
  std::map<Chiave, std::size_t> posizioni;   // entity → place of its last row
  // Each entity's rows in the list's order (place, the row after it; none for a deletion), kept only when some entity
  // is deleted and written again: where the rows hung at that deletion is read from them.
  std::map<Chiave, std::vector<std::pair<std::size_t, TestoRiga>>> storia;
  std::map<std::string, std::string> utenti_uniti;  // users deleted by the list → the user with their user id
};
[[nodiscard]] ListaDaApplicare prepara_applicazione(std::vector<RigaPackage> righe);

// The value of a natural key as a row text holds it (the key's columns in order, comparable as a whole), or none
// when one is missing or null.
[[nodiscard]] std::optional<std::string> valore_chiave(const ChiaveNaturale& k, const Json& riga);

// Applies a prepared list: as below, and a row that hung from an entity deleted and written again before its own
// last row follows the schema's ON DELETE as it did where the deletion was applied; so do this file's rows under
// such an entity that the list does not write, except `opzioni.proprie`.
[[nodiscard]] Result<EsitoApplicazione> applica_righe(Db& db, const ListaDaApplicare& lista,
                                                      const OpzioniApplicazione& opzioni = {});

// Applies the rows in the order given. Rows that cannot be applied as whole rows (progress entries, predecessor
// lists, rows without a global id or in a format this schema lacks, rows that change a baseline locked here in a way
// its lock forbids to every command) are skipped, each with a note that names it; anything else stops the
// application with one sentence that names the row.
//
// A user deleted by the list whose user id a user written by the list takes is the same person made on two copies:
// where this file has it, its row becomes the user that stays (local id, password and roles kept, so every row that
// named it names that user), and rows that name it are written naming that user.
//
// A row that refers to a row the list itself deletes in the end, or to one of `opzioni.eliminate`, is treated as
// the schema treats it at that deletion: not written (CASCADE) or written with the reference empty (SET NULL).
// Numbering keys (a task's UID, a column's position) are written in a second pass, so rows of one list can swap or
// pass on their numbers.
[[nodiscard]] Result<EsitoApplicazione> applica_righe(Db& db, const std::vector<RigaPackage>& righe,
                                                      const OpzioniApplicazione& opzioni = {});

// Records the received state of every written entity as a commit already stamped with `package_uid`: it never
// travels, but it is the last committed state against which this file's next version measures its own changes,
// so a row received from another copy and edited here goes out as a change of the edited members only.
[[nodiscard]] Result<void> registra_basi(Db& db, const std::vector<Chiave>& scritte, const std::string& package_uid);

// The rows the deletions among `righe` name that this file holds, each as its full row text: taken before the rows
// are applied, for registra_eliminazioni.
[[nodiscard]] Result<std::map<Chiave, std::string>> righe_da_eliminare(Db& db, const std::vector<RigaPackage>& righe);

// Records each of `eliminate` that `prima` holds as a deletion already stamped with `package_uid`, naming the row by
// its own text (its rowid may be another row's by now). A copy made from this file then knows the row was deleted
// in that package, and a re-join from a hub whose line lacks the package carries the deletion over.
[[nodiscard]] Result<void> registra_eliminazioni(Db& db, const std::map<Chiave, std::string>& prima,
                                                 const std::vector<Chiave>& eliminate, const std::string& package_uid);

// BEGIN … applica_righe … COMMIT, rolled back on any failure.
[[nodiscard]] Result<EsitoApplicazione> applica_in_transazione(Db& db, const std::vector<RigaPackage>& righe);

// The real column names of a table, read once from the schema: member names are checked against them before any
// statement text is built with them.
[[nodiscard]] Result<std::vector<std::string>> colonne_tabella(Db& db, std::string_view tabella);

// The rowid of the row with that global id in a synchronised table.
// The rows of this file that refer to the row `rowid` of `tabella` (by global id), table by table.
// With `solo_a_cascata`, only the rows the schema deletes with it.
[[nodiscard]] Result<std::vector<Chiave>> righe_che_riferiscono(Db& db, const SchemaSync& schema,
                                                               std::string_view tabella, int64_t rowid,
                                                               bool solo_a_cascata = false);

[[nodiscard]] Result<std::optional<int64_t>> rowid_da_global_uid(Db& db, std::string_view tabella,
                                                                 std::string_view gid);

// Lookups of rows by global id with one prepared statement per table, for callers that make many.
class CercaRighe {
 public:
  explicit CercaRighe(Db& db) : db_(db) {}
  [[nodiscard]] Result<std::optional<int64_t>> rowid(std::string_view tabella, std::string_view gid);
  // The global id of a row by its rowid; none when the row is gone or has none.
  [[nodiscard]] Result<std::optional<std::string>> global_uid(std::string_view tabella, int64_t rowid);

 private:
  Db& db_;
  std::map<std::string, Statement, std::less<>> per_gid_, per_id_;
};

}  // namespace sincro
