/*
 * Argument types of the resource and assignment commands, each paired with a `dichiarazione`
 * overload that ties every member to its key and its `tipo` descriptor. Overloads are told apart
 * by the std::type_identity tag, which carries a type and no value. The two list commands take
 * only a path, so their argument names are aliases of SoloPercorso and need no declaration here. A
 * new member has to be added to both the struct and its declaration.
 */
#pragma once
// Resources and their assignments to tasks.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"

using ArgsRisorseElenco = SoloPercorso;
// Only the path and the name are plain values; an absent `tipo` or rate stays an empty optional
// and reaches the core as such, distinct from an empty text or a rate of 0.
struct ArgsCreaRisorsa {
  std::string percorso;
  std::string nome;
  std::optional<std::string> tipo;
  std::optional<double> tariffa;
  std::optional<double> tariffa_straordinario;
};
// Argument-dependent lookup finds this overload, because the namespace of a template argument
// counts as associated with std::type_identity.
inline auto dichiarazione(std::type_identity<ArgsCreaRisorsa>) {
  using A = ArgsCreaRisorsa;
  return dichiara("ArgsCreaRisorsa", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::nome, tipo::testo),
                  campo("tipo", &A::tipo, tipo::testo_opz),
                  campo("tariffa", &A::tariffa, tipo::numero_opz),
                  campo("tariffaStraordinario", &A::tariffa_straordinario, tipo::numero_opz));
}
// `tariffa` is optional, so a call without a rate differs from one that sets it to 0. The overtime
// rate has no member here.
struct ArgsImpostaTariffa {
  std::string percorso;
  int64_t id = 0;
  std::optional<double> tariffa;
};
inline auto dichiarazione(std::type_identity<ArgsImpostaTariffa>) {
  using A = ArgsImpostaTariffa;
  return dichiara("ArgsImpostaTariffa", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("tariffa", &A::tariffa, tipo::numero_opz));
}
// `costo` follows the same rule as the rate: empty and 0 are different values.
struct ArgsImpostaCostoReale {
  std::string percorso;
  int64_t id = 0;
  std::optional<double> costo;
};
inline auto dichiarazione(std::type_identity<ArgsImpostaCostoReale>) {
  using A = ArgsImpostaCostoReale;
  return dichiara("ArgsImpostaCostoReale", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("costo", &A::costo, tipo::numero_opz));
}
using ArgsAssegnazioniElenco = SoloPercorso;
// The task is named by its text uid but the resource by its numeric id. `unita` starts at 1 in a
// struct built without a value.
struct ArgsCreaAssegnazione {
  std::string percorso;
  std::string task_uid;
  int64_t risorsa_id = 0;
  double unita = 1;
};
inline auto dichiarazione(std::type_identity<ArgsCreaAssegnazione>) {
  using A = ArgsCreaAssegnazione;
  return dichiara("ArgsCreaAssegnazione", campo("percorso", &A::percorso, tipo::testo),
                  campo("taskUid", &A::task_uid, tipo::testo),
                  campo("risorsaId", &A::risorsa_id, tipo::intero),
                  campo("unita", &A::unita, tipo::numero));
}
// `id` is that of the assignment, not of the task or the resource.
struct ArgsImpostaUnitaAssegnazione {
  std::string percorso;
  int64_t id = 0;
  double unita = 1;
};
inline auto dichiarazione(std::type_identity<ArgsImpostaUnitaAssegnazione>) {
  using A = ArgsImpostaUnitaAssegnazione;
  return dichiara("ArgsImpostaUnitaAssegnazione", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("unita", &A::unita, tipo::numero));
}
struct ArgsEliminaAssegnazione {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsEliminaAssegnazione>) {
  using A = ArgsEliminaAssegnazione;
  return dichiara("ArgsEliminaAssegnazione", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}


// This list returns its finished text, while assegnazioni_elenco writes to the caller's writer and
// returns only success or failure.
[[nodiscard]] Result<TestoJson> risorse_elenco(const ArgsRisorseElenco&);
// Replies with the new row's id, as crea_assegnazione does.
[[nodiscard]] Result<Json> crea_risorsa(const ArgsCreaRisorsa&);
[[nodiscard]] Result<Json> imposta_tariffa(const ArgsImpostaTariffa&);
[[nodiscard]] Result<Json> imposta_costo_reale(const ArgsImpostaCostoReale&);
[[nodiscard]] Result<void> assegnazioni_elenco(const ArgsAssegnazioniElenco&, ScrittoreJson& w);
[[nodiscard]] Result<Json> crea_assegnazione(const ArgsCreaAssegnazione&);
[[nodiscard]] Result<Json> imposta_unita_assegnazione(const ArgsImpostaUnitaAssegnazione&);
[[nodiscard]] Result<Json> elimina_assegnazione(const ArgsEliminaAssegnazione&);
