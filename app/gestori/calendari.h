#pragma once
// The calendar commands: list, create, choose the project's default, recompute task durations.
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"

using ArgsCalendariElenco = SoloPercorso;
struct ArgsCreaCalendario {
  std::string percorso;
  std::string nome;
  int64_t maschera = 31;
  std::vector<std::string> festivi;
};
struct ArgsImpostaCalendarioPredefinito {
  std::string percorso;
  int64_t calendario_id = 0;
};
using ArgsRicalcolaDurate = SoloPercorso;

[[nodiscard]] Result<ArgsCreaCalendario> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaCalendario>);
[[nodiscard]] Result<ArgsImpostaCalendarioPredefinito> decodifica(const LettoreArgomenti&,
                                                                  std::type_identity<ArgsImpostaCalendarioPredefinito>);

[[nodiscard]] Result<TestoJson> calendari_elenco(const ArgsCalendariElenco&);
[[nodiscard]] Result<Json> crea_calendario(const ArgsCreaCalendario&);
[[nodiscard]] Result<Json> imposta_calendario_predefinito(const ArgsImpostaCalendarioPredefinito&);
[[nodiscard]] Result<Json> ricalcola_durate(const ArgsRicalcolaDurate&);
