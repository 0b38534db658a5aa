#pragma once
// One declaration per argument struct: which key fills which member, of which kind, in which order.
//
// A command (or a record that arguments carry) declares its fields once, beside its struct:
//
//   struct ArgsTaskImpostaNome {
//     std::string percorso;
//     int64_t id = 0;
//     std::string nome;
//   };
//   inline auto dichiarazione(std::type_identity<ArgsTaskImpostaNome>) {
//     using A = ArgsTaskImpostaNome;
//     return dichiara("ArgsTaskImpostaNome", campo("percorso", &A::percorso, tipo::testo),
//                     campo("id", &A::id, tipo::intero), campo("nome", &A::nome, tipo::testo));
//   }
//
// and nothing else: the generic `decodifica` (for commands) and `decodifica_record` (for records) read the fields
// in the declared order, the first failure ending the call with the reader's sentence. The order is the order in
// which the command table lists the keys; a record's order is also the order of its array form. A struct without
// a declaration keeps working with a hand-written `decodifica` / `decodifica_record` overload.
//
// Kinds: `tipo::testo`, `intero`, `numero`, `flag`, `testo_opz`, `intero_opz`, `numero_opz`, `posizione_opz`,
// `lista_testi`, `lista_interi`, `record<T>`, `lista_record<T>`; with a default: `testo_o("…")`, `flag_o(b)`,
// `record_o<T>()` (T{} when absent), `lista_record_o<T>()` (empty when absent); one of a few words:
// `parola({"mio", "loro"})`. A kind is any callable (reader, key) -> Result<member type>.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Moves a decoded argument into its field, or keeps the failure sentence; decoders chain these with || so they
// read as the list of keys in the command's order, the first failure winning.
template <class T, class R>
[[nodiscard]] bool prendi(T& destinazione, R&& risultato, std::string& motivo) {
  if (!risultato) {
    motivo = std::move(risultato.error());
    return false;
  }
  destinazione = std::move(*risultato);
  return true;
}

// One field: its key, the member it fills and the kind that reads it.
template <class S, class M, class K>
struct Campo {
  std::string_view chiave;
  M S::*membro;
  K tipo;

  template <class L>
  bool leggi(const L& lettore, S& s, std::string& motivo) const {
    return prendi(s.*membro, tipo(lettore, chiave), motivo);
  }
};

// A field kept in a record inside the struct (a command whose handler takes its input as one record).
template <class S, class I, class M, class K>
struct CampoInterno {
  std::string_view chiave;
  I S::*interno;
  M I::*membro;
  K tipo;

  template <class L>
  bool leggi(const L& lettore, S& s, std::string& motivo) const {
    return prendi((s.*interno).*membro, tipo(lettore, chiave), motivo);
  }
};

template <class S, class M, class K>
constexpr Campo<S, M, K> campo(std::string_view chiave, M S::*membro, K tipo) {
  return {chiave, membro, tipo};
}

template <class S, class I, class M, class K>
constexpr CampoInterno<S, I, M, K> campo(std::string_view chiave, I S::*interno, M I::*membro, K tipo) {
  return {chiave, interno, membro, tipo};
}

// The declaration of a struct: its name (for the "struct <Name>" of a record of the wrong JSON kind) and its
// fields in order.
template <class... C>
struct Dichiarazione {
  std::string_view nome;
  std::tuple<C...> campi;
};

template <class... C>
constexpr Dichiarazione<C...> dichiara(std::string_view nome, C... campi) {
  return {nome, std::tuple<C...>{campi...}};
}

// True for a struct that declares its fields (found beside the struct by argument-dependent lookup).
template <class S>
concept Dichiarato = requires {
  dichiarazione(std::type_identity<S>{});
};

namespace tipo {

inline constexpr auto testo = [](const auto& l, std::string_view k) { return l.testo(k); };
inline constexpr auto intero = [](const auto& l, std::string_view k) { return l.intero(k); };
inline constexpr auto numero = [](const auto& l, std::string_view k) { return l.numero(k); };
inline constexpr auto flag = [](const auto& l, std::string_view k) { return l.flag(k); };
inline constexpr auto testo_opz = [](const auto& l, std::string_view k) { return l.testo_opz(k); };
inline constexpr auto intero_opz = [](const auto& l, std::string_view k) { return l.intero_opz(k); };
inline constexpr auto numero_opz = [](const auto& l, std::string_view k) { return l.numero_opz(k); };
inline constexpr auto posizione_opz = [](const auto& l, std::string_view k) { return l.posizione_opz(k); };
inline constexpr auto lista_testi = [](const auto& l, std::string_view k) { return l.lista_testi(k); };
inline constexpr auto lista_interi = [](const auto& l, std::string_view k) { return l.lista_interi(k); };

constexpr auto testo_o(std::string_view predefinito) {
  return [predefinito](const auto& l, std::string_view k) { return l.testo_o(k, predefinito); };
}
constexpr auto flag_o(bool predefinito) {
  return [predefinito](const auto& l, std::string_view k) { return l.flag_o(k, predefinito); };
}

template <class T>
inline constexpr auto record = [](const auto& l, std::string_view k) { return l.template record<T>(k); };
template <class T>
inline constexpr auto lista_record = [](const auto& l, std::string_view k) { return l.template lista_record<T>(k); };
template <class T>
constexpr auto record_o() {
  return [](const auto& l, std::string_view k) { return l.template record_o<T>(k, T{}); };
}
template <class T>
constexpr auto lista_record_o() {
  return [](const auto& l, std::string_view k) { return l.template lista_record_o<T>(k); };
}

// The words are kept by the kind, so the list given at the declaration needs no storage of its own.
inline auto parola(std::initializer_list<std::string_view> ammesse) {
  return [parole = std::vector<std::string_view>(ammesse)](const auto& l, std::string_view k) {
    return l.parola(k, parole);
  };
}

}  // namespace tipo
