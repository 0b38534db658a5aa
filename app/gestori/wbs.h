#pragma once
// The WBS commands. Codes are matched exactly, letter case included.
#include <string>

#include "app/comandi/dispatcher.h"

using ArgsWbsElenco = SoloPercorso;
struct ArgsCreaWbs {
  std::string percorso;
  std::string codice;
  std::string nome;
};
struct ArgsModificaWbs {
  std::string percorso;
  std::string codice;
  std::string nuovo_codice;
  std::string nome;
};
struct ArgsEliminaWbs {
  std::string percorso;
  std::string codice;
};

[[nodiscard]] Result<ArgsCreaWbs> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaWbs>);
[[nodiscard]] Result<ArgsModificaWbs> decodifica(const LettoreArgomenti&, std::type_identity<ArgsModificaWbs>);
[[nodiscard]] Result<ArgsEliminaWbs> decodifica(const LettoreArgomenti&, std::type_identity<ArgsEliminaWbs>);

[[nodiscard]] Result<TestoJson> wbs_elenco(const ArgsWbsElenco&);
[[nodiscard]] Result<Json> crea_wbs(const ArgsCreaWbs&);
[[nodiscard]] Result<Json> modifica_wbs(const ArgsModificaWbs&);
[[nodiscard]] Result<Json> elimina_wbs(const ArgsEliminaWbs&);
