/*
 * Folds each side's rows into one net state per entity, then compares the two states to list the
 * conflicts, and builds the field-by-field preview of what a pull would change. Rows are read in
 * the order given and later ones override earlier ones, so callers must pass them oldest first.
 * Conflicts come first, because righe_anteprima takes their list to mark the rows concerned. The
 * last two functions turn conflicts and preview rows into JSON.
 */
#include "evm-sync/conflitti.h"

#include <algorithm>
#include <set>

namespace sincro {

namespace {

bool e_baseline(std::string_view t) {
  return t == "baseline" || t == "baseline_task" || t == "baseline_scope" || t == "baseline_timephased";
}

// Equal JSON values: same type and content, so an integer never equals a real.
bool uguali(const Json& a, const Json& b) {
  // The library's == finds 4 and 4.0 equal, so the kinds of number are compared first. This covers
  // the two values themselves; numbers nested in an array or object are left to ==.
  if (a.is_number_float() != b.is_number_float()) return false;
  return a == b;
}

// The member `nome` of `o`, looked for first at `pos`: the row texts list their members in one order, so two states
// of one row keep them aligned and the walk costs one comparison a member instead of a search.
const Json* membro_da(const Json::object_t& o, const std::string& nome, std::size_t& pos) {
  if (pos < o.size()) {
    auto it = o.begin() + static_cast<std::ptrdiff_t>(pos);
    if (it->first == nome) {
      ++pos;
      return &it->second;
    }
  }
  // The members are out of step here, so search by name and resume after the match. With a, b, c
  // before and a, c after: a matches at 0, c is not at 1, is found at 2, and `pos` becomes 3. A
  // name not found leaves `pos` where it was.
  auto it = o.find(nome);
  if (it == o.end()) return nullptr;
  pos = static_cast<std::size_t>(it - o.begin()) + 1;
  return &it->second;
}

}  // namespace

// Only members whose value differs between a row's before and after are recorded: from {a:1, b:2}
// to {a:1, b:3} gives just b = 3. Rows without a global id cannot be matched with the other side
// and are skipped.
IndiceEntita indicizza_righe_per_entita(const std::vector<RigaPackage>& righe) {
  IndiceEntita indice;
  for (const auto& r : righe) {
    if (!r.entity_global_uid) continue;
    auto& e = indice[{r.entity, *r.entity_global_uid}];
    if (r.action == "elimina") {
      // Fields gathered before the deletion stay in the map. They are not compared while the
      // entity counts as deleted, but count again if a later row writes it anew.
      e.eliminata = true;
      continue;
    }
    const Json* dopo = r.dopo();
    if (!dopo) continue;
    // A row written again after its deletion (deleted on one copy, kept on another) lives at the end.
    e.eliminata = false;
    const Json* prima = r.prima();
    // With no state before, as for a new row, every member of the state after counts as set.
    const Json::object_t* membri_prima = prima ? &prima->get_ref<const Json::object_t&>() : nullptr;
    std::size_t pos = 0;
    for (auto it = dopo->begin(); it != dopo->end(); ++it) {
      if (membri_prima) {
        const Json* p = membro_da(*membri_prima, it.key(), pos);
        if (p && uguali(*p, *it)) continue;
      }
      // The last value wins. A field taken from 1 to 2 and then back to 1 stays in the map with 1:
      // it was touched, even though its value ended where it began.
      e.campi.insert_or_assign(it.key(), *it);
    }
  }
  return indice;
}

std::vector<Conflitto> rileva_conflitti(const std::vector<RigaPackage>& miei, const std::vector<RigaPackage>& loro) {
  return rileva_conflitti(miei, indicizza_righe_per_entita(miei), indicizza_righe_per_entita(loro));
}

// `m` must be the index of these same `miei`: m.at below throws for an entity it lacks. Entities
// found on one side only give no conflict.
std::vector<Conflitto> rileva_conflitti(const std::vector<RigaPackage>& miei, const IndiceEntita& m,
                                        const IndiceEntita& l) {
  std::vector<Conflitto> out;
  // Walk mine in its own order of first appearance, so the list is the same at every call.
  std::vector<ChiaveEntita> ordine;
  // The index is an unordered map with no stable order, so the order comes from the rows; `visti`
  // keeps an entity with several rows from being listed twice.
  std::set<std::pair<std::string, std::string>> visti;
  for (const auto& r : miei) {
    if (r.entity_global_uid && visti.insert({r.entity, *r.entity_global_uid}).second) {
      ordine.push_back({r.entity, *r.entity_global_uid});
    }
  }
  for (const auto& k : ordine) {
    auto it = l.find(k);
    if (it == l.end()) continue;
    const auto& mio = m.at(k);
    const auto& suo = it->second;
    // Both sides deleted it, so there is nothing to choose.
    if (mio.eliminata && suo.eliminata) continue;
    // One side deleted what the other still holds: a single conflict for the entity, without
    // comparing fields.
    if (mio.eliminata != suo.eliminata) {
      Conflitto c;
      c.entity = k.entity;
      c.entity_global_uid = k.global_uid;
      c.tipo = TipoConflitto::elimina_vs_modifica;
      c.lato_elimina = mio.eliminata ? "mio" : "loro";
      out.push_back(std::move(c));
      continue;
    }
    std::vector<std::string> sovrapposti;
    // A field both sides set to the same value is no conflict: either answer leaves the same row. A copy restored
    // from an older backup of itself meets its own later pushes this way.
    for (const auto& [n, v] : mio.campi) {
      // Only fields set by both sides count. If mine has a = 1 and b = 2 and theirs b = 3 and c =
      // 4, only b overlaps.
      auto suo_v = suo.campi.find(n);
      if (suo_v != suo.campi.end() && !uguali(v, suo_v->second)) sovrapposti.push_back(n);
    }
    if (sovrapposti.empty()) continue;
    // A baseline row is settled whole, so it gives one conflict that lists the fields, where other
    // entities give one conflict per field.
    if (e_baseline(k.entity)) {
      Conflitto c;
      c.entity = k.entity;
      c.entity_global_uid = k.global_uid;
      c.tipo = TipoConflitto::riga_intera;
      c.campi_sovrapposti = std::move(sovrapposti);
      out.push_back(std::move(c));
      continue;
    }
    // Each field becomes its own conflict carrying both values, so it can be answered apart from
    // the others. The order is by name, as the fields come from a sorted map.
    for (const auto& n : sovrapposti) {
      Conflitto c;
      c.entity = k.entity;
      c.entity_global_uid = k.global_uid;
      c.tipo = TipoConflitto::campo_diverso;
      c.campo = n;
      c.valore_mio = mio.campi.at(n);
      c.valore_loro = suo.campi.at(n);
      out.push_back(std::move(c));
    }
  }
  return out;
}

std::vector<CampoModificato> campi_modificati(const std::optional<Json>& prima, const std::optional<Json>& dopo) {
  return campi_modificati(prima ? &*prima : nullptr, dopo ? &*dopo : nullptr);
}

// Goes through the names of both states together, sorted and each once. A state that is null or
// not an object counts as having no members.
std::vector<CampoModificato> campi_modificati(const Json* prima, const Json* dopo) {
  std::set<std::string> nomi;
  const bool p_ok = prima && prima->is_object();
  const bool d_ok = dopo && dopo->is_object();
  if (p_ok) for (auto it = prima->begin(); it != prima->end(); ++it) nomi.insert(it.key());
  if (d_ok) for (auto it = dopo->begin(); it != dopo->end(); ++it) nomi.insert(it.key());
  std::vector<CampoModificato> out;
  for (const auto& n : nomi) {
    const Json* a = nullptr;
    const Json* b = nullptr;
    if (p_ok) {
      auto it = prima->find(n);
      if (it != prima->end()) a = &*it;
    }
    if (d_ok) {
      auto it = dopo->find(n);
      if (it != dopo->end()) b = &*it;
    }
    if (!a && !b) continue;
    if (a && b && uguali(*a, *b)) continue;
    // A missing side is shown as null: from {a:1, b:2} to {b:2, c:3} gives a from 1 to null and c
    // from null to 3. The two reference values start as null.
    out.push_back({n, a ? *a : Json(nullptr), b ? *b : Json(nullptr), Json(nullptr), Json(nullptr)});
  }
  return out;
}

void leggi_come_qui(std::vector<CampoModificato>& campi, const Json& qui) {
  // Without a row of this copy to read against, the list stays as it came.
  if (!qui.is_object()) return;
  std::vector<CampoModificato> restano;
  restano.reserve(campi.size());
  for (auto& c : campi) {
    auto it = qui.find(c.campo);
    if (it != qui.end()) {
      // Both values must be numbers for the looser comparison; the text "4" and the number 4 still
      // differ.
      const bool numeri = it->is_number() && c.valore_dopo.is_number();
      if (numeri ? it->get<double>() == c.valore_dopo.get<double>() : uguali(*it, c.valore_dopo)) continue;
      c.valore_prima = *it;
    }
    // Kept members are moved out of `campi`, which is replaced as a whole at the end.
    restano.push_back(std::move(c));
  }
  campi = std::move(restano);
}

// Merges an entity's incoming rows into one change, from the first state before to the last state
// after: rows taking a field from 1 to 2 and from 2 to 5 show as 1 to 5. The states are pointers
// into `in_arrivo`, and values are copied only when the fields are compared.
std::vector<RigaAnteprima> righe_anteprima(const std::vector<RigaPackage>& in_arrivo,
                                           const std::vector<Conflitto>& conflitti) {
  struct Stato {
    std::string entity, gid;
    const Json* prima = nullptr;
    const Json* dopo = nullptr;
    bool eliminata = false;
  };
  std::vector<Stato> stati;
  std::unordered_map<ChiaveEntita, std::size_t, HashChiave> pos;
  for (const auto& r : in_arrivo) {
    if (!r.entity_global_uid) continue;
    ChiaveEntita k{r.entity, *r.entity_global_uid};
    // The map holds a position in `stati`, not a pointer, because the vector may move its elements
    // as it grows.
    auto [it, nuovo] = pos.emplace(k, stati.size());
    if (nuovo) stati.push_back({r.entity, *r.entity_global_uid, nullptr, nullptr, false});
    auto& s = stati[it->second];
    if (r.action == "elimina") {
      s.eliminata = true;
      continue;
    }
    if (!s.prima) s.prima = r.prima();
    if (const Json* d = r.dopo()) {
      s.dopo = d;
      // A row written after a deletion brings the entity back, by the same rule as in
      // indicizza_righe_per_entita.
      s.eliminata = false;
    }
  }
  // These views point into `conflitti`, which outlives the set.
  std::set<std::pair<std::string_view, std::string_view>> in_conflitto;
  for (const auto& c : conflitti) in_conflitto.insert({c.entity, c.entity_global_uid});
  std::vector<RigaAnteprima> out;
  out.reserve(stati.size());
  for (auto& s : stati) {
    RigaAnteprima a;
    a.entity = s.entity;
    a.entity_global_uid = s.gid;
    a.e_nuova = !s.prima && !s.eliminata;
    a.eliminata = s.eliminata;
    // A deleted row lists no fields; its flag says it all.
    if (!s.eliminata) a.campi = campi_modificati(s.prima, s.dopo);
    a.in_conflitto = in_conflitto.count({s.entity, s.gid}) > 0;
    out.push_back(std::move(a));
  }
  return out;
}

// The outer "tipo" is an object whose own "tipo" names the kind, next to the members that kind
// uses.
Json conflitto_json(const Conflitto& c) {
  Json j = Json::object();
  j["entity"] = c.entity;
  j["entityGlobalUid"] = c.entity_global_uid;
  Json t = Json::object();
  switch (c.tipo) {
    case TipoConflitto::campo_diverso:
      t["tipo"] = "campoDiverso";
      t["campo"] = c.campo;
      t["valoreMio"] = c.valore_mio;
      t["valoreLoro"] = c.valore_loro;
      // A null reference is left out, while the two values above are written even when null, since
      // null can be one side's value.
      if (!c.riferimento_mio.is_null()) t["riferimentoMio"] = c.riferimento_mio;
      if (!c.riferimento_loro.is_null()) t["riferimentoLoro"] = c.riferimento_loro;
      break;
    case TipoConflitto::elimina_vs_modifica: {
      t["tipo"] = "eliminaVsModifica";
      t["latoElimina"] = c.lato_elimina;
      Json d = Json::array();
      for (const auto& x : c.dipendenti) {
        d.push_back({{"entity", x.entity}, {"entityGlobalUid", x.entity_global_uid}, {"etichetta", x.etichetta}});
      }
      t["dipendenti"] = std::move(d);
      break;
    }
    case TipoConflitto::chiave_naturale: {
      t["tipo"] = "chiaveNaturale";
      Json a = Json::array();
      // campi_sovrapposti serves two kinds: here it holds the key's columns and is written as
      // "campi", below the overlapping fields as "campiSovrapposti".
      for (const auto& n : c.campi_sovrapposti) a.push_back(n);
      t["campi"] = std::move(a);
      t["globalUidLocale"] = c.global_uid_locale;
      t["etichettaLocale"] = c.etichetta_locale;
      break;
    }
    case TipoConflitto::riga_intera: {
      t["tipo"] = "rigaIntera";
      Json a = Json::array();
      for (const auto& n : c.campi_sovrapposti) a.push_back(n);
      t["campiSovrapposti"] = std::move(a);
      break;
    }
  }
  j["tipo"] = std::move(t);
  j["etichetta"] = c.etichetta;
  // Written only when true, so a reader must take its absence as false.
  if (c.da_ripartenza) j["daRipartenza"] = true;
  return j;
}

// Flags are written even when false, while null references and null content are left out.
Json riga_anteprima_json(const RigaAnteprima& r) {
  Json j = Json::object();
  j["entity"] = r.entity;
  j["entityGlobalUid"] = r.entity_global_uid;
  j["eNuova"] = r.e_nuova;
  j["eliminata"] = r.eliminata;
  Json campi = Json::array();
  for (const auto& c : r.campi) {
    Json x = Json::object();
    x["campo"] = c.campo;
    x["valorePrima"] = c.valore_prima;
    x["valoreDopo"] = c.valore_dopo;
    if (!c.riferimento_prima.is_null()) x["riferimentoPrima"] = c.riferimento_prima;
    if (!c.riferimento_dopo.is_null()) x["riferimentoDopo"] = c.riferimento_dopo;
    campi.push_back(std::move(x));
  }
  j["campi"] = std::move(campi);
  j["inConflitto"] = r.in_conflitto;
  j["escludibile"] = r.escludibile;
  j["etichetta"] = r.etichetta;
  j["diQuestaCopia"] = r.di_questa_copia;
  if (!r.contenuto.is_null()) j["contenuto"] = r.contenuto;
  return j;
}

}  // namespace sincro
