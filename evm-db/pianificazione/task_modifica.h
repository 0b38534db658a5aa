#pragma once
// Editing one existing task by hand. Each function runs inside the command's transaction: its checks, its write,
// the task's dirty mark and, where dates or the hierarchy can change, the rescheduling with the marks of every row
// it moves. A failure anywhere is the command's failure and the caller's rollback leaves nothing of it behind.
//
// Optional texts (WBS code, parent UID, dates) that are blank count as not given; the EV method is compared
// exactly as sent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"

class Db;
class Transaction;

[[nodiscard]] Result<void> imposta_nome_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                             std::string_view nome);
[[nodiscard]] Result<void> imposta_wbs_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                            const std::optional<std::string>& codice_wbs);
[[nodiscard]] Result<void> imposta_metodo_ev_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                  const std::optional<std::string>& metodo);
[[nodiscard]] Result<void> imposta_critico_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id, bool critico);
[[nodiscard]] Result<void> imposta_milestone_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                  bool milestone);

// Sets the parent by UID (none: top level), refusing the task itself or one of its descendants; a former parent
// left without children stops being a summary; then the roll-up.
[[nodiscard]] Result<void> imposta_padre_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                              const std::optional<std::string>& padre_uid);

// Sets both planned dates (a date not given is cleared) and, with both, the duration from the calendar; then
// propagation to the successors (the task itself keeps the dates set by hand) and the roll-up.
[[nodiscard]] Result<void> imposta_pianificazione_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                       const std::optional<std::string>& inizio,
                                                       const std::optional<std::string>& fine);

// Sets the duration and, when the task has a start, the finish; then propagation including the task itself (a
// task with predecessors takes its start from them) and the roll-up.
[[nodiscard]] Result<void> imposta_durata_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                               std::optional<double> durata);

// Deletes the task unless it belongs to a locked baseline; its links, assignments and other dependent rows go with
// it by the foreign keys, its children become top-level tasks. Then the roll-up.
[[nodiscard]] Result<void> elimina_task(Db& db, Transaction& tx, int64_t progetto_id, int64_t id);

// The EV methods a task may carry.
[[nodiscard]] bool metodo_ev_valido(std::string_view metodo);
