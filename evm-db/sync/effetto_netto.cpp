#include "evm-db/sync/effetto_netto.h"

#include <functional>
#include <queue>
#include <unordered_map>

namespace {

bool intero(const Json& v) { return v.is_number_integer(); }  // signed and unsigned alike

bool interi_uguali(const Json& a, const Json& b) {
  const bool sa = a.is_number_unsigned(), sb = b.is_number_unsigned();
  if (sa && sb) return a.get<uint64_t>() == b.get<uint64_t>();
  if (!sa && !sb) return a.get<int64_t>() == b.get<int64_t>();
  // One unsigned, one signed: equal only when the signed one is not negative and the values match.
  const Json& u = sa ? a : b;
  const Json& s = sa ? b : a;
  const int64_t vs = s.get<int64_t>();
  return vs >= 0 && static_cast<uint64_t>(vs) == u.get<uint64_t>();
}

// The referenced row of one foreign-key member, when the member holds a row id.
std::optional<int64_t> id_riferito(const Json& riga, const std::string& colonna) {
  if (!riga.is_object()) return std::nullopt;
  auto it = riga.find(colonna);
  if (it == riga.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace

bool json_uguali(const Json& a, const Json& b) {
  if (intero(a) || intero(b)) return intero(a) && intero(b) && interi_uguali(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      for (auto it = a.begin(); it != a.end(); ++it) {
        auto altro = b.find(it.key());
        if (altro == b.end() || !json_uguali(it.value(), *altro)) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!json_uguali(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::number_float: return a.get<double>() == b.get<double>();
    default: return a == b;  // string, boolean, null, binary
  }
}

std::string_view nome_azione(AzioneVersione a) {
  switch (a) {
    case AzioneVersione::crea: return "crea";
    case AzioneVersione::modifica: return "modifica";
    case AzioneVersione::elimina: return "elimina";
  }
  return "modifica";
}

std::optional<AzioneVersione> effetto_netto(const std::optional<Json>& prima, const std::optional<Json>& dopo) {
  if (!prima && !dopo) return std::nullopt;
  if (!prima) return AzioneVersione::crea;
  if (!dopo) return AzioneVersione::elimina;
  if (json_uguali(*prima, *dopo)) return std::nullopt;
  return AzioneVersione::modifica;
}

std::vector<std::size_t> ordina_righe_versione(const std::vector<RigaVersione>& righe,
                                               const RiferimentiTabelle& riferimenti) {
  const std::size_t n = righe.size();
  std::map<std::pair<std::string_view, int64_t>, std::size_t> posizione;
  for (std::size_t i = 0; i < n; ++i) posizione.emplace(std::pair<std::string_view, int64_t>(righe[i].entita, righe[i].entita_id), i);

  std::vector<std::vector<std::size_t>> dopo_di(n);  // dopo_di[j]: rows that must follow row j
  std::vector<std::size_t> attese(n, 0);
  auto vincola = [&](std::size_t prima, std::size_t poi) {
    dopo_di[prima].push_back(poi);
    ++attese[poi];
  };
  auto riga_di = [&](const std::string& tabella, int64_t id) -> std::optional<std::size_t> {
    auto it = posizione.find(std::pair<std::string_view, int64_t>(tabella, id));
    if (it == posizione.end()) return std::nullopt;
    return it->second;
  };

  for (std::size_t i = 0; i < n; ++i) {
    const RigaVersione& r = righe[i];
    auto fk = riferimenti.find(r.entita);
    if (fk == riferimenti.end()) continue;
    for (const auto& [colonna, tabella] : fk->second) {
      // What the row refers to afterwards must exist first.
      if (r.azione != AzioneVersione::elimina && r.dopo) {
        if (auto id = id_riferito(*r.dopo, colonna)) {
          auto j = riga_di(tabella, *id);
          if (j && *j != i && righe[*j].azione == AzioneVersione::crea) vincola(*j, i);
        }
      }
      // What the row referred to before may go only once the row is gone or points elsewhere.
      if (r.azione != AzioneVersione::crea && r.prima) {
        if (auto id = id_riferito(*r.prima, colonna)) {
          auto j = riga_di(tabella, *id);
          if (j && *j != i && righe[*j].azione == AzioneVersione::elimina) vincola(i, *j);
        }
      }
    }
  }

  // Kahn's algorithm, always taking the earliest marked row that is free: the marking order survives wherever no
  // reference asks otherwise.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> liberi;
  for (std::size_t i = 0; i < n; ++i) {
    if (attese[i] == 0) liberi.push(i);
  }
  std::vector<bool> fatto(n, false);
  std::vector<std::size_t> ordine;
  ordine.reserve(n);
  std::size_t prossimo_forzato = 0;
  while (ordine.size() < n) {
    std::size_t i;
    if (!liberi.empty()) {
      i = liberi.top();
      liberi.pop();
      if (fatto[i]) continue;
    } else {
      // Only a cycle leaves rows waiting: take the earliest of them as it stands.
      while (fatto[prossimo_forzato]) ++prossimo_forzato;
      i = prossimo_forzato;
    }
    fatto[i] = true;
    ordine.push_back(i);
    for (std::size_t k : dopo_di[i]) {
      if (attese[k] > 0 && --attese[k] == 0 && !fatto[k]) liberi.push(k);
    }
  }
  return ordine;
}
