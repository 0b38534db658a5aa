/*
 * Holds the contract of the baseline commands: argument records, the tables that bind their JSON
 * keys, and the handlers. Records for commands reserved to a coordinator carry an optional
 * `attore_id`, which the handler gives to the role check; the others identify what they act on by
 * path and ids or, for a new change request, describe it. Listing needs only the path and reuses
 * SoloPercorso, and the two decisions on a change request share one record.
 */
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
  // May be absent in the request; the handler passes it on as it is and leaves the verdict to the
  // role check.
  std::optional<int64_t> attore_id;
  std::string nome;
  std::string tipo;
  // Only the indirect and contingency amounts come from the request; it has no field for the
  // direct one.
  double bac_indiretto = 0;
  double bac_contingency = 0;
};
inline auto dichiarazione(std::type_identity<ArgsBloccaBaselineBudget>) {
  using A = ArgsBloccaBaselineBudget;
  // The quoted keys are what callers send. A member can be renamed freely if its pointer follows,
  // but changing a key breaks the requests that use it.
  return dichiara("ArgsBloccaBaselineBudget", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("nome", &A::nome, tipo::testo),
                  campo("tipo", &A::tipo, tipo::testo), campo("bacIndiretto", &A::bac_indiretto, tipo::numero),
                  campo("bacContingency", &A::bac_contingency, tipo::numero));
}
using ArgsBaselineElenco = SoloPercorso;
struct ArgsArchiviaBaseline {
  std::string percorso;
  std::optional<int64_t> attore_id;
  // The baseline to archive, looked for within the opened project.
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsArchiviaBaseline>) {
  using A = ArgsArchiviaBaseline;
  return dichiara("ArgsArchiviaBaseline", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("id", &A::id, tipo::intero));
}
// A is the reference side: differences are B minus A and the cost percentage is taken on A.
struct ArgsConfrontaBaseline {
  std::string percorso;
  int64_t baseline_a = 0;
  int64_t baseline_b = 0;
};
inline auto dichiarazione(std::type_identity<ArgsConfrontaBaseline>) {
  using A = ArgsConfrontaBaseline;
  return dichiara("ArgsConfrontaBaseline", campo("percorso", &A::percorso, tipo::testo),
                  campo("baselineA", &A::baseline_a, tipo::intero), campo("baselineB", &A::baseline_b, tipo::intero));
}
struct ArgsBaselineScopeElenco {
  std::string percorso;
  int64_t baseline_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsBaselineScopeElenco>) {
  using A = ArgsBaselineScopeElenco;
  return dichiara("ArgsBaselineScopeElenco", campo("percorso", &A::percorso, tipo::testo),
                  campo("baselineId", &A::baseline_id, tipo::intero));
}
// One request sets one WBS element of one baseline; a scope with several changes takes several
// calls, each with its own transaction.
struct ArgsImpostaBaselineScope {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t baseline_id = 0;
  int64_t wbs_id = 0;
  // Starts as included, so leaving an element out takes an explicit false.
  bool incluso = true;
  std::optional<std::string> nota;
};
inline auto dichiarazione(std::type_identity<ArgsImpostaBaselineScope>) {
  using A = ArgsImpostaBaselineScope;
  return dichiara("ArgsImpostaBaselineScope", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz),
                  campo("baselineId", &A::baseline_id, tipo::intero), campo("wbsId", &A::wbs_id, tipo::intero),
                  campo("incluso", &A::incluso, tipo::flag), campo("nota", &A::nota, tipo::testo_opz));
}
// The three deltas are optional, so a request that says nothing about cost stays distinct from one
// that asks for a change of 0.
struct ArgsCreaChangeRequest {
  std::string percorso;
  std::string richiedente;
  std::string motivo;
  std::optional<double> delta_costo;
  std::optional<double> delta_durata;
  std::optional<std::string> delta_scope;
};
inline auto dichiarazione(std::type_identity<ArgsCreaChangeRequest>) {
  using A = ArgsCreaChangeRequest;
  return dichiara("ArgsCreaChangeRequest", campo("percorso", &A::percorso, tipo::testo),
                  campo("richiedente", &A::richiedente, tipo::testo), campo("motivo", &A::motivo, tipo::testo),
                  campo("deltaCosto", &A::delta_costo, tipo::numero_opz),
                  campo("deltaDurata", &A::delta_durata, tipo::numero_opz),
                  campo("deltaScope", &A::delta_scope, tipo::testo_opz));
}
// Approving and rejecting need the same data: who decides and on which request.
struct ArgsDecidiChangeRequest {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
// Serves both aliases below, since they name this same type; a second overload for either of them
// would be a redefinition.
inline auto dichiarazione(std::type_identity<ArgsDecidiChangeRequest>) {
  using A = ArgsDecidiChangeRequest;
  return dichiara("ArgsDecidiChangeRequest", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("id", &A::id, tipo::intero));
}
using ArgsApprovaChangeRequest = ArgsDecidiChangeRequest;
using ArgsRifiutaChangeRequest = ArgsDecidiChangeRequest;


// Answers the id of the new baseline.
[[nodiscard]] Result<Json> blocca_baseline_budget(const ArgsBloccaBaselineBudget&);
[[nodiscard]] Result<Json> baseline_elenco(const ArgsBaselineElenco&);
// Answers null on success, like imposta_baseline_scope and rifiuta_change_request.
[[nodiscard]] Result<Json> archivia_baseline(const ArgsArchiviaBaseline&);
// Answers an array with one object per compared row, empty when there are none.
[[nodiscard]] Result<Json> confronta_baseline(const ArgsConfrontaBaseline&);
[[nodiscard]] Result<Json> baseline_scope_elenco(const ArgsBaselineScopeElenco&);
[[nodiscard]] Result<Json> imposta_baseline_scope(const ArgsImpostaBaselineScope&);
// Answers the new request's id.
[[nodiscard]] Result<Json> crea_change_request(const ArgsCreaChangeRequest&);
// Answers an id, unlike the rejection, so callers must treat the two replies differently.
[[nodiscard]] Result<Json> approva_change_request(const ArgsApprovaChangeRequest&);
[[nodiscard]] Result<Json> rifiuta_change_request(const ArgsRifiutaChangeRequest&);
