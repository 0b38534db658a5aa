#pragma once
// Builds a realistic project file through the command layer, exactly as the page would: WBS nodes on two levels,
// one summary task per leaf node over its work tasks, durations from half a day to two weeks with a milestone now
// and then, one long chain of links of all four types (every leaf group follows the one before) with a few extra
// links across it, resources with rates and one or two assignments per work task. Shared by tools/genera_progetto
// and the benchmarks.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"

struct OpzioniGeneratore {
  int64_t task = 1000;  // work tasks; one summary is added per group of kTaskPerGruppo
  uint64_t seme = 1;
};

inline constexpr int64_t kTaskPerGruppo = 50;

namespace generatore_detail {

inline Result<Json> chiama(const char* comando, Json args) {
  auto r = smista_comando_json(comando, args);
  if (!r) return errore(std::string("comando sconosciuto: ") + comando);
  if (!*r) return errore(std::string(comando) + ": " + r->error());
  return Json::parse(**r);
}

}  // namespace generatore_detail

// The file must not exist yet. Answers the ids of the work tasks, in chain order (the first is the chain's head).
inline Result<std::vector<int64_t>> genera_progetto(const std::string& percorso, const OpzioniGeneratore& o) {
  using generatore_detail::chiama;
  std::mt19937_64 rng(o.seme);
  auto caso = [&](int64_t n) { return static_cast<int64_t>(rng() % static_cast<uint64_t>(n)); };

  auto p = chiama("nuovo_progetto", {{"percorso", percorso}, {"nome", "Progetto generato"}});
  if (!p) return errore(p.error());

  const int64_t gruppi = (o.task + kTaskPerGruppo - 1) / kTaskPerGruppo;
  std::vector<std::string> foglie;
  for (int64_t g = 0; g < gruppi; ++g) {
    const std::string alto = std::to_string(g / 10 + 1);
    if (g % 10 == 0) {
      auto r = chiama("crea_wbs", {{"percorso", percorso}, {"codice", alto}, {"nome", "Area " + alto}});
      if (!r) return errore(r.error());
    }
    foglie.push_back(alto + "." + std::to_string(g % 10 + 1));
    auto r = chiama("crea_wbs", {{"percorso", percorso}, {"codice", foglie.back()}, {"nome", "Pacchetto " + foglie.back()}});
    if (!r) return errore(r.error());
  }

  // Tasks, each group's summary first.
  std::vector<int64_t> lavori;
  std::vector<std::string> uid_lavori;
  std::vector<std::pair<std::string, std::vector<int64_t>>> figli;  // summary UID → its work tasks
  for (int64_t i = 0; i < o.task; ++i) {
    const int64_t g = i / kTaskPerGruppo;
    if (i % kTaskPerGruppo == 0) {
      auto s = chiama("crea_task", {{"percorso", percorso},
                                    {"input", {{"nome", "Fase " + foglie[static_cast<std::size_t>(g)]},
                                               {"codiceWbs", foglie[static_cast<std::size_t>(g)]}}}});
      if (!s) return errore(s.error());
      figli.emplace_back((*s)["uid"].get<std::string>(), std::vector<int64_t>{});
    }
    Json input{{"nome", "Attività " + std::to_string(i + 1)},
               {"codiceWbs", foglie[static_cast<std::size_t>(g)]},
               {"inizio", "2025-01-06"}};
    if (i % 25 == 24) {
      input["durataGiorni"] = 0;
      input["milestone"] = true;
    } else {
      input["durataGiorni"] = caso(4) == 0 ? 0.5 + static_cast<double>(caso(3)) : static_cast<double>(1 + caso(10));
    }
    auto t = chiama("crea_task", {{"percorso", percorso}, {"input", input}});
    if (!t) return errore(t.error());
    lavori.push_back((*t)["id"].get<int64_t>());
    uid_lavori.push_back((*t)["uid"].get<std::string>());
    figli.back().second.push_back(lavori.back());
  }
  for (const auto& [padre, ids] : figli) {
    for (int64_t id : ids) {
      auto r = chiama("task_imposta_padre", {{"percorso", percorso}, {"id", id}, {"padreUid", padre}});
      if (!r) return errore(r.error());
    }
  }

  // The chain, in order, so that each command only schedules the task it links.
  for (std::size_t i = 1; i < lavori.size(); ++i) {
    std::string testo;
    switch (caso(10)) {
      case 0: testo = uid_lavori[i - 1] + "SS+1g"; break;
      case 1: testo = uid_lavori[i - 1] + "FF"; break;
      case 2: testo = uid_lavori[i - 1] + "FS-0.5g"; break;
      case 3: testo = uid_lavori[i - 1] + "FS+4h"; break;
      default: testo = uid_lavori[i - 1]; break;
    }
    if (i % 7 == 0 && i >= 5) testo += ", " + uid_lavori[i - 2 - static_cast<std::size_t>(caso(3))] + "SS";
    auto r = chiama("task_imposta_predecessori", {{"percorso", percorso}, {"id", lavori[i]}, {"predecessori", testo}});
    if (!r) return errore(r.error());
  }

  const char* tipi[] = {"lavoro", "materiale", "costo"};
  const int64_t risorse = 20;
  for (int64_t r = 0; r < risorse; ++r) {
    auto c = chiama("crea_risorsa", {{"percorso", percorso},
                                     {"nome", "Risorsa " + std::to_string(r + 1)},
                                     {"tipo", tipi[r % 3]},
                                     {"tariffa", 30.0 + static_cast<double>(caso(50))},
                                     {"tariffaStraordinario", 60.0}});
    if (!c) return errore(c.error());
  }
  for (std::size_t i = 0; i < lavori.size(); ++i) {
    const int64_t quante = 1 + caso(2);
    for (int64_t k = 0; k < quante; ++k) {
      auto a = chiama("crea_assegnazione", {{"percorso", percorso},
                                            {"taskUid", uid_lavori[i]},
                                            {"risorsaId", 1 + caso(risorse)},
                                            {"unita", k == 0 ? 1.0 : 0.5}});
      if (!a) return errore(a.error());
    }
  }
  return lavori;
}
