#pragma once
// Small helpers shared by the Kanban queries.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;

namespace kanban_interno {

// The single integer of a COUNT or MAX query whose parameters are all integers (?1, ?2, …).
[[nodiscard]] Result<int64_t> intero_da(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri);

// Runs a statement whose parameters are all integers and answers how many rows it changed.
[[nodiscard]] Result<int64_t> esegui_interi(Db& db, std::string_view sql, std::initializer_list<int64_t> parametri);

// Gives the listed rows the positions 0, 1, 2, … in two passes: the first parks them on -1, -2, … (never a final
// position), the second writes 0, 1, …, so no two listed rows meet on one position whatever order SQLite or the
// list visits them in, and a unique index on the place could never trip. `sql` takes the integers of `filtro` as
// ?1, ?2, …, then the row's id and its new position as the next two parameters. A listed id that changes no row
// is refused with `mancante(id)` when that is given, passed over otherwise. Every listed row whose place changes is
// marked dirty as a row of `entita` (a table with `id` and `position`): an order is an edit like any other and
// must reach the other copies.
[[nodiscard]] Result<void> rinumera_posizioni(Db& db, std::string_view entita, std::string_view sql,
                                              std::initializer_list<int64_t> filtro, const std::vector<int64_t>& ids,
                                              std::string (*mancante)(int64_t) = nullptr);

// Sets or clears the colour of a column or a card once it is a valid one. `sql` sets `color = ?3` on the row
// `id = ?1 AND project_id = ?2`; a row it does not change answers `non_trovata`. The row is marked dirty as a row of
// `entita`, so the colour reaches the other copies.
[[nodiscard]] Result<void> imposta_colore(Db& db, std::string_view entita, std::string_view sql, int64_t progetto_id,
                                          int64_t id, const std::optional<std::string>& colore,
                                          std::string_view non_trovata);

}  // namespace kanban_interno
