// The order a list of package rows is applied in, worked out before the applier sees it: each entity reduced to its
// last row, parents written before their children, deletions last and children first, except a deletion that frees
// a natural key a written row takes.
#include "evm-sync/applica.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "evm-sync/uscita.h"
#include "evm-sync/utenti_uniti.h"

namespace sincro {

namespace {

// Depth of a table in the reference graph: a row only refers to tables of a lower depth (or to its own table).
int profondita(std::string_view t) {
  static const std::map<std::string_view, int> kProfondita{
      {"user_profile", 0},   {"wbs", 1},          {"resource", 1},         {"kanban_board", 1},
      {"baseline", 1},       {"scope", 1},        {"daily_report", 1},     {"daily_report_field_def", 1},
      {"documento", 1},      {"control_account", 2}, {"kanban_column", 2}, {"baseline_scope", 2},
      {"daily_report_field_value", 2}, {"task", 3}, {"assignment", 4},     {"baseline_task", 4},
      {"baseline_timephased", 4}, {"punch_item", 4}, {"open_point", 4},    {"kanban_subtask", 5},
      {"progress_entry", 5}, {"kanban_subtask_note", 6}};
  auto it = kProfondita.find(t);
  return it == kProfondita.end() ? 7 : it->second;
}

// The member of a table that refers to a row of the same table.
std::optional<std::string_view> auto_riferimento(std::string_view t) {
  if (t == "task") return "parent_task_id";
  if (t == "wbs") return "parent_id";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> valore_chiave(const ChiaveNaturale& k, const Json& riga) {
  std::string out;
  for (auto c : k.colonne) {
    auto it = riga.find(std::string(c));
    if (it == riga.end() || it->is_null()) return std::nullopt;
    out += json_compatto(*it);
    out += '\x1f';
  }
  return out;
}

namespace {

// An entity named by views of a row's own texts.
struct ChiaveVista {
  std::string_view entita;
  std::string_view gid;
  bool operator==(const ChiaveVista&) const = default;
};

struct HashChiaveVista {
  std::size_t operator()(const ChiaveVista& k) const noexcept {
    const std::size_t a = std::hash<std::string_view>{}(k.entita);
    return a ^ (std::hash<std::string_view>{}(k.gid) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

}  // namespace

std::vector<RigaPackage> ordina_per_applicazione(std::vector<RigaPackage> righe) {
  // Only where each entity ends counts, and every row carries the whole entity: its last row stands for all of
  // them. A deletion followed by rows that write the entity again (one copy deleted it, another kept it) leaves the
  // entity written; rows followed by a deletion leave only the deletion, so a row on its way out never takes a key
  // another row of the list takes (a day's report deleted and made again). Rows that name no entity stay as they
  // are, as do the partial rows that are not applied (they are skipped with their notes).
  //
  // The natural keys each entity holds along the list, read before the reduction: a kept deletion takes the first
  // row's "before", which is empty when a row of the list made the entity (a row left out of a pull and offered
  // again with the rows before it), yet the deletion frees the key the row holds here.
  std::map<std::pair<std::string, std::string>, std::set<std::string>> chiavi_lungo;
  for (const auto& r : righe) {
    if (!r.entity_global_uid) continue;
    const ChiaveNaturale* k = chiave_naturale_di(r.entity);
    if (!k || k->numera) continue;
    for (const Json* j : {r.prima(), r.dopo()}) {
      if (!j) continue;
      if (auto v = valore_chiave(*k, *j)) chiavi_lungo[{r.entity, *r.entity_global_uid}].insert(*v);
    }
  }
  {
    // The kept row takes the first row's "before": against it, what the list changed as a whole shows. Keyed by
    // views of the rows' own texts, which stay in place until the rows kept are moved out below.
    struct Ultima {
      std::size_t indice;
      std::size_t prima;  // the row whose "before" the kept row takes
    };
    std::unordered_map<ChiaveVista, Ultima, HashChiaveVista> ultima;
    ultima.reserve(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) {
      const auto& r = righe[i];
      if (!r.entity_global_uid) continue;
      if (r.entity == "task" && r.action == "imposta_predecessori") continue;
      auto [it, nuova] = ultima.try_emplace(ChiaveVista{r.entity, *r.entity_global_uid}, Ultima{i, i});
      if (!nuova) it->second.indice = i;
    }
    // Which rows stay, and the "before" each takes, decided before any row is moved (the keys view the rows).
    std::vector<char> tenuta(righe.size(), 1);
    std::vector<std::size_t> prima_di(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) {
      prima_di[i] = i;
      const auto& r = righe[i];
      if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
      const Ultima& u = ultima.at(ChiaveVista{r.entity, *r.entity_global_uid});
      if (u.indice != i) tenuta[i] = 0;
      else prima_di[i] = u.prima;
    }
    std::vector<RigaPackage> tenute;
    tenute.reserve(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) {
      if (!tenuta[i]) continue;
      // The first row of the entity is never kept when another follows it, so its "before" is still in place.
      if (prima_di[i] != i) righe[i].before_json = righe[prima_di[i]].before_json;
      tenute.push_back(std::move(righe[i]));
    }
    righe = std::move(tenute);
  }
  // Deletions that free a natural key some written row takes come first; the others last.
  std::set<std::pair<std::string, std::string>> chiavi_prese;  // (table, key value) taken by written rows
  for (const auto& r : righe) {
    if (r.action == "elimina") continue;
    const ChiaveNaturale* k = chiave_naturale_di(r.entity);
    if (!k || k->numera) continue;
    if (auto dopo = r.dopo()) {
      if (auto v = valore_chiave(*k, *dopo)) chiavi_prese.insert({r.entity, *v});
    }
  }
  std::vector<RigaPackage> liberano, scritture, eliminazioni;
  scritture.reserve(righe.size());
  for (auto& r : righe) {
    if (r.action != "elimina") {
      scritture.push_back(std::move(r));
      continue;
    }
    bool libera = false;
    if (r.entity_global_uid && !chiavi_prese.empty()) {
      auto tenute = chiavi_lungo.find({r.entity, *r.entity_global_uid});
      if (tenute != chiavi_lungo.end()) {
        libera = std::any_of(tenute->second.begin(), tenute->second.end(),
                             [&](const std::string& v) { return chiavi_prese.count({r.entity, v}) > 0; });
      }
    }
    (libera ? liberano : eliminazioni).push_back(std::move(r));
  }
  // Every row has moved on: the list's room goes back now, not when the ordered list is made (a large pull holds
  // tens of thousands of rows).
  std::vector<RigaPackage>().swap(righe);
  // Tables of one depth never refer to each other: grouping them by name keeps a table's rows together.
  std::stable_sort(scritture.begin(), scritture.end(), [](const RigaPackage& a, const RigaPackage& b) {
    const int pa = profondita(a.entity), pb = profondita(b.entity);
    return pa != pb ? pa < pb : a.entity < b.entity;
  });
  auto figli_prima = [](const RigaPackage& a, const RigaPackage& b) {
    return profondita(a.entity) > profondita(b.entity);
  };
  std::stable_sort(liberano.begin(), liberano.end(), figli_prima);
  std::stable_sort(eliminazioni.begin(), eliminazioni.end(), figli_prima);

  // Inside a table that refers to itself, a row whose parent is written by the same package follows the parent's
  // rows. Depth-first over the parents, keeping the package's order otherwise.
  std::vector<RigaPackage> ordinate;
  ordinate.reserve(liberano.size() + scritture.size() + eliminazioni.size());
  for (auto& r : liberano) ordinate.push_back(std::move(r));
  std::size_t i = 0;
  while (i < scritture.size()) {
    std::size_t j = i;
    while (j < scritture.size() && scritture[j].entity == scritture[i].entity) ++j;
    auto membro = auto_riferimento(scritture[i].entity);
    if (!membro) {
      for (std::size_t k = i; k < j; ++k) ordinate.push_back(std::move(scritture[k]));
      i = j;
      continue;
    }
    // Views of the rows' global ids and of their parents' in the rows' own objects: the rows stay in place until
    // the order is known, and a large table's copies of them were a good part of the ordering's room.
    std::unordered_map<std::string_view, std::vector<std::size_t>> per_gid;
    std::vector<const std::string*> genitore(j - i, nullptr);
    for (std::size_t k = i; k < j; ++k) {
      if (scritture[k].entity_global_uid) per_gid[*scritture[k].entity_global_uid].push_back(k);
      if (auto a = scritture[k].dopo()) {
        auto it = a->find(*membro);
        if (it != a->end() && it->is_string()) genitore[k - i] = &it->get_ref<const std::string&>();
      }
    }
    std::vector<int> stato(j - i, 0);  // 0 not visited, 1 in progress, 2 done
    std::vector<std::size_t> in_ordine;
    in_ordine.reserve(j - i);
    std::function<void(std::size_t)> visita = [&](std::size_t k) {
      if (stato[k - i] != 0) return;
      stato[k - i] = 1;
      if (const std::string* g = genitore[k - i]) {
        auto it = per_gid.find(*g);
        if (it != per_gid.end()) {
          for (std::size_t p : it->second) {
            if (p != k && stato[p - i] == 0) visita(p);
          }
        }
      }
      // The earlier rows of the same entity come first.
      if (auto& gid = scritture[k].entity_global_uid) {
        for (std::size_t p : per_gid[*gid]) {
          if (p < k && stato[p - i] == 0) visita(p);
        }
      }
      stato[k - i] = 2;
      in_ordine.push_back(k);
    };
    for (std::size_t k = i; k < j; ++k) visita(k);
    for (std::size_t k : in_ordine) ordinate.push_back(std::move(scritture[k]));
    i = j;
  }
  for (auto& r : eliminazioni) ordinate.push_back(std::move(r));
  return ordinate;
}

ListaDaApplicare prepara_applicazione(std::vector<RigaPackage> righe) {
  ListaDaApplicare l;
  std::map<Chiave, std::size_t> cancellazioni;
  for (std::size_t i = 0; i < righe.size(); ++i) {
    const auto& r = righe[i];
    if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
    const Chiave k{r.entity, *r.entity_global_uid};
    l.posizioni[k] = i;
    if (r.action == "elimina") cancellazioni[k] = i;
  }
  for (const auto& [k, d] : cancellazioni) {
    if (l.posizioni[k] > d) l.ricreate[k] = d;
  }
  if (!l.ricreate.empty()) {
    for (std::size_t i = 0; i < righe.size(); ++i) {
      const auto& r = righe[i];
      if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
      l.storia[{r.entity, *r.entity_global_uid}].emplace_back(
          i, r.action == "elimina" ? TestoRiga(std::nullopt) : r.after_json);
    }
  }
  l.utenti_uniti = utenti_uniti_nella_lista(righe);
  l.righe = ordina_per_applicazione(std::move(righe));
  return l;
}

}  // namespace sincro
