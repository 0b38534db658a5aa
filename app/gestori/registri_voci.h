#pragma once
// The punch list and open point commands: eight per register, alike but for the classification (a category and a
// severity, against a priority). Every writing command runs in one transaction with its dirty mark.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/comandi/dispatcher.h"
#include "evm-db/registri/voci_registro.h"

using ArgsPunchListElenco = SoloPercorso;
using ArgsOpenPointElenco = SoloPercorso;
// A create or an edit takes the item's fields after its leading keys: `categoria` and `gravita` for a punch item,
// `priorita` for an open point. The two registers' structs are one template each, so their keys cannot drift apart.
template <class A, TipoRegistro R, class... Testa>
auto dichiara_voce(std::string_view nome, Testa... testa) {
  const auto descrizione = campo("descrizione", &A::dati, &DatiVoceRegistro::descrizione, tipo::testo);
  const auto task = campo("taskUid", &A::dati, &DatiVoceRegistro::task_uid, tipo::testo_opz);
  const auto owner = campo("ownerUid", &A::dati, &DatiVoceRegistro::owner_uid, tipo::testo_opz);
  const auto scadenza = campo("scadenza", &A::dati, &DatiVoceRegistro::scadenza, tipo::testo_opz);
  if constexpr (R == TipoRegistro::punch_list) {
    return dichiara(nome, testa..., descrizione, task,
                    campo("categoria", &A::dati, &DatiVoceRegistro::categoria, tipo::testo_opz),
                    campo("gravita", &A::dati, &DatiVoceRegistro::classe, tipo::testo), owner, scadenza);
  } else {
    return dichiara(nome, testa..., descrizione, task,
                    campo("priorita", &A::dati, &DatiVoceRegistro::classe, tipo::testo), owner, scadenza);
  }
}

template <TipoRegistro R>
struct ArgsVoceCrea {
  std::string percorso;
  std::optional<int64_t> attore_id;
  DatiVoceRegistro dati;
};
template <TipoRegistro R>
auto dichiarazione(std::type_identity<ArgsVoceCrea<R>>) {
  using A = ArgsVoceCrea<R>;
  return dichiara_voce<A, R>(R == TipoRegistro::punch_list ? "ArgsPunchListCrea" : "ArgsOpenPointCrea",
                             campo("percorso", &A::percorso, tipo::testo),
                             campo("attoreId", &A::attore_id, tipo::intero_opz));
}
using ArgsPunchListCrea = ArgsVoceCrea<TipoRegistro::punch_list>;
using ArgsOpenPointCrea = ArgsVoceCrea<TipoRegistro::open_point>;

template <TipoRegistro R>
struct ArgsVoceModifica {
  std::string percorso;
  int64_t id = 0;
  DatiVoceRegistro dati;
};
template <TipoRegistro R>
auto dichiarazione(std::type_identity<ArgsVoceModifica<R>>) {
  using A = ArgsVoceModifica<R>;
  return dichiara_voce<A, R>(R == TipoRegistro::punch_list ? "ArgsPunchListModifica" : "ArgsOpenPointModifica",
                             campo("percorso", &A::percorso, tipo::testo), campo("id", &A::id, tipo::intero));
}
using ArgsPunchListModifica = ArgsVoceModifica<TipoRegistro::punch_list>;
using ArgsOpenPointModifica = ArgsVoceModifica<TipoRegistro::open_point>;

// avvia, chiudi, riapri and elimina of both registers.
struct ArgsVoceRegistro {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsVoceRegistro>) {
  using A = ArgsVoceRegistro;
  return dichiara("ArgsVoceRegistro", campo("percorso", &A::percorso, tipo::testo), campo("id", &A::id, tipo::intero));
}
struct ArgsVerificaVoceRegistro {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsVerificaVoceRegistro>) {
  using A = ArgsVerificaVoceRegistro;
  return dichiara("ArgsVerificaVoceRegistro", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("id", &A::id, tipo::intero));
}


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
