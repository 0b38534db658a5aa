/*
 * Describes the arguments of the document commands in two parts: plain structs that the commands
 * take by const reference, and `dichiarazione` overloads that tie each outside field name to a
 * struct member and a type tag. The std::type_identity parameter carries no data and merely
 * selects the overload for a struct. A new member needs a `campo` entry as well, since the struct
 * alone gives it no outside name.
 */
#pragma once
// The document register commands: list, detail, create, save, duplicate, delete. Each writing command runs in one
// transaction with its dirty mark, so a refused command leaves the project file as it was.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"
#include "evm-db/documenti/documento.h"

using ArgsDocumentoElenco = SoloPercorso;
struct ArgsDocumentoDettaglio {
  std::string percorso;
  int64_t id = 0;
};
// Inline because a plain function defined in a header would otherwise be defined again in each
// source file that includes it, and the link would fail.
inline auto dichiarazione(std::type_identity<ArgsDocumentoDettaglio>) {
  using A = ArgsDocumentoDettaglio;
  return dichiara("ArgsDocumentoDettaglio", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}
struct ArgsDocumentoCrea {
  std::string percorso;
  std::optional<int64_t> attore_id;
  // Travels as one nested record under the name "dati"; its members are not spread among the outer
  // fields.
  DatiDocumento dati;
};
inline auto dichiarazione(std::type_identity<ArgsDocumentoCrea>) {
  using A = ArgsDocumentoCrea;
  return dichiara("ArgsDocumentoCrea", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz),
                  campo("dati", &A::dati, tipo::record<DatiDocumento>));
}
// Carries no attore_id, unlike the arguments for create and duplicate.
struct ArgsDocumentoSalva {
  std::string percorso;
  int64_t id = 0;
  DatiDocumento dati;
};
inline auto dichiarazione(std::type_identity<ArgsDocumentoSalva>) {
  using A = ArgsDocumentoSalva;
  return dichiara("ArgsDocumentoSalva", campo("percorso", &A::percorso, tipo::testo), campo("id", &A::id, tipo::intero),
                  campo("dati", &A::dati, tipo::record<DatiDocumento>));
}
struct ArgsDocumentoDuplica {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsDocumentoDuplica>) {
  using A = ArgsDocumentoDuplica;
  return dichiara("ArgsDocumentoDuplica", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("id", &A::id, tipo::intero));
}
using ArgsDocumentoElimina = ArgsDocumentoDettaglio;

[[nodiscard]] Result<Json> documento_elenco(const ArgsDocumentoElenco&);
[[nodiscard]] Result<Json> documento_dettaglio(const ArgsDocumentoDettaglio&);
[[nodiscard]] Result<Json> documento_crea(const ArgsDocumentoCrea&);
[[nodiscard]] Result<Json> documento_salva(const ArgsDocumentoSalva&);
[[nodiscard]] Result<Json> documento_duplica(const ArgsDocumentoDuplica&);
// Its argument type is an alias of the detail struct, so a member added there for one command
// reaches the other too.
[[nodiscard]] Result<Json> documento_elimina(const ArgsDocumentoElimina&);
