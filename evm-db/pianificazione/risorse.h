#pragma once
// Resources (people, materials, cost items with hourly rates) and their assignments to tasks. An assignment has no
// project column: it belongs to the project of its task, and every statement on it is scoped through the task.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct RigaRisorsa {
  int64_t id = 0;
  std::string nome;
  std::optional<std::string> tipo;
  std::optional<double> tariffa;
  std::optional<double> tariffa_straordinario;
  std::optional<double> costo_per_uso;
  std::optional<double> costo_orario_reale;
  std::string fonte;  // "importata" or "costo_reale"
  int64_t task = 0;   // assignments of the resource
  double unita = 0;   // their units summed
};

struct RigaAssegnazione {
  int64_t id = 0;
  std::string task_uid;
  std::string task_nome;
  int64_t risorsa_id = 0;
  std::string risorsa_nome;
  double unita = 1;
};

// "r" is the resource, "a" its assignments (left-joined, grouped by resource).
inline constexpr const char* kColonneRigaRisorsa =
    "r.id, r.name, r.type, r.std_rate, r.overtime_rate, r.cost_per_use, r.real_hourly_cost, r.rate_source, "
    "count(a.id), COALESCE(SUM(a.units), 0)";
[[nodiscard]] Result<RigaRisorsa> leggi_riga_risorsa(const Statement& st);

// "a" the assignment, "t" its task, "r" its resource.
inline constexpr const char* kColonneRigaAssegnazione = "a.id, t.uid_source, t.name, r.id, r.name, a.units";
[[nodiscard]] Result<RigaAssegnazione> leggi_riga_assegnazione(const Statement& st);

// An amount given to a command: finite and not negative, else "{etichetta} deve essere un importo positivo o zero".
[[nodiscard]] Result<void> importo_valido(std::optional<double> v, std::string_view etichetta);

[[nodiscard]] Result<std::vector<RigaRisorsa>> elenca_risorse(Db& db, int64_t progetto_id);
[[nodiscard]] Result<int64_t> inserisci_risorsa(Db& db, Transaction& tx, int64_t progetto_id, std::string_view nome,
                                                const std::optional<std::string>& tipo, std::optional<double> tariffa,
                                                std::optional<double> tariffa_straordinario);
[[nodiscard]] Result<void> aggiorna_tariffa(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                           std::optional<double> tariffa);
[[nodiscard]] Result<void> aggiorna_costo_reale(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                               std::optional<double> costo);

[[nodiscard]] Result<std::vector<RigaAssegnazione>> elenca_assegnazioni(Db& db, int64_t progetto_id);
// The same rows one at a time, for a reply written as it is read.
[[nodiscard]] Result<void> visita_assegnazioni(Db& db, int64_t progetto_id,
                                           const std::function<void(const RigaAssegnazione&)>& f);
[[nodiscard]] Result<int64_t> conta_assegnazioni_progetto(Db& db, int64_t progetto_id);
[[nodiscard]] Result<int64_t> inserisci_assegnazione(Db& db, Transaction& tx, int64_t progetto_id,
                                                     std::string_view task_uid, int64_t risorsa_id, double unita);
[[nodiscard]] Result<void> aggiorna_unita_assegnazione(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                      double unita);
[[nodiscard]] Result<void> cancella_assegnazione(Db& db, Transaction& tx, int64_t progetto_id, int64_t id);
