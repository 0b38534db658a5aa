#pragma once
// The comparison of two baselines node by node of the WBS, from the task rows that each baseline fixed. Only the
// tasks placed directly on a node count (no roll-up); budget baselines carry no task rows and compare at zero.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

struct RigaConfrontoBaseline {
  std::string codice;
  std::string nome;
  double costo_a = 0;
  double costo_b = 0;
  std::optional<std::string> inizio_a;
  std::optional<std::string> fine_a;
  std::optional<std::string> inizio_b;
  std::optional<std::string> fine_b;
};

[[nodiscard]] Result<RigaConfrontoBaseline> leggi_riga_confronto_baseline(const Statement& st);

// Both ids must be baselines of the project ("baseline non trovata nel progetto", A checked first). One row per
// WBS node, ordered by code as text.
[[nodiscard]] Result<std::vector<RigaConfrontoBaseline>> confronto_baseline(Db& db, int64_t progetto_id,
                                                                            int64_t baseline_a, int64_t baseline_b);
