/*
 * Decodes the number tables of the export cache. Both public readers look the key up, pass objects
 * to `come_tabella` and wrap its error with the key, so the first bad entry refuses the whole
 * field.
 */
#include "app/comandi/record.h"

namespace {

// A JSON object whose values are all numbers.
Result<TabellaNumeri> come_tabella(const Json& v) {
  if (!v.is_object()) return errore(LettoreArgomenti::tipo_errato(v, "una tabella di numeri"));
  TabellaNumeri t;
  t.reserve(v.size());
  for (auto it = v.begin(); it != v.end(); ++it) {
    // The entry's name goes into the message, since the caller adds only the field's key.
    if (!it->is_number()) return errore("voce `" + it.key() + "`: " + LettoreArgomenti::tipo_errato(*it, "un numero"));
    // Integers are accepted too and become doubles, so whole numbers beyond 2^53 may be rounded.
    t.emplace_back(it.key(), it->get<double>());
  }
  return t;
}

}  // namespace

Result<TabellaNumeri> tabella_o_vuota(const LettoreCampi& c, std::string_view chiave) {
  const Json* v = c.valore(chiave);
  if (!v) return TabellaNumeri{};
  auto t = come_tabella(*v);
  if (!t) return errore(LettoreCampi::non_valido(chiave, t.error()));
  return t;
}

Result<std::vector<TabellaNumeri>> tabelle_o_vuote(const LettoreCampi& c, std::string_view chiave) {
  const Json* v = c.valore(chiave);
  if (!v) return std::vector<TabellaNumeri>{};
  if (!v->is_array()) return errore(LettoreCampi::non_valido(chiave, LettoreArgomenti::tipo_errato(*v, "una lista di tabelle")));
  std::vector<TabellaNumeri> out;
  for (std::size_t i = 0; i < v->size(); ++i) {
    auto t = come_tabella((*v)[i]);
    // The index counts from 0, so a bad second table is reported as "elemento 1".
    if (!t) return errore(LettoreCampi::non_valido(chiave, "elemento " + std::to_string(i) + ": " + t.error()));
    out.push_back(std::move(*t));
  }
  return out;
}
