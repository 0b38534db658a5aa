#pragma once
// Rewriting a UNIQUE text column (a task's UID, a WBS code) of several rows at once, in any order.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/risultato.h"

class Db;

// Two passes: first every listed row leaves its value for a temporary one (`parcheggio`, an UPDATE of the row
// whose id is ?1), then each takes its new value (`finale`: id ?1, value ?2). With every listed row parked first,
// no new value can meet an old one half-way, so the UNIQUE constraint holds after every statement. `dopo_ogni`,
// when given, runs after each final write (a dirty mark). Inside the caller's transaction, which keeps the
// temporary values from ever being seen.
[[nodiscard]] Result<void> riscrivi_in_due_passi(Db& db, std::string_view parcheggio, std::string_view finale,
                                                 const std::vector<std::pair<int64_t, std::string>>& piano,
                                                 const std::function<Result<void>(int64_t)>& dopo_ogni = {});
