/*
 * Declares the WBS commands and the arguments they take. Each argument struct has a
 * `dichiarazione` overload, chosen through `std::type_identity`, that ties every key to a member
 * and its type; a field added to a struct needs a `campo` there too.
 */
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
inline auto dichiarazione(std::type_identity<ArgsCreaWbs>) {
  using A = ArgsCreaWbs;
  return dichiara("ArgsCreaWbs", campo("percorso", &A::percorso, tipo::testo),
                  campo("codice", &A::codice, tipo::testo),
                  campo("nome", &A::nome, tipo::testo));
}
struct ArgsModificaWbs {
  std::string percorso;
  std::string codice;
  // Passed along with `codice`, which names the entry as it stands before the change.
  std::string nuovo_codice;
  std::string nome;
};
inline auto dichiarazione(std::type_identity<ArgsModificaWbs>) {
  using A = ArgsModificaWbs;
  // The key is `nuovoCodice`, the member `nuovo_codice`: only this text links them, so renaming
  // the member leaves the key as it is.
  return dichiara("ArgsModificaWbs", campo("percorso", &A::percorso, tipo::testo),
                  campo("codice", &A::codice, tipo::testo),
                  campo("nuovoCodice", &A::nuovo_codice, tipo::testo),
                  campo("nome", &A::nome, tipo::testo));
}
struct ArgsEliminaWbs {
  std::string percorso;
  std::string codice;
};
inline auto dichiarazione(std::type_identity<ArgsEliminaWbs>) {
  using A = ArgsEliminaWbs;
  return dichiara("ArgsEliminaWbs", campo("percorso", &A::percorso, tipo::testo),
                  campo("codice", &A::codice, tipo::testo));
}


// The list comes back as finished JSON text, the three changes as a JSON value.
[[nodiscard]] Result<TestoJson> wbs_elenco(const ArgsWbsElenco&);
[[nodiscard]] Result<Json> crea_wbs(const ArgsCreaWbs&);
[[nodiscard]] Result<Json> modifica_wbs(const ArgsModificaWbs&);
[[nodiscard]] Result<Json> elimina_wbs(const ArgsEliminaWbs&);
