#pragma once
// Change tracking: which tables travel between copies of a project, the dirty mark a write command leaves on the
// rows it changed, the snapshot of a row as a JSON object, and the commit that records a row's change in the local
// history (`audit_log`).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/risultato.h"

class Db;

// The 22 synchronised tables: exactly those with a global_uid column. Compared byte for byte.
inline constexpr std::array<std::string_view, 22> kTabelleSyncabili{
    "user_profile",   "scope",           "task",           "wbs",
    "control_account", "resource",       "assignment",     "progress_entry",
    "baseline",       "baseline_scope",  "baseline_task",  "baseline_timephased",
    "kanban_board",   "kanban_column",   "kanban_subtask", "kanban_subtask_note",
    "daily_report",   "daily_report_field_def", "daily_report_field_value", "punch_item",
    "open_point",     "documento",
};

[[nodiscard]] bool tabella_syncabile(std::string_view tabella);

// Marks one row of a synchronised table as changed since the last saved version: the table name and the row's
// local rowid (for an insert the new id, for a delete the id just deleted). However often a row is marked, it is
// listed once. Called after the write, on the same connection and inside the command's transaction when it has
// one; the error is the database's text, ready to be the command's reply.
[[nodiscard]] Result<void> marca_entita_per_comando(Db& db, std::string_view entita, int64_t entita_id);

// The same mark for callers that handle the failure further. Errors in this core are always the database's own
// sentence, so the two differ only in name: both are kept so that each caller says which use it makes of the mark.
[[nodiscard]] Result<void> marca_entita(Db& db, std::string_view entita, int64_t entita_id);

// The row of `tabella` with that rowid as a JSON object of all its columns, members in byte order of their names:
// NULL as null, integers as integers, reals as reals (2.0, never 2; an infinity as null), text as a string with
// invalid UTF-8 replaced by U+FFFD, a blob as "<blob non supportato>". user_profile.password_hash is always
// "<redatto>", so no password hash leaves the file in a change record. No row: none.
[[nodiscard]] Result<std::optional<Json>> riga_completa(Db& db, std::string_view tabella, int64_t rowid);
// The same with only the members whose names `tieni` answers true for (the others are not read at all).
[[nodiscard]] Result<std::optional<Json>> riga_completa(Db& db, std::string_view tabella, int64_t rowid,
                                                        const std::function<bool(std::string_view)>& tieni);

// The stored form of a snapshot: compact JSON, members in the order the object holds them, invalid UTF-8 replaced.
[[nodiscard]] std::string testo_fotografia(const Json& fotografia);

// testo_fotografia of riga_completa, byte for byte, written straight from the row: recording the state of every row
// a pull wrote needs only the text.
[[nodiscard]] Result<std::optional<std::string>> testo_riga_completa(Db& db, std::string_view tabella, int64_t rowid);

// The `local_seq` of the file's last commit, 0 when it has none.
[[nodiscard]] Result<int64_t> ultimo_commit(Db& db);

// Writes one commit of this copy: the next `local_seq` (1 for the first commit of a file), the time of writing,
// the author "locale", and each side as snapshot text, or NULL when absent. Answers the new row's id.
//
// The sequence number is read and then used by a second statement: callers run both inside their transaction. Two
// writers that computed the same number cannot both store it: the unique index on local_seq refuses the later one
// with the database's constraint error.
[[nodiscard]] Result<int64_t> registra_commit(Db& db, std::string_view entita, int64_t entita_id,
                                              std::string_view azione, const std::optional<Json>& prima,
                                              const std::optional<Json>& dopo);
