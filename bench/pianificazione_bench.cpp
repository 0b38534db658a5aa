// The planning commands on a generated project of 10,000 work tasks (200 summaries, one chain of links through all
// of them). Building the project through the commands takes minutes, so the file is generated once into the
// system's temporary folder and reused; each run works on a fresh copy of it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>

#include "tools/generatore_progetto.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kTask = 10000;

struct ProgettoBench {
  std::string percorso;
  int64_t testa = 0;  // the first work task of the chain
};

const ProgettoBench& progetto() {
  static const ProgettoBench p = [] {
    const fs::path cartella = fs::temp_directory_path();
    const fs::path modello = cartella / ("orvana-bench-piano-" + std::to_string(kTask) + ".evmproj");
    if (!fs::exists(modello)) {
      const fs::path parziale = modello.string() + ".parziale";
      fs::remove(parziale);
      std::cerr << "generating " << modello << " (once)...\n";
      auto r = genera_progetto(parziale.string(), OpzioniGeneratore{kTask, 1});
      if (!r) {
        std::cerr << r.error() << "\n";
        std::exit(1);
      }
      fs::rename(parziale, modello);
    }
    ProgettoBench b;
    b.percorso = (cartella / "orvana-bench-piano-copia.evmproj").string();
    fs::copy_file(modello, b.percorso, fs::copy_options::overwrite_existing);
    auto elenco = smista_comando_json("elenca_task", Json{{"percorso", b.percorso}});
    for (const auto& t : Json::parse(**elenco)) {
      if (!t["riepilogo"].get<bool>()) {
        b.testa = t["id"].get<int64_t>();
        break;
      }
    }
    return b;
  }();
  return p;
}

void esegui(benchmark::State& s, const char* comando, const Json& args) {
  auto r = smista_comando_json(comando, args);
  if (!r || !*r) s.SkipWithError(r ? r->error().c_str() : "comando sconosciuto");
}

// The first task of the chain gets a new duration: every one of the 10,000 tasks after it moves, and so do the
// summaries above them.
void BM_TaskImpostaDurataTestaDellaCatena(benchmark::State& s) {
  const auto& p = progetto();
  double durata = 3;
  for (auto _ : s) {
    durata = durata == 3 ? 4 : 3;
    esegui(s, "task_imposta_durata", {{"percorso", p.percorso}, {"id", p.testa}, {"durata", durata}});
  }
}
BENCHMARK(BM_TaskImpostaDurataTestaDellaCatena)->Unit(benchmark::kMillisecond);

void BM_GanttElenco(benchmark::State& s) {
  const auto& p = progetto();
  for (auto _ : s) esegui(s, "gantt_elenco", {{"percorso", p.percorso}, {"baselineId", nullptr}});
}
BENCHMARK(BM_GanttElenco)->Unit(benchmark::kMillisecond);

void BM_ElencaTask(benchmark::State& s) {
  const auto& p = progetto();
  for (auto _ : s) esegui(s, "elenca_task", {{"percorso", p.percorso}});
}
BENCHMARK(BM_ElencaTask)->Unit(benchmark::kMillisecond);

}  // namespace
