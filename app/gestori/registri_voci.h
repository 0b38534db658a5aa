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


// The commands of one register, written once for both; the command table names each register's instances below.
template <TipoRegistro R>
struct ComandiRegistro {
  [[nodiscard]] static Result<Json> elenco(const SoloPercorso&);
  [[nodiscard]] static Result<Json> crea(const ArgsVoceCrea<R>&);
  [[nodiscard]] static Result<Json> modifica(const ArgsVoceModifica<R>&);
  [[nodiscard]] static Result<Json> avvia(const ArgsVoceRegistro&);
  [[nodiscard]] static Result<Json> chiudi(const ArgsVoceRegistro&);
  [[nodiscard]] static Result<Json> verifica(const ArgsVerificaVoceRegistro&);
  [[nodiscard]] static Result<Json> riapri(const ArgsVoceRegistro&);
  [[nodiscard]] static Result<Json> elimina(const ArgsVoceRegistro&);
};
extern template struct ComandiRegistro<TipoRegistro::punch_list>;
extern template struct ComandiRegistro<TipoRegistro::open_point>;

using ComandiPunchList = ComandiRegistro<TipoRegistro::punch_list>;
inline constexpr auto punch_list_elenco = &ComandiPunchList::elenco;
inline constexpr auto punch_list_crea = &ComandiPunchList::crea;
inline constexpr auto punch_list_modifica = &ComandiPunchList::modifica;
inline constexpr auto punch_list_avvia = &ComandiPunchList::avvia;
inline constexpr auto punch_list_chiudi = &ComandiPunchList::chiudi;
inline constexpr auto punch_list_verifica = &ComandiPunchList::verifica;
inline constexpr auto punch_list_riapri = &ComandiPunchList::riapri;
inline constexpr auto punch_list_elimina = &ComandiPunchList::elimina;

using ComandiOpenPoint = ComandiRegistro<TipoRegistro::open_point>;
inline constexpr auto open_point_elenco = &ComandiOpenPoint::elenco;
inline constexpr auto open_point_crea = &ComandiOpenPoint::crea;
inline constexpr auto open_point_modifica = &ComandiOpenPoint::modifica;
inline constexpr auto open_point_avvia = &ComandiOpenPoint::avvia;
inline constexpr auto open_point_chiudi = &ComandiOpenPoint::chiudi;
inline constexpr auto open_point_verifica = &ComandiOpenPoint::verifica;
inline constexpr auto open_point_riapri = &ComandiOpenPoint::riapri;
inline constexpr auto open_point_elimina = &ComandiOpenPoint::elimina;

// The list records: RigaPunchItem and RigaOpenPoint.
[[nodiscard]] Json riga_punch_item_json(const RigaVoceRegistro& v);
[[nodiscard]] Json riga_open_point_json(const RigaVoceRegistro& v);
