#pragma once
// Scopes: creation from a WBS code and the list. No role is needed for either.
#include "app/comandi/dispatcher.h"

struct ArgsPerimetriElenco {
  std::string percorso;
};
struct ArgsCreaPerimetro {
  std::string percorso;
  std::string nome;
  std::string codice_wbs;
  std::optional<std::string> proprietario_uid;
};

[[nodiscard]] Result<ArgsPerimetriElenco> decodifica(const LettoreArgomenti&, std::type_identity<ArgsPerimetriElenco>);
[[nodiscard]] Result<ArgsCreaPerimetro> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaPerimetro>);

// [{id, nome, codiceWbs, task, proprietario}, …]
[[nodiscard]] Result<Json> perimetri_elenco(const ArgsPerimetriElenco&);
// null
[[nodiscard]] Result<Json> crea_perimetro(const ArgsCreaPerimetro&);
