#pragma once
// Taking a command's arguments out of its JSON object, kind by kind.
//
// A handler never touches raw JSON: its argument struct is filled here, in the order the command lists its keys,
// and the first key that fails ends the call with one sentence naming the key, the command and the reason. Nothing
// is opened or written before every argument has been taken.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/comandi/dichiarazione.h"
#include "base/risultato.h"

// One record value: an object, or an array of the record's fields in their declared order. A value of another
// JSON kind answers "trovato <tipo>, atteso struct <Nome>" (or "un oggetto" for a record without a declaration).
template <class T>
[[nodiscard]] Result<T> leggi_valore_record(const Json& v);

// Reads the fields of one JSON object. Used both for the command's own argument object and for the records that
// some arguments carry; only the wording of a failure differs, and the caller adds the context.
class LettoreCampi {
 public:
  // `oggetto` may be any JSON value: anything but an object makes every key absent.
  explicit LettoreCampi(const Json& oggetto) : oggetto_(oggetto) {}
  // The reader keeps a reference: a temporary would dangle, so it is refused at compile time.
  explicit LettoreCampi(const Json&&) = delete;

  // Each reader answers the value, or the reason of the failure (without key or command: the caller adds them).
  [[nodiscard]] Result<std::string> testo(std::string_view chiave) const;
  [[nodiscard]] Result<int64_t> intero(std::string_view chiave) const;
  [[nodiscard]] Result<double> numero(std::string_view chiave) const;
  [[nodiscard]] Result<bool> flag(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<std::string>> testo_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<int64_t>> intero_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<double>> numero_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<uint64_t>> posizione_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::vector<std::string>> lista_testi(std::string_view chiave) const;
  [[nodiscard]] Result<std::vector<int64_t>> lista_interi(std::string_view chiave) const;

  // Fields with a default: absent gives the default; present must be of the kind (null is a wrong type).
  [[nodiscard]] Result<std::string> testo_o(std::string_view chiave, std::string_view predefinito) const;
  [[nodiscard]] Result<bool> flag_o(std::string_view chiave, bool predefinito) const;

  // One of a few fixed words ("mio", "loro"): any other text fails.
  [[nodiscard]] Result<std::string> parola(std::string_view chiave, std::span<const std::string_view> ammesse) const;
  [[nodiscard]] Result<std::string> parola(std::string_view chiave,
                                           std::initializer_list<std::string_view> ammesse) const {
    return parola(chiave, std::span<const std::string_view>(ammesse.begin(), ammesse.size()));
  }

  // Records inside a record: required, or with a default when absent (T{} for one, empty for a list).
  template <class T>
  [[nodiscard]] Result<T> record(std::string_view chiave) const;
  template <class T>
  [[nodiscard]] Result<std::vector<T>> lista_record(std::string_view chiave) const;
  template <class T>
  [[nodiscard]] Result<T> record_o(std::string_view chiave, T predefinito) const;
  template <class T>
  [[nodiscard]] Result<std::vector<T>> lista_record_o(std::string_view chiave) const;

  // The raw value under a key, or nullptr when absent (for records and lists of records).
  [[nodiscard]] const Json* valore(std::string_view chiave) const;

  // The sentences of a field: "manca il campo `k`", "campo `k`: <motivo>".
  [[nodiscard]] static std::string mancante(std::string_view chiave);
  [[nodiscard]] static std::string non_valido(std::string_view chiave, std::string_view motivo);

 private:
  const Json& oggetto_;
};

// The reader of a command's argument object. Each method answers the value, or the full failure sentence that
// names the key and the command.
class LettoreArgomenti {
 public:
  LettoreArgomenti(const Json& argomenti, std::string_view comando) : campi_(argomenti), comando_(comando) {}
  LettoreArgomenti(const Json&&, std::string_view) = delete;
  // Arguments that the reader may let go once they are decoded (`lascia_argomenti`): the caller's own copy.
  LettoreArgomenti(Json& argomenti, std::string_view comando, bool cedibili)
      : campi_(argomenti), comando_(comando), cedibili_(cedibili ? &argomenti : nullptr) {}

  // Frees the arguments given as the caller's own copy, once the handler's struct holds all it reads of them: a
  // large argument is then not held twice while the command runs. Nothing is read through the reader after it.
  void lascia_argomenti() const {
    if (cedibili_) *cedibili_ = Json();
  }

  [[nodiscard]] Result<std::string> testo(std::string_view chiave) const;
  [[nodiscard]] Result<int64_t> intero(std::string_view chiave) const;
  [[nodiscard]] Result<double> numero(std::string_view chiave) const;
  [[nodiscard]] Result<bool> flag(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<std::string>> testo_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<int64_t>> intero_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<double>> numero_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::optional<uint64_t>> posizione_opz(std::string_view chiave) const;
  [[nodiscard]] Result<std::vector<std::string>> lista_testi(std::string_view chiave) const;
  [[nodiscard]] Result<std::vector<int64_t>> lista_interi(std::string_view chiave) const;

  [[nodiscard]] Result<std::string> testo_o(std::string_view chiave, std::string_view predefinito) const;
  [[nodiscard]] Result<bool> flag_o(std::string_view chiave, bool predefinito) const;
  [[nodiscard]] Result<std::string> parola(std::string_view chiave, std::span<const std::string_view> ammesse) const;

  // A record of a named type: a declared one (see dichiarazione.h) or one with a hand-written
  // `decodifica_record(const LettoreCampi&, std::type_identity<T>)` answering the reason of its first failure (a
  // missing field, a wrong type inside a field, a word outside its set).
  template <class T>
  [[nodiscard]] Result<T> record(std::string_view chiave) const;
  // A list of records of a named type: one bad element fails the whole argument.
  template <class T>
  [[nodiscard]] Result<std::vector<T>> lista_record(std::string_view chiave) const;
  template <class T>
  [[nodiscard]] Result<T> record_o(std::string_view chiave, T predefinito) const;
  template <class T>
  [[nodiscard]] Result<std::vector<T>> lista_record_o(std::string_view chiave) const;

  [[nodiscard]] std::string_view comando() const { return comando_; }

  // The sentences, public so record decoders and tests share one wording.
  [[nodiscard]] std::string mancante(std::string_view chiave) const;
  [[nodiscard]] std::string non_valido(std::string_view chiave, std::string_view motivo) const;
  // "trovato <tipo>, atteso <atteso>"
  [[nodiscard]] static std::string tipo_errato(const Json& trovato, std::string_view atteso);

  // The raw value under a key, or nullptr when absent.
  [[nodiscard]] const Json* valore(std::string_view chiave) const { return campi_.valore(chiave); }

 private:
  LettoreCampi campi_;
  std::string comando_;
  Json* cedibili_ = nullptr;
};

// ---- records and the generic decoders ------------------------------------------------------------------------------

namespace dettaglio_argomenti {

// Shared by both readers: `l` gives the wording (a command's argument or a record's field).
template <class T, class L>
Result<T> record(const L& l, std::string_view chiave) {
  const Json* v = l.valore(chiave);
  if (!v) return errore(l.mancante(chiave));
  auto r = leggi_valore_record<T>(*v);
  if (!r) return errore(l.non_valido(chiave, r.error()));
  return std::move(*r);
}

template <class T, class L>
Result<std::vector<T>> lista_record(const L& l, std::string_view chiave) {
  const Json* v = l.valore(chiave);
  if (!v) return errore(l.mancante(chiave));
  if (!v->is_array()) return errore(l.non_valido(chiave, LettoreArgomenti::tipo_errato(*v, "una lista")));
  std::vector<T> out;
  out.reserve(v->size());
  for (std::size_t i = 0; i < v->size(); ++i) {
    auto r = leggi_valore_record<T>((*v)[i]);
    if (!r) return errore(l.non_valido(chiave, "elemento " + std::to_string(i) + ": " + r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// Fills `s` field by field in the declared order; the first failure stops it, its sentence in `motivo`.
template <class S, class L>
Result<S> decodifica_dichiarata(const L& lettore) {
  S s{};
  std::string motivo;
  const auto d = dichiarazione(std::type_identity<S>{});
  const bool ok = std::apply(
      [&](const auto&... c) { return (c.leggi(lettore, s, motivo) && ...); }, d.campi);
  if (!ok) return errore(motivo);
  return s;
}

}  // namespace dettaglio_argomenti

// The one decoder of every declared command: the arguments in their declared order, the first bad one reported.
template <Dichiarato S>
[[nodiscard]] Result<S> decodifica(const LettoreArgomenti& l, std::type_identity<S>) {
  return dettaglio_argomenti::decodifica_dichiarata<S>(l);
}

// The one decoder of every declared record, from its object form.
template <Dichiarato S>
[[nodiscard]] Result<S> decodifica_record(const LettoreCampi& c, std::type_identity<S>) {
  return dettaglio_argomenti::decodifica_dichiarata<S>(c);
}

template <class T>
Result<T> leggi_valore_record(const Json& v) {
  if constexpr (Dichiarato<T>) {
    const auto d = dichiarazione(std::type_identity<T>{});
    if (v.is_object()) return decodifica_record(LettoreCampi(v), std::type_identity<T>{});
    if (v.is_array()) {
      // The array form: the i-th element is the i-th declared field; elements past the last field are ignored,
      // as undeclared keys are, and missing ones count as absent fields.
      Json oggetto = Json::object();
      std::size_t i = 0;
      auto metti = [&](std::string_view chiave) {
        if (i < v.size()) oggetto[std::string(chiave)] = v[i];
        ++i;
      };
      std::apply([&](const auto&... c) { (metti(c.chiave), ...); }, d.campi);
      return decodifica_record(LettoreCampi(oggetto), std::type_identity<T>{});
    }
    return errore(LettoreArgomenti::tipo_errato(v, "struct " + std::string(d.nome)));
  } else {
    if (!v.is_object()) return errore(LettoreArgomenti::tipo_errato(v, "un oggetto"));
    return decodifica_record(LettoreCampi(v), std::type_identity<T>{});
  }
}

template <class T>
Result<T> LettoreCampi::record(std::string_view chiave) const {
  return dettaglio_argomenti::record<T>(*this, chiave);
}
template <class T>
Result<std::vector<T>> LettoreCampi::lista_record(std::string_view chiave) const {
  return dettaglio_argomenti::lista_record<T>(*this, chiave);
}
template <class T>
Result<T> LettoreCampi::record_o(std::string_view chiave, T predefinito) const {
  if (!valore(chiave)) return predefinito;
  return record<T>(chiave);
}
template <class T>
Result<std::vector<T>> LettoreCampi::lista_record_o(std::string_view chiave) const {
  if (!valore(chiave)) return std::vector<T>{};
  return lista_record<T>(chiave);
}

template <class T>
Result<T> LettoreArgomenti::record(std::string_view chiave) const {
  return dettaglio_argomenti::record<T>(*this, chiave);
}
template <class T>
Result<std::vector<T>> LettoreArgomenti::lista_record(std::string_view chiave) const {
  return dettaglio_argomenti::lista_record<T>(*this, chiave);
}
template <class T>
Result<T> LettoreArgomenti::record_o(std::string_view chiave, T predefinito) const {
  if (!valore(chiave)) return predefinito;
  return record<T>(chiave);
}
template <class T>
Result<std::vector<T>> LettoreArgomenti::lista_record_o(std::string_view chiave) const {
  if (!valore(chiave)) return std::vector<T>{};
  return lista_record<T>(chiave);
}
