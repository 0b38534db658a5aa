#pragma once
// Climbing the references that take a row with them when the row they name is deleted (a card with its task, a
// note with its card): where a deletion that reached a row was made.
#include <functional>
#include <optional>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/schema_sync.h"

namespace sincro {

// The row `k` names through its cascading references, as each climb reads it (outgoing form: references are global
// ids); none ends the climb.
using RigaPerSalire = std::function<Result<std::optional<Json>>(const Chiave&)>;
// Whether the climb goes on to the row `su`, named by a row below it.
using SaleA = std::function<Result<bool>(const Chiave& su)>;

// The rows `riga` (the row `k` in outgoing form) names through references that cascade, `k` itself left out.
[[nodiscard]] std::vector<Chiave> madri_in_cascata(const SchemaSync& schema, const Chiave& k, const Json& riga);

// The topmost row from `k` up the cascading references for which `sale` holds at every step; `k` itself when the
// first one fails. Bounded, so that a damaged file whose references loop cannot hold the program.
[[nodiscard]] Result<Chiave> sali_in_cascata(const SchemaSync& schema, Chiave k, const RigaPerSalire& riga_di,
                                             const SaleA& sale);

}  // namespace sincro
