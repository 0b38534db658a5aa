#pragma once
// Outgoing rows: the commits not pushed yet, named by global ids, with every foreign key turned into the global id
// of the row it points to and the columns that only make sense in one file left out.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"
#include "evm-sync/package.h"

class Db;

namespace sincro {

struct Riferimento {
  std::string_view tabella;
  std::string_view colonna;
  std::string_view riferita;
};

// Every foreign key of the synchronised tables that travels, as (table, column, referenced table).
inline constexpr std::array<Riferimento, 38> kRiferimentiSync{{
    {"task", "wbs_id", "wbs"},
    {"task", "parent_task_id", "task"},
    {"task", "kanban_board_id", "kanban_board"},
    {"task", "control_account_id", "control_account"},
    {"wbs", "parent_id", "wbs"},
    {"control_account", "wbs_id", "wbs"},
    {"assignment", "task_id", "task"},
    {"assignment", "resource_id", "resource"},
    {"scope", "owner_user_id", "user_profile"},
    {"scope", "approver_user_id", "user_profile"},
    {"baseline_scope", "baseline_id", "baseline"},
    {"baseline_scope", "wbs_id", "wbs"},
    {"baseline_task", "baseline_id", "baseline"},
    {"baseline_task", "task_id", "task"},
    {"baseline_timephased", "baseline_id", "baseline"},
    {"baseline_timephased", "task_id", "task"},
    {"baseline_timephased", "resource_id", "resource"},
    {"kanban_column", "board_id", "kanban_board"},
    {"kanban_subtask", "task_id", "task"},
    {"kanban_subtask", "column_id", "kanban_column"},
    {"kanban_subtask_note", "subtask_id", "kanban_subtask"},
    {"kanban_subtask_note", "created_by", "user_profile"},
    {"progress_entry", "task_id", "task"},
    {"progress_entry", "scope_id", "scope"},
    {"progress_entry", "entered_by", "user_profile"},
    {"progress_entry", "daily_report_id", "daily_report"},
    {"daily_report", "created_by", "user_profile"},
    {"daily_report_field_value", "daily_report_id", "daily_report"},
    {"daily_report_field_value", "field_id", "daily_report_field_def"},
    {"punch_item", "task_id", "task"},
    {"punch_item", "owner_user_id", "user_profile"},
    {"punch_item", "created_by", "user_profile"},
    {"punch_item", "verified_by", "user_profile"},
    {"open_point", "task_id", "task"},
    {"open_point", "owner_user_id", "user_profile"},
    {"open_point", "created_by", "user_profile"},
    {"open_point", "verified_by", "user_profile"},
    {"documento", "created_by", "user_profile"},
}};

// The referenced table of (table, column), or none when the column is no reference.
[[nodiscard]] std::optional<std::string_view> tabella_riferita(std::string_view tabella, std::string_view colonna);

// Columns that never leave the file: ids, the project, and the links to local-only tables.
[[nodiscard]] bool colonna_locale(std::string_view tabella, std::string_view colonna);

// The row text in outgoing form: ids dropped, references as global ids (null when unresolved), members sorted.
// A text that is not JSON fails with the reader's message; a value that is not an object goes out unchanged.
[[nodiscard]] Result<std::optional<std::string>> traduci_riferimenti_in_uscita(Db& db, std::string_view entita,
                                                                              const std::optional<std::string>& riga);

// The global ids of rows already looked up while rows are turned into outgoing form: many rows name the same few.
// Table names are the fixed list's own constants.
using MemoriaGid = std::map<std::pair<std::string_view, int64_t>, std::optional<std::string>>;

// Rows of a file in outgoing form, read straight from their tables (no text in between): each row as
// traduci_riferimenti_in_uscita gives its snapshot, parsed. The global ids of the rows they name are looked up once
// for all the rows one reader reads, so the file must not change while a reader is in use.
class RigheInUscita {
 public:
  explicit RigheInUscita(Db& db) : db_(db) {}
  // None when the row is not there. Given `tieni`, only the members it answers true for (each member is read on
  // its own, so those are the same as in the whole row).
  [[nodiscard]] Result<std::optional<Json>> riga(std::string_view entita, int64_t rowid,
                                                 const std::function<bool(std::string_view)>& tieni = {});

 private:
  Db& db_;
  MemoriaGid memoria_;
};

// The pending commits (not pushed, not superseded by a pull) as an unsigned package. With `anche_oltre`, also the
// commits this copy pushed in the revisions beyond that one of the hub it counts in now: what a re-join carries over
// when the hub no longer holds those revisions. What it took there in pulls is not its own, and is not sent again.
// With `dall_hub` too, the revisions are those of that older hub this copy counted in (the last time it did), and
// every push of it to the hubs it counted in since, the one of now included, counts as well.
[[nodiscard]] Result<Package> commit_da_inviare(Db& db, std::optional<int64_t> base,
                                               std::optional<std::string> autore,
                                               std::optional<int64_t> anche_oltre = std::nullopt,
                                               std::optional<std::string> dall_hub = std::nullopt);

// Compact JSON as every row text is written: members in byte order (the object keeps them as given), strings
// escaped as the canonical bytes, reals in the shortest form that reads back.
[[nodiscard]] std::string json_compatto(const Json& v);

}  // namespace sincro
