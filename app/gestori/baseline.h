#pragma once
// The baseline commands: budget baselines (lock, list, archive), their comparison, their scope and the change
// requests that turn into new locked baselines. Every write runs in one transaction with its dirty mark, so a
// refused or failed command leaves the file as it was and no written row goes without its mark.
#include <cstdint>
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"

struct ArgsBloccaBaselineBudget {
  std::string percorso;
  std::optional<int64_t> attore_id;
  std::string nome;
  std::string tipo;
  double bac_indiretto = 0;
  double bac_contingency = 0;
};
using ArgsBaselineElenco = SoloPercorso;
struct ArgsArchiviaBaseline {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
struct ArgsConfrontaBaseline {
  std::string percorso;
  int64_t baseline_a = 0;
  int64_t baseline_b = 0;
};
struct ArgsBaselineScopeElenco {
  std::string percorso;
  int64_t baseline_id = 0;
};
struct ArgsImpostaBaselineScope {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t baseline_id = 0;
  int64_t wbs_id = 0;
  bool incluso = true;
  std::optional<std::string> nota;
};
struct ArgsCreaChangeRequest {
  std::string percorso;
  std::string richiedente;
  std::string motivo;
  std::optional<double> delta_costo;
  std::optional<double> delta_durata;
  std::optional<std::string> delta_scope;
};
struct ArgsDecidiChangeRequest {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
using ArgsApprovaChangeRequest = ArgsDecidiChangeRequest;
using ArgsRifiutaChangeRequest = ArgsDecidiChangeRequest;

[[nodiscard]] Result<ArgsBloccaBaselineBudget> decodifica(const LettoreArgomenti&, std::type_identity<ArgsBloccaBaselineBudget>);
[[nodiscard]] Result<ArgsArchiviaBaseline> decodifica(const LettoreArgomenti&, std::type_identity<ArgsArchiviaBaseline>);
[[nodiscard]] Result<ArgsConfrontaBaseline> decodifica(const LettoreArgomenti&, std::type_identity<ArgsConfrontaBaseline>);
[[nodiscard]] Result<ArgsBaselineScopeElenco> decodifica(const LettoreArgomenti&, std::type_identity<ArgsBaselineScopeElenco>);
[[nodiscard]] Result<ArgsImpostaBaselineScope> decodifica(const LettoreArgomenti&, std::type_identity<ArgsImpostaBaselineScope>);
[[nodiscard]] Result<ArgsCreaChangeRequest> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaChangeRequest>);
[[nodiscard]] Result<ArgsDecidiChangeRequest> decodifica(const LettoreArgomenti&, std::type_identity<ArgsDecidiChangeRequest>);

[[nodiscard]] Result<Json> blocca_baseline_budget(const ArgsBloccaBaselineBudget&);
[[nodiscard]] Result<Json> baseline_elenco(const ArgsBaselineElenco&);
[[nodiscard]] Result<Json> archivia_baseline(const ArgsArchiviaBaseline&);
[[nodiscard]] Result<Json> confronta_baseline(const ArgsConfrontaBaseline&);
[[nodiscard]] Result<Json> baseline_scope_elenco(const ArgsBaselineScopeElenco&);
[[nodiscard]] Result<Json> imposta_baseline_scope(const ArgsImpostaBaselineScope&);
[[nodiscard]] Result<Json> crea_change_request(const ArgsCreaChangeRequest&);
[[nodiscard]] Result<Json> approva_change_request(const ArgsApprovaChangeRequest&);
[[nodiscard]] Result<Json> rifiuta_change_request(const ArgsRifiutaChangeRequest&);
