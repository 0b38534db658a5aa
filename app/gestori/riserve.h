#pragma once
// The reserve and governance commands: reserve parameters, risks, the usage ledger and its approval, the governance
// summary and the WBS budgets. Every write runs in one transaction; the WBS budget with its dirty mark.
#include <cstdint>
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"

using ArgsRiserveDati = SoloPercorso;
using ArgsGovernance = SoloPercorso;
struct ArgsAggiornaParametri {
  std::string percorso;
  int64_t contingency_pct = 0;
  int64_t mgmt_reserve_pct = 0;
  double time_buffer_days = 0;
};
struct ArgsCreaRischio {
  std::string percorso;
  std::string descrizione;
  std::optional<int64_t> probabilita_pct;
  std::optional<double> impatto;
  std::optional<double> contingenza;
};
struct ArgsRegistraConsumo {
  std::string percorso;
  std::string tipo;
  double importo = 0;
  std::string data;
  std::optional<std::string> nota;
};
struct ArgsApprovaConsumoRiserva {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
struct ArgsImpostaBudgetWbs {
  std::string percorso;
  std::string codice;
  std::optional<double> budget;
};

[[nodiscard]] Result<ArgsAggiornaParametri> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAggiornaParametri>);
[[nodiscard]] Result<ArgsCreaRischio> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaRischio>);
[[nodiscard]] Result<ArgsRegistraConsumo> decodifica(const LettoreArgomenti&, std::type_identity<ArgsRegistraConsumo>);
[[nodiscard]] Result<ArgsApprovaConsumoRiserva> decodifica(const LettoreArgomenti&, std::type_identity<ArgsApprovaConsumoRiserva>);
[[nodiscard]] Result<ArgsImpostaBudgetWbs> decodifica(const LettoreArgomenti&, std::type_identity<ArgsImpostaBudgetWbs>);

[[nodiscard]] Result<Json> riserve_dati(const ArgsRiserveDati&);
[[nodiscard]] Result<Json> aggiorna_parametri(const ArgsAggiornaParametri&);
[[nodiscard]] Result<Json> crea_rischio(const ArgsCreaRischio&);
[[nodiscard]] Result<Json> registra_consumo(const ArgsRegistraConsumo&);
[[nodiscard]] Result<Json> approva_consumo_riserva(const ArgsApprovaConsumoRiserva&);
[[nodiscard]] Result<Json> governance(const ArgsGovernance&);
[[nodiscard]] Result<Json> imposta_budget_wbs(const ArgsImpostaBudgetWbs&);
