#pragma once
// Resources and their assignments to tasks.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"

using ArgsRisorseElenco = SoloPercorso;
struct ArgsCreaRisorsa {
  std::string percorso;
  std::string nome;
  std::optional<std::string> tipo;
  std::optional<double> tariffa;
  std::optional<double> tariffa_straordinario;
};
struct ArgsImpostaTariffa {
  std::string percorso;
  int64_t id = 0;
  std::optional<double> tariffa;
};
struct ArgsImpostaCostoReale {
  std::string percorso;
  int64_t id = 0;
  std::optional<double> costo;
};
using ArgsAssegnazioniElenco = SoloPercorso;
struct ArgsCreaAssegnazione {
  std::string percorso;
  std::string task_uid;
  int64_t risorsa_id = 0;
  double unita = 1;
};
struct ArgsImpostaUnitaAssegnazione {
  std::string percorso;
  int64_t id = 0;
  double unita = 1;
};
struct ArgsEliminaAssegnazione {
  std::string percorso;
  int64_t id = 0;
};

[[nodiscard]] Result<ArgsCreaRisorsa> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaRisorsa>);
[[nodiscard]] Result<ArgsImpostaTariffa> decodifica(const LettoreArgomenti&, std::type_identity<ArgsImpostaTariffa>);
[[nodiscard]] Result<ArgsImpostaCostoReale> decodifica(const LettoreArgomenti&, std::type_identity<ArgsImpostaCostoReale>);
[[nodiscard]] Result<ArgsCreaAssegnazione> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaAssegnazione>);
[[nodiscard]] Result<ArgsImpostaUnitaAssegnazione> decodifica(const LettoreArgomenti&,
                                                              std::type_identity<ArgsImpostaUnitaAssegnazione>);
[[nodiscard]] Result<ArgsEliminaAssegnazione> decodifica(const LettoreArgomenti&,
                                                         std::type_identity<ArgsEliminaAssegnazione>);

[[nodiscard]] Result<TestoJson> risorse_elenco(const ArgsRisorseElenco&);
[[nodiscard]] Result<Json> crea_risorsa(const ArgsCreaRisorsa&);
[[nodiscard]] Result<Json> imposta_tariffa(const ArgsImpostaTariffa&);
[[nodiscard]] Result<Json> imposta_costo_reale(const ArgsImpostaCostoReale&);
[[nodiscard]] Result<TestoJson> assegnazioni_elenco(const ArgsAssegnazioniElenco&);
[[nodiscard]] Result<Json> crea_assegnazione(const ArgsCreaAssegnazione&);
[[nodiscard]] Result<Json> imposta_unita_assegnazione(const ArgsImpostaUnitaAssegnazione&);
[[nodiscard]] Result<Json> elimina_assegnazione(const ArgsEliminaAssegnazione&);
