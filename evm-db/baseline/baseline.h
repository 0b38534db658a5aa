#pragma once
// Budget baselines: the frozen statement of a project's budget. Every baseline written here is locked from its first
// write; the schema's triggers then refuse any change but archiving, so no code here repeats those guards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct RigaBaseline {
  int64_t id = 0;
  std::string nome;
  std::string tipo;
  std::string creata_il;
  bool bloccata = false;
  std::optional<double> bac_diretto;
  std::optional<double> bac_indiretto;
  std::optional<double> bac_contingency;
  std::optional<double> bac_totale;
  bool archiviata = false;
  std::optional<std::string> creata_da;
};

// Columns in the order leggi_riga_baseline reads them.
inline constexpr const char* kColonneBaseline =
    "id, name, kind, created_at, locked, bac_direct, bac_indirect, bac_contingency, bac_total, archiviata, created_by";
[[nodiscard]] Result<RigaBaseline> leggi_riga_baseline(const Statement& st);

// Every baseline of the project, archived ones included, oldest first.
[[nodiscard]] Result<std::vector<RigaBaseline>> elenco_baseline(Db& db, int64_t progetto_id);

// "baseline non trovata nel progetto" unless `id` is a baseline of the project.
[[nodiscard]] Result<void> verifica_baseline_del_progetto(Db& db, int64_t progetto_id, int64_t id);

struct NuovaBaselineBudget {
  std::string nome;
  std::string tipo;
  double bac_indiretto = 0;
  double bac_contingency = 0;
};

// The checks of a budget lock in their order, then the locked row and its dirty mark. The direct BAC is the sum of
// every WBS node's budget. `creata_da` is the coordinator's display name. Answers the new id.
[[nodiscard]] Result<int64_t> inserisci_baseline_budget(Db& db, Transaction& tx, int64_t progetto_id,
                                                        std::string_view creata_da, const NuovaBaselineBudget& b);

// Archives an active baseline (locked or not) and marks it; "baseline non trovata o già archiviata" otherwise.
[[nodiscard]] Result<void> segna_baseline_archiviata(Db& db, Transaction& tx, int64_t progetto_id, int64_t id);

// A finite amount not below zero (-0 passes).
[[nodiscard]] bool importo_non_negativo(double v);
