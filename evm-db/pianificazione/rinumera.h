#pragma once
// Renumbering: the tasks of a project take the UIDs 1, 2, 3… in a new order. Everything else refers to a task by
// its row id, so links, progress and assignments follow their task; the plan's own key stays in `uid_import`.
#include <cstdint>
#include <vector>

#include "base/risultato.h"

class Db;
class Transaction;

// `ordine` must name every task of the project once. Answers how many tasks received a new UID; only those are
// written and marked. Inside the caller's transaction, whose rollback undoes every step of a failure.
[[nodiscard]] Result<int64_t> rinumera_task(Db& db, Transaction& tx, int64_t progetto_id,
                                            const std::vector<int64_t>& ordine);
