#pragma once
// The reserves: the three parameters of `project_params`, the risk register and the one usage ledger shared by the
// contingency, the management reserve and the time buffer (whose amounts are days). These tables do not travel by
// synchronisation, so no write here leaves a dirty mark.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

struct ParametriRiserve {
  double contingency_pct = 0;
  double riserva_gestione_pct = 0;
  double buffer_giorni = 0;
};

struct RigaRischio {
  int64_t id = 0;
  std::string descrizione;
  std::optional<double> probabilita_pct;
  std::optional<double> impatto;
  std::optional<double> contingenza;
  std::optional<double> utilizzato;
  std::optional<std::string> data_utilizzo;
  std::string stato;
};

struct RigaConsumo {
  int64_t id = 0;
  std::string tipo;
  double importo = 0;
  std::string data;
  std::optional<std::string> nota;
  bool approvato = false;
};

// kNessunaRiga when the project has no parameters row.
[[nodiscard]] Result<ParametriRiserve> leggi_parametri_riserve(Db& db, int64_t progetto_id);
// `bac_total` of the newest active baseline, none when there is none or it is NULL (no fall-back to an older one).
[[nodiscard]] Result<std::optional<double>> bac_totale_corrente(Db& db, int64_t progetto_id);

[[nodiscard]] Result<RigaRischio> leggi_riga_rischio(const Statement& st);
[[nodiscard]] Result<std::vector<RigaRischio>> raccogli_rischi(Db& db, int64_t progetto_id);
// The whole ledger, by date then id.
[[nodiscard]] Result<std::vector<RigaConsumo>> raccogli_consumi_riserve(Db& db, int64_t progetto_id);

[[nodiscard]] Result<void> aggiorna_parametri_riserve(Db& db, Transaction& tx, int64_t progetto_id,
                                                      int64_t contingency_pct, int64_t riserva_gestione_pct,
                                                      double buffer_giorni);

struct NuovoRischio {
  std::string descrizione;
  std::optional<int64_t> probabilita_pct;
  std::optional<double> impatto;
  std::optional<double> contingenza;
};
[[nodiscard]] Result<void> inserisci_rischio(Db& db, Transaction& tx, int64_t progetto_id, const NuovoRischio& r);

struct NuovoConsumo {
  std::string tipo;
  double importo = 0;
  std::string data;
  std::optional<std::string> nota;
};
// The kind is left to the table's CHECK constraint, whose text is the reply.
[[nodiscard]] Result<void> inserisci_consumo(Db& db, Transaction& tx, int64_t progetto_id, const NuovoConsumo& c);

// "consumo non trovato o già approvato" unless an unapproved use of the project has that id.
[[nodiscard]] Result<void> segna_consumo_approvato(Db& db, Transaction& tx, int64_t progetto_id, int64_t id);
