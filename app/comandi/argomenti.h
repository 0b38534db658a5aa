#pragma once
// Taking a command's arguments out of its JSON object, kind by kind.
//
// A handler never touches raw JSON: its argument struct is filled here, in the order the command lists its keys,
// and the first key that fails ends the call with one sentence naming the key, the command and the reason. Nothing
// is opened or written before every argument has been taken.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "evm-db/risultato.h"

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
  [[nodiscard]] Result<std::string> parola(std::string_view chiave, std::initializer_list<std::string_view> ammesse) const;

  // The raw value under a key, or nullptr when absent (for records and lists of records).
  [[nodiscard]] const Json* valore(std::string_view chiave) const;

 private:
  const Json& oggetto_;
};

// The reader of a command's argument object. Each method answers the value, or the full failure sentence that
// names the key and the command.
class LettoreArgomenti {
 public:
  LettoreArgomenti(const Json& argomenti, std::string_view comando) : campi_(argomenti), comando_(comando) {}
  LettoreArgomenti(const Json&&, std::string_view) = delete;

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

  // A record of a named type: `decodifica_record(const LettoreCampi&, std::type_identity<T>)` must exist for T and
  // answer the reason of its first failure (a missing field, a wrong type inside a field, a word outside its set).
  template <class T>
  [[nodiscard]] Result<T> record(std::string_view chiave) const {
    const Json* v = campi_.valore(chiave);
    if (!v) return errore(mancante(chiave));
    if (!v->is_object()) return errore(non_valido(chiave, tipo_errato(*v, "un oggetto")));
    auto r = decodifica_record(LettoreCampi(*v), std::type_identity<T>{});
    if (!r) return errore(non_valido(chiave, r.error()));
    return std::move(*r);
  }

  // A list of records of a named type: one bad element fails the whole argument.
  template <class T>
  [[nodiscard]] Result<std::vector<T>> lista_record(std::string_view chiave) const {
    const Json* v = campi_.valore(chiave);
    if (!v) return errore(mancante(chiave));
    if (!v->is_array()) return errore(non_valido(chiave, tipo_errato(*v, "una lista")));
    std::vector<T> out;
    out.reserve(v->size());
    for (std::size_t i = 0; i < v->size(); ++i) {
      const Json& e = (*v)[i];
      if (!e.is_object()) {
        return errore(non_valido(chiave, "elemento " + std::to_string(i) + ": " + tipo_errato(e, "un oggetto")));
      }
      auto r = decodifica_record(LettoreCampi(e), std::type_identity<T>{});
      if (!r) return errore(non_valido(chiave, "elemento " + std::to_string(i) + ": " + r.error()));
      out.push_back(std::move(*r));
    }
    return out;
  }

  [[nodiscard]] std::string_view comando() const { return comando_; }

  // The sentences, public so record decoders and tests share one wording.
  [[nodiscard]] std::string mancante(std::string_view chiave) const;
  [[nodiscard]] std::string non_valido(std::string_view chiave, std::string_view motivo) const;
  // "trovato <tipo>, atteso <atteso>"
  [[nodiscard]] static std::string tipo_errato(const Json& trovato, std::string_view atteso);

 private:
  LettoreCampi campi_;
  std::string comando_;
};
