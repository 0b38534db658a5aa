/*
 * Climbs from a row to the rows it names through cascading references: madri_in_cascata lists the
 * candidates found in the row's JSON, and sali_in_cascata moves to one the caller accepts, then
 * repeats from there.
 */
#include "evm-sync/cascata.h"

#include <string>

namespace sincro {

namespace {
constexpr int kProfonditaMassima = 8;
}

std::vector<Chiave> madri_in_cascata(const SchemaSync& schema, const Chiave& k, const Json& riga) {
  std::vector<Chiave> out;
  for (const auto& rif : schema.riferimenti_di(k.first)) {
    if (rif.azione != AllaCancellazione::cascata) continue;
    auto v = riga.find(std::string(rif.colonna));
    // A null or missing reference names no row.
    if (v == riga.end() || !v->is_string()) continue;
    Chiave su{std::string(rif.riferita), v->get<std::string>()};
    if (su != k) out.push_back(std::move(su));
  }
  return out;
}

Result<Chiave> sali_in_cascata(const SchemaSync& schema, Chiave k, const RigaPerSalire& riga_di, const SaleA& sale) {
  for (int i = 0; i < kProfonditaMassima; ++i) {
    auto riga = riga_di(k);
    if (!riga) return errore(riga.error());
    if (!*riga) return k;
    std::optional<Chiave> su;
    // The first candidate accepted, in schema order, is taken for good: the others are not tried
    // later.
    for (auto& p : madri_in_cascata(schema, k, **riga)) {
      auto si = sale(p);
      if (!si) return errore(si.error());
      if (*si) {
        su = std::move(p);
        break;
      }
    }
    if (!su) return k;
    k = std::move(*su);
  }
  // After eight steps the row reached so far is returned as a normal result, not an error.
  return k;
}

}  // namespace sincro
