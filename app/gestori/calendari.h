/*
 * Declares the calendar commands with their arguments. Listing and recalculating act on the whole
 * project and need only its path, so they reuse SoloPercorso; the other two have records with
 * their own key tables.
 */
#pragma once
// The calendar commands: list, create, choose the project's default, recompute task durations.
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"

using ArgsCalendariElenco = SoloPercorso;
struct ArgsCreaCalendario {
  std::string percorso;
  std::string nome;
  // Passed to the insert as a plain integer; the handler does not interpret it.
  int64_t maschera = 31;
  // Empty unless the request lists some; declared as a list of texts, not of parsed dates.
  std::vector<std::string> festivi;
};
inline auto dichiarazione(std::type_identity<ArgsCreaCalendario>) {
  using A = ArgsCreaCalendario;
  return dichiara("ArgsCreaCalendario", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::nome, tipo::testo),
                  campo("maschera", &A::maschera, tipo::intero),
                  campo("festivi", &A::festivi, tipo::lista_testi));
}
struct ArgsImpostaCalendarioPredefinito {
  std::string percorso;
  int64_t calendario_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsImpostaCalendarioPredefinito>) {
  using A = ArgsImpostaCalendarioPredefinito;
  return dichiara("ArgsImpostaCalendarioPredefinito", campo("percorso", &A::percorso, tipo::testo),
                  campo("calendarioId", &A::calendario_id, tipo::intero));
}
using ArgsRicalcolaDurate = SoloPercorso;


// Answers finished JSON text, unlike the three commands below, which answer a Json value.
[[nodiscard]] Result<TestoJson> calendari_elenco(const ArgsCalendariElenco&);
[[nodiscard]] Result<Json> crea_calendario(const ArgsCreaCalendario&);
// Answers null on success.
[[nodiscard]] Result<Json> imposta_calendario_predefinito(const ArgsImpostaCalendarioPredefinito&);
[[nodiscard]] Result<Json> ricalcola_durate(const ArgsRicalcolaDurate&);
