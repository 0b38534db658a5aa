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
inline auto dichiarazione(std::type_identity<ArgsAggiornaParametri>) {
  using A = ArgsAggiornaParametri;
  return dichiara("ArgsAggiornaParametri", campo("percorso", &A::percorso, tipo::testo),
                  campo("contingencyPct", &A::contingency_pct, tipo::intero),
                  campo("mgmtReservePct", &A::mgmt_reserve_pct, tipo::intero),
                  campo("timeBufferDays", &A::time_buffer_days, tipo::numero));
}
struct ArgsCreaRischio {
  std::string percorso;
  std::string descrizione;
  std::optional<int64_t> probabilita_pct;
  std::optional<double> impatto;
  std::optional<double> contingenza;
};
inline auto dichiarazione(std::type_identity<ArgsCreaRischio>) {
  using A = ArgsCreaRischio;
  return dichiara("ArgsCreaRischio", campo("percorso", &A::percorso, tipo::testo),
                  campo("descrizione", &A::descrizione, tipo::testo),
                  campo("probabilitaPct", &A::probabilita_pct, tipo::intero_opz),
                  campo("impatto", &A::impatto, tipo::numero_opz),
                  campo("contingenza", &A::contingenza, tipo::numero_opz));
}
struct ArgsRegistraConsumo {
  std::string percorso;
  std::string tipo;
  double importo = 0;
  std::string data;
  std::optional<std::string> nota;
};
inline auto dichiarazione(std::type_identity<ArgsRegistraConsumo>) {
  using A = ArgsRegistraConsumo;
  return dichiara("ArgsRegistraConsumo", campo("percorso", &A::percorso, tipo::testo),
                  campo("tipo", &A::tipo, tipo::testo), campo("importo", &A::importo, tipo::numero),
                  campo("data", &A::data, tipo::testo), campo("nota", &A::nota, tipo::testo_opz));
}
struct ArgsApprovaConsumoRiserva {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsApprovaConsumoRiserva>) {
  using A = ArgsApprovaConsumoRiserva;
  return dichiara("ArgsApprovaConsumoRiserva", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("id", &A::id, tipo::intero));
}
struct ArgsImpostaBudgetWbs {
  std::string percorso;
  std::string codice;
  std::optional<double> budget;
};
inline auto dichiarazione(std::type_identity<ArgsImpostaBudgetWbs>) {
  using A = ArgsImpostaBudgetWbs;
  return dichiara("ArgsImpostaBudgetWbs", campo("percorso", &A::percorso, tipo::testo),
                  campo("codice", &A::codice, tipo::testo), campo("budget", &A::budget, tipo::numero_opz));
}


[[nodiscard]] Result<Json> riserve_dati(const ArgsRiserveDati&);
[[nodiscard]] Result<Json> aggiorna_parametri(const ArgsAggiornaParametri&);
[[nodiscard]] Result<Json> crea_rischio(const ArgsCreaRischio&);
[[nodiscard]] Result<Json> registra_consumo(const ArgsRegistraConsumo&);
[[nodiscard]] Result<Json> approva_consumo_riserva(const ArgsApprovaConsumoRiserva&);
[[nodiscard]] Result<Json> governance(const ArgsGovernance&);
[[nodiscard]] Result<Json> imposta_budget_wbs(const ArgsImpostaBudgetWbs&);
