#pragma once
// The governance figures and the WBS budgets. The budgets (`wbs.bac`) are the project's cost base: their sum is the
// direct BAC of a budget baseline and the base of the reserve amounts on the cost-governance screen.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/risultato.h"

class Db;
class Transaction;

struct CifreGovernance {
  double budget_totale = 0;
  int64_t wbs_con_budget = 0;
  double contingency_pct = 0;
  double contingency_stanziata = 0;
  // The contingency used has one definition wherever it is shown: the ledger's "contingency" uses plus what the
  // risks record as used, so a use entered either way counts on both screens.
  double contingency_usata = 0;
  double riserva_gestione_pct = 0;
  double riserva_gestione_usata = 0;
};

[[nodiscard]] Result<CifreGovernance> cifre_governance(Db& db, int64_t progetto_id);

// Σ amount of the ledger rows of one kind, approved or not; 0 when there are none.
[[nodiscard]] Result<double> somma_consumi_riserva(Db& db, int64_t progetto_id, std::string_view tipo);

// Sets (or clears, with none) the budget of the node `codice`, taken exactly as received, and marks the node.
[[nodiscard]] Result<void> scrivi_budget_wbs(Db& db, Transaction& tx, int64_t progetto_id, std::string_view codice,
                                             std::optional<double> budget);
