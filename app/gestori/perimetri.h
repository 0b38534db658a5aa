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

[[nodiscard]] Result<ArgsCreaPerimetro> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaPerimetro>);

// [{id, nome, codiceWbs, task, proprietario}, …]
[[nodiscard]] Result<TestoJson> perimetri_elenco(const ArgsPerimetriElenco&);
// null
[[nodiscard]] Result<Json> crea_perimetro(const ArgsCreaPerimetro&);
