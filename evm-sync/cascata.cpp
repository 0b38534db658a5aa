#include "evm-sync/cascata.h"

#include <string>

namespace sincro {

namespace {
constexpr int kProfonditaMassima = 8;
}

Result<Chiave> sali_in_cascata(const SchemaSync& schema, Chiave k, const RigaPerSalire& riga_di, const SaleA& sale) {
  for (int i = 0; i < kProfonditaMassima; ++i) {
    auto riga = riga_di(k);
    if (!riga) return errore(riga.error());
    if (!*riga) return k;
    std::optional<Chiave> su;
    for (const auto& rif : schema.riferimenti_di(k.first)) {
      if (rif.azione != AllaCancellazione::cascata) continue;
      auto v = (*riga)->find(std::string(rif.colonna));
      if (v == (*riga)->end() || !v->is_string()) continue;
      Chiave p{std::string(rif.riferita), v->get<std::string>()};
      if (p == k) continue;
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
  return k;
}

}  // namespace sincro
