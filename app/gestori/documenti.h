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
struct ArgsDocumentoCrea {
  std::string percorso;
  std::optional<int64_t> attore_id;
  DatiDocumento dati;
};
struct ArgsDocumentoSalva {
  std::string percorso;
  int64_t id = 0;
  DatiDocumento dati;
};
struct ArgsDocumentoDuplica {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
using ArgsDocumentoElimina = ArgsDocumentoDettaglio;

[[nodiscard]] Result<ArgsDocumentoDettaglio> decodifica(const LettoreArgomenti&, std::type_identity<ArgsDocumentoDettaglio>);
[[nodiscard]] Result<ArgsDocumentoCrea> decodifica(const LettoreArgomenti&, std::type_identity<ArgsDocumentoCrea>);
[[nodiscard]] Result<ArgsDocumentoSalva> decodifica(const LettoreArgomenti&, std::type_identity<ArgsDocumentoSalva>);
[[nodiscard]] Result<ArgsDocumentoDuplica> decodifica(const LettoreArgomenti&, std::type_identity<ArgsDocumentoDuplica>);

[[nodiscard]] Result<Json> documento_elenco(const ArgsDocumentoElenco&);
[[nodiscard]] Result<Json> documento_dettaglio(const ArgsDocumentoDettaglio&);
[[nodiscard]] Result<Json> documento_crea(const ArgsDocumentoCrea&);
[[nodiscard]] Result<Json> documento_salva(const ArgsDocumentoSalva&);
[[nodiscard]] Result<Json> documento_duplica(const ArgsDocumentoDuplica&);
[[nodiscard]] Result<Json> documento_elimina(const ArgsDocumentoElimina&);
