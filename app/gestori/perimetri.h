#pragma once
// Scopes: creation from a WBS code and the list. No role is needed for either.
#include "app/comandi/dispatcher.h"

using ArgsPerimetriElenco = SoloPercorso;
struct ArgsCreaPerimetro {
  std::string percorso;
  std::string nome;
  std::string codice_wbs;
  std::optional<std::string> proprietario_uid;
};
inline auto dichiarazione(std::type_identity<ArgsCreaPerimetro>) {
  using A = ArgsCreaPerimetro;
  return dichiara("ArgsCreaPerimetro", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::nome, tipo::testo),
                  campo("codiceWbs", &A::codice_wbs, tipo::testo),
                  campo("proprietarioUid", &A::proprietario_uid, tipo::testo_opz));
}


// [{id, nome, codiceWbs, task, proprietario}, …]
[[nodiscard]] Result<TestoJson> perimetri_elenco(const ArgsPerimetriElenco&);
// null
[[nodiscard]] Result<Json> crea_perimetro(const ArgsCreaPerimetro&);
