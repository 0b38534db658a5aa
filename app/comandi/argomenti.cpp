/*
 * Turns JSON values into typed C++ values and words the failures in Italian. A public reader such
 * as LettoreCampi::testo or LettoreArgomenti::testo hands a kind decoder (come_testo and its
 * siblings) to a template that looks the key up through LettoreCampi::valore, judges absence and
 * wraps the decoder's reason. Both classes share the lookup and the decoders and differ in
 * wording: a field's sentence names the key, an argument's names the key and the command. The code
 * here only reads the JSON, so keys may be taken in any order.
 */
#include "app/comandi/argomenti.h"

#include <limits>

namespace {

// Every reader below decodes one present, non-absent value; absence is judged by the caller, since a missing
// required key and a missing optional key answer differently.

Result<std::string> come_testo(const Json& v) {
  if (!v.is_string()) return errore(LettoreArgomenti::tipo_errato(v, "un testo"));
  return v.get_ref<const std::string&>();
}

// An integer is a number written without fraction or exponent that fits a signed 64-bit value. The parser keeps
// such numbers as integers and everything else (2.5, 1e3) as floating point, which is what separates them here.
Result<int64_t> come_intero(const Json& v) {
  // Unsigned storage is asked first because is_number_integer is true for it as well. In the other
  // order 9223372036854775808 would be converted to a negative value instead of being refused.
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return errore("il numero " + v.dump() + " è fuori dall'intervallo di un intero a 64 bit");
    }
    return static_cast<int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  return errore(LettoreArgomenti::tipo_errato(v, "un numero intero"));
}

// Integers are accepted too, so 3 reads as 3.0; one beyond 2^53 may be rounded to the nearest
// double.
Result<double> come_numero(const Json& v) {
  if (!v.is_number()) return errore(LettoreArgomenti::tipo_errato(v, "un numero"));
  return v.get<double>();
}

// No conversion from other kinds: 0, 1 and the text "true" are refused.
Result<bool> come_flag(const Json& v) {
  if (!v.is_boolean()) return errore(LettoreArgomenti::tipo_errato(v, "true o false"));
  return v.get<bool>();
}

// A position is a non-negative integer. The parser keeps a non-negative literal as unsigned, but a value built in
// code (Json(2)) is signed whatever its sign, so the sign is read from the value, not from its storage.
Result<uint64_t> come_posizione(const Json& v) {
  // The whole unsigned 64-bit range passes, unlike in come_intero, which stops at the signed
  // maximum.
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  if (v.is_number_integer()) {
    const auto i = v.get<int64_t>();
    // The sign is checked before the cast, since -1 would otherwise wrap to 18446744073709551615.
    if (i >= 0) return static_cast<uint64_t>(i);
    return errore("il numero " + v.dump() + " è negativo, atteso un numero intero non negativo");
  }
  return errore(LettoreArgomenti::tipo_errato(v, "un numero intero non negativo"));
}

// Applies `elemento` to each entry and gives up at the first failure, so a list is never returned
// in part. Indexes count from 0: [1, "x"] read as integers fails with "elemento 1: trovato un
// testo, atteso un numero intero". `atteso` describes the list as a whole and is used when `v` is
// no array; an empty array gives an empty vector.
template <class T, class F>
Result<std::vector<T>> come_lista(const Json& v, F elemento, std::string_view atteso) {
  if (!v.is_array()) return errore(LettoreArgomenti::tipo_errato(v, atteso));
  std::vector<T> out;
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto e = elemento(v[i]);
    if (!e) return errore("elemento " + std::to_string(i) + ": " + e.error());
    out.push_back(std::move(*e));
  }
  return out;
}

Result<std::vector<std::string>> come_lista_testi(const Json& v) {
  return come_lista<std::string>(v, come_testo, "una lista di testi");
}

Result<std::vector<int64_t>> come_lista_interi(const Json& v) {
  return come_lista<int64_t>(v, come_intero, "una lista di numeri interi");
}

std::string campo_mancante(std::string_view chiave) { return "manca il campo `" + std::string(chiave) + "`"; }

std::string nel_campo(std::string_view chiave, std::string_view motivo) {
  return "campo `" + std::string(chiave) + "`: " + std::string(motivo);
}

// Field readers of records: required kinds fail on absence, optional ones give none for absent or null.
template <class T, class F>
Result<T> campo_richiesto(const LettoreCampi& c, std::string_view chiave, F decodifica) {
  const Json* v = c.valore(chiave);
  if (!v) return errore(campo_mancante(chiave));
  // A null that is present reaches the decoder and is refused there as a wrong type, so it is not
  // reported as a missing field.
  auto r = decodifica(*v);
  if (!r) return errore(nel_campo(chiave, r.error()));
  return std::move(*r);
}

// The two layers answer different questions: a failed Result means a value of the wrong kind, a
// successful one holding an empty optional means nothing was given. A bad value is therefore never
// turned silently into none.
template <class T, class F>
Result<std::optional<T>> campo_opzionale(const LettoreCampi& c, std::string_view chiave, F decodifica) {
  const Json* v = c.valore(chiave);
  if (!v || v->is_null()) return std::optional<T>{};
  auto r = decodifica(*v);
  if (!r) return errore(nel_campo(chiave, r.error()));
  return std::optional<T>(std::move(*r));
}

// The same for the command's own arguments, whose failures name the key and the command.
template <class T, class F>
Result<T> argomento_richiesto(const LettoreArgomenti& l, const LettoreCampi& c, std::string_view chiave, F decodifica) {
  // The value comes from `c` and the sentences from `l`, because only LettoreArgomenti knows the
  // command's name.
  const Json* v = c.valore(chiave);
  if (!v) return errore(l.mancante(chiave));
  auto r = decodifica(*v);
  if (!r) return errore(l.non_valido(chiave, r.error()));
  return std::move(*r);
}

template <class T, class F>
Result<std::optional<T>> argomento_opzionale(const LettoreArgomenti& l, const LettoreCampi& c, std::string_view chiave,
                                             F decodifica) {
  const Json* v = c.valore(chiave);
  // An explicit null equals absence here, whereas the readers with a default, testo_o and flag_o,
  // refuse it.
  if (!v || v->is_null()) return std::optional<T>{};
  auto r = decodifica(*v);
  if (!r) return errore(l.non_valido(chiave, r.error()));
  return std::optional<T>(std::move(*r));
}

}  // namespace

// A key holding null gives a pointer to that null, not nullptr, which lets callers tell the two
// cases apart. The pointer refers into the object being read, so it must not be used after that
// object is changed or destroyed.
const Json* LettoreCampi::valore(std::string_view chiave) const {
  if (!oggetto_.is_object()) return nullptr;
  auto it = oggetto_.find(chiave);
  return it == oggetto_.end() ? nullptr : &*it;
}

// T is spelled out in these calls because it appears only in the template's return type and cannot
// be deduced from the decoder.
Result<std::string> LettoreCampi::testo(std::string_view k) const { return campo_richiesto<std::string>(*this, k, come_testo); }
Result<int64_t> LettoreCampi::intero(std::string_view k) const { return campo_richiesto<int64_t>(*this, k, come_intero); }
Result<double> LettoreCampi::numero(std::string_view k) const { return campo_richiesto<double>(*this, k, come_numero); }
Result<bool> LettoreCampi::flag(std::string_view k) const { return campo_richiesto<bool>(*this, k, come_flag); }
Result<std::optional<std::string>> LettoreCampi::testo_opz(std::string_view k) const {
  return campo_opzionale<std::string>(*this, k, come_testo);
}
Result<std::optional<int64_t>> LettoreCampi::intero_opz(std::string_view k) const {
  return campo_opzionale<int64_t>(*this, k, come_intero);
}
Result<std::optional<double>> LettoreCampi::numero_opz(std::string_view k) const {
  return campo_opzionale<double>(*this, k, come_numero);
}
Result<std::optional<uint64_t>> LettoreCampi::posizione_opz(std::string_view k) const {
  return campo_opzionale<uint64_t>(*this, k, come_posizione);
}
Result<std::vector<std::string>> LettoreCampi::lista_testi(std::string_view k) const {
  return campo_richiesto<std::vector<std::string>>(*this, k, come_lista_testi);
}
Result<std::vector<int64_t>> LettoreCampi::lista_interi(std::string_view k) const {
  return campo_richiesto<std::vector<int64_t>>(*this, k, come_lista_interi);
}

Result<std::string> LettoreCampi::testo_o(std::string_view k, std::string_view predefinito) const {
  // Presence is tested first because testo would answer an absent key with a failure.
  if (!valore(k)) return std::string(predefinito);
  return testo(k);
}

Result<bool> LettoreCampi::flag_o(std::string_view k, bool predefinito) const {
  if (!valore(k)) return predefinito;
  return flag(k);
}

// These two give the header's record templates access to the sentences local to this source.
// LettoreArgomenti has members of the same names, so one template serves both readers and takes
// its wording from whichever it is given.
std::string LettoreCampi::mancante(std::string_view chiave) { return campo_mancante(chiave); }
std::string LettoreCampi::non_valido(std::string_view chiave, std::string_view motivo) { return nel_campo(chiave, motivo); }

// The match is exact, including case. With `mio` and `loro` allowed, "tuo" under `lato` fails with
// "campo `lato`: valore sconosciuto `tuo`, atteso uno tra `mio`, `loro`".
Result<std::string> LettoreCampi::parola(std::string_view k, std::span<const std::string_view> ammesse) const {
  auto t = testo(k);
  // This failure already names the key, so it is passed on without another wrapping.
  if (!t) return t;
  for (auto a : ammesse) {
    if (*t == a) return t;
  }
  std::string elenco;
  for (auto a : ammesse) {
    if (!elenco.empty()) elenco += ", ";
    elenco += "`" + std::string(a) + "`";
  }
  return errore(nel_campo(k, "valore sconosciuto `" + *t + "`, atteso uno tra " + elenco));
}

std::string LettoreArgomenti::mancante(std::string_view chiave) const {
  return "manca l'argomento obbligatorio `" + std::string(chiave) + "` del comando `" + comando_ + "`";
}

// `motivo` must be the bare reason, since key and command are added here. The text "7" given for
// an integer `id` of a command `apri` yields "argomento `id` non valido per il comando `apri`:
// trovato un testo, atteso un numero intero".
std::string LettoreArgomenti::non_valido(std::string_view chiave, std::string_view motivo) const {
  return "argomento `" + std::string(chiave) + "` non valido per il comando `" + comando_ + "`: " + std::string(motivo);
}

// Names the kind found, not the value, so a long text or a large object is not echoed into the
// message.
std::string LettoreArgomenti::tipo_errato(const Json& v, std::string_view atteso) {
  std::string_view trovato;
  switch (v.type()) {
    case Json::value_t::null: trovato = "null"; break;
    case Json::value_t::boolean: trovato = "un valore logico"; break;
    case Json::value_t::number_integer:
    // Signed and unsigned storage share one wording, as the difference says nothing to whoever
    // wrote the number.
    case Json::value_t::number_unsigned: trovato = "un numero intero"; break;
    // 1e3 lands here too: asked for as an integer, it is answered with "trovato un numero
    // decimale, atteso un numero intero".
    case Json::value_t::number_float: trovato = "un numero decimale"; break;
    case Json::value_t::string: trovato = "un testo"; break;
    case Json::value_t::array: trovato = "una lista"; break;
    case Json::value_t::object: trovato = "un oggetto"; break;
    default: trovato = "un valore sconosciuto"; break;
  }
  return "trovato " + std::string(trovato) + ", atteso " + std::string(atteso);
}

// From here on each reader mirrors the LettoreCampi one of the same name, with `*this` supplying
// the wording and `campi_` the lookup. The shared names let the kinds in `tipo` call either class.
Result<std::string> LettoreArgomenti::testo(std::string_view k) const {
  return argomento_richiesto<std::string>(*this, campi_, k, come_testo);
}
Result<int64_t> LettoreArgomenti::intero(std::string_view k) const {
  return argomento_richiesto<int64_t>(*this, campi_, k, come_intero);
}
Result<double> LettoreArgomenti::numero(std::string_view k) const {
  return argomento_richiesto<double>(*this, campi_, k, come_numero);
}
Result<bool> LettoreArgomenti::flag(std::string_view k) const {
  return argomento_richiesto<bool>(*this, campi_, k, come_flag);
}
Result<std::optional<std::string>> LettoreArgomenti::testo_opz(std::string_view k) const {
  return argomento_opzionale<std::string>(*this, campi_, k, come_testo);
}
Result<std::optional<int64_t>> LettoreArgomenti::intero_opz(std::string_view k) const {
  return argomento_opzionale<int64_t>(*this, campi_, k, come_intero);
}
Result<std::optional<double>> LettoreArgomenti::numero_opz(std::string_view k) const {
  return argomento_opzionale<double>(*this, campi_, k, come_numero);
}
Result<std::optional<uint64_t>> LettoreArgomenti::posizione_opz(std::string_view k) const {
  return argomento_opzionale<uint64_t>(*this, campi_, k, come_posizione);
}
Result<std::vector<std::string>> LettoreArgomenti::lista_testi(std::string_view k) const {
  return argomento_richiesto<std::vector<std::string>>(*this, campi_, k, come_lista_testi);
}
Result<std::vector<int64_t>> LettoreArgomenti::lista_interi(std::string_view k) const {
  return argomento_richiesto<std::vector<int64_t>>(*this, campi_, k, come_lista_interi);
}

Result<std::string> LettoreArgomenti::testo_o(std::string_view k, std::string_view predefinito) const {
  if (!campi_.valore(k)) return std::string(predefinito);
  return testo(k);
}

Result<bool> LettoreArgomenti::flag_o(std::string_view k, bool predefinito) const {
  // Only absence selects the default: a present false wins over a default of true.
  if (!campi_.valore(k)) return predefinito;
  return flag(k);
}

Result<std::string> LettoreArgomenti::parola(std::string_view k, std::span<const std::string_view> ammesse) const {
  auto t = testo(k);
  // testo has already built the full sentence with key and command, so wrapping it again would
  // name them twice.
  if (!t) return t;
  for (auto a : ammesse) {
    if (*t == a) return t;
  }
  std::string elenco;
  for (auto a : ammesse) {
    if (!elenco.empty()) elenco += ", ";
    elenco += "`" + std::string(a) + "`";
  }
  // Only the bare reason is built here; non_valido puts the key and the command in front. An empty
  // `ammesse` refuses every text and leaves the list of words blank.
  return errore(non_valido(k, "valore sconosciuto `" + *t + "`, atteso uno tra " + elenco));
}
