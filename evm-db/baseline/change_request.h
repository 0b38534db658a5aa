#pragma once
// Change requests: a locked baseline never changes, so a change of budget, duration or scope is raised against the
// newest locked, active baseline and decided once by a plan coordinator. Approval creates a further locked baseline
// of kind "altra"; rejection only records the decision. The table is not synchronised: no dirty mark of its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct RigaChangeRequest {
  int64_t id = 0;
  std::string richiesta_il;
  std::optional<std::string> richiesta_da;
  std::string motivo;
  std::optional<double> delta_costo;
  std::optional<double> delta_durata;
  std::optional<std::string> delta_scope;
  std::string stato;
  std::optional<std::string> approvata_il;
  std::optional<std::string> approvata_da;
  std::optional<int64_t> baseline_da_id;
  std::optional<int64_t> baseline_a_id;
};

[[nodiscard]] Result<RigaChangeRequest> leggi_riga_change_request(const Statement& st);

// Every request of the project by id.
[[nodiscard]] Result<std::vector<RigaChangeRequest>> raccogli_change_request(Db& db, int64_t progetto_id);

struct NuovaChangeRequest {
  std::string richiedente;
  std::string motivo;
  std::optional<double> delta_costo;
  std::optional<double> delta_durata;
  std::optional<std::string> delta_scope;
};

// The checks in order (requester, reason, a starting baseline) and the insert; answers the new id.
[[nodiscard]] Result<int64_t> inserisci_change_request(Db& db, Transaction& tx, int64_t progetto_id,
                                                       const NuovaChangeRequest& cr);

// Inside the caller's transaction: the new locked baseline, the decided request and the baseline's dirty mark.
// Answers the new baseline's id. `approvatore` is the coordinator's display name.
[[nodiscard]] Result<int64_t> approva_change_request_db(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                        std::string_view approvatore);

[[nodiscard]] Result<void> rifiuta_change_request_db(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                     std::string_view decisore);
