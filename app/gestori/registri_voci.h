#pragma once
// The punch list and open point commands: eight per register, alike but for the classification (a category and a
// severity, against a priority). Every writing command runs in one transaction with its dirty mark.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/registri/voci_registro.h"

using ArgsPunchListElenco = SoloPercorso;
using ArgsOpenPointElenco = SoloPercorso;
struct ArgsPunchListCrea {
  std::string percorso;
  std::optional<int64_t> attore_id;
  DatiVoceRegistro dati;
};
struct ArgsOpenPointCrea {
  std::string percorso;
  std::optional<int64_t> attore_id;
  DatiVoceRegistro dati;
};
struct ArgsPunchListModifica {
  std::string percorso;
  int64_t id = 0;
  DatiVoceRegistro dati;
};
struct ArgsOpenPointModifica {
  std::string percorso;
  int64_t id = 0;
  DatiVoceRegistro dati;
};
// avvia, chiudi, riapri and elimina of both registers.
struct ArgsVoceRegistro {
  std::string percorso;
  int64_t id = 0;
};
struct ArgsVerificaVoceRegistro {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};

[[nodiscard]] Result<ArgsPunchListCrea> decodifica(const LettoreArgomenti&, std::type_identity<ArgsPunchListCrea>);
[[nodiscard]] Result<ArgsOpenPointCrea> decodifica(const LettoreArgomenti&, std::type_identity<ArgsOpenPointCrea>);
[[nodiscard]] Result<ArgsPunchListModifica> decodifica(const LettoreArgomenti&,
                                                       std::type_identity<ArgsPunchListModifica>);
[[nodiscard]] Result<ArgsOpenPointModifica> decodifica(const LettoreArgomenti&,
                                                       std::type_identity<ArgsOpenPointModifica>);
[[nodiscard]] Result<ArgsVoceRegistro> decodifica(const LettoreArgomenti&, std::type_identity<ArgsVoceRegistro>);
[[nodiscard]] Result<ArgsVerificaVoceRegistro> decodifica(const LettoreArgomenti&,
                                                          std::type_identity<ArgsVerificaVoceRegistro>);

[[nodiscard]] Result<Json> punch_list_elenco(const ArgsPunchListElenco&);
[[nodiscard]] Result<Json> punch_list_crea(const ArgsPunchListCrea&);
[[nodiscard]] Result<Json> punch_list_modifica(const ArgsPunchListModifica&);
[[nodiscard]] Result<Json> punch_list_avvia(const ArgsVoceRegistro&);
[[nodiscard]] Result<Json> punch_list_chiudi(const ArgsVoceRegistro&);
[[nodiscard]] Result<Json> punch_list_verifica(const ArgsVerificaVoceRegistro&);
[[nodiscard]] Result<Json> punch_list_riapri(const ArgsVoceRegistro&);
[[nodiscard]] Result<Json> punch_list_elimina(const ArgsVoceRegistro&);

[[nodiscard]] Result<Json> open_point_elenco(const ArgsOpenPointElenco&);
[[nodiscard]] Result<Json> open_point_crea(const ArgsOpenPointCrea&);
[[nodiscard]] Result<Json> open_point_modifica(const ArgsOpenPointModifica&);
[[nodiscard]] Result<Json> open_point_avvia(const ArgsVoceRegistro&);
[[nodiscard]] Result<Json> open_point_chiudi(const ArgsVoceRegistro&);
[[nodiscard]] Result<Json> open_point_verifica(const ArgsVerificaVoceRegistro&);
[[nodiscard]] Result<Json> open_point_riapri(const ArgsVoceRegistro&);
[[nodiscard]] Result<Json> open_point_elimina(const ArgsVoceRegistro&);

// The list records: RigaPunchItem and RigaOpenPoint.
[[nodiscard]] Json riga_punch_item_json(const RigaVoceRegistro& v);
[[nodiscard]] Json riga_open_point_json(const RigaVoceRegistro& v);
