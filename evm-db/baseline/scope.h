#pragma once
// The scope of a baseline: per WBS node, whether it is in the baseline's budget scope, with an optional note. A node
// without a row counts as included. Scope rows are allowed on any baseline, locked or archived.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct RigaScopeBaseline {
  int64_t wbs_id = 0;
  std::string codice;
  std::string nome;
  bool incluso = true;
  std::optional<std::string> nota;
};

[[nodiscard]] Result<RigaScopeBaseline> leggi_riga_baseline_scope(const Statement& st);

// Every WBS node of the project with its flag and note in `baseline_id`, ordered by code as text.
[[nodiscard]] Result<std::vector<RigaScopeBaseline>> elenco_scope_baseline(Db& db, int64_t progetto_id,
                                                                           int64_t baseline_id);

// Upserts one node's row (the first global id is kept) and marks it by its rowid. A blank note is stored as NULL,
// any other note trimmed.
[[nodiscard]] Result<void> scrivi_baseline_scope(Db& db, Transaction& tx, int64_t progetto_id, int64_t baseline_id,
                                                 int64_t wbs_id, bool incluso, const std::optional<std::string>& nota);

[[nodiscard]] Result<int64_t> rowid_baseline_scope(Db& db, int64_t baseline_id, int64_t wbs_id);
