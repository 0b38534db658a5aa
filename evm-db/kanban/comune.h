#pragma once
// Small helpers shared by the Kanban queries.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "evm-db/risultato.h"

class Db;

namespace kanban_interno {

// The single integer of a COUNT or MAX query whose parameters are all integers (?1, ?2, …).
[[nodiscard]] Result<int64_t> intero_da(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri);

// Runs a statement whose parameters are all integers and answers how many rows it changed.
[[nodiscard]] Result<int64_t> esegui_interi(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri);

}  // namespace kanban_interno
