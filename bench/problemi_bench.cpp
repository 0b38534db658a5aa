// Reconciling many equal findings: twenty thousand findings with one key, recorded, seen again unchanged, resolved
// and reopened, as the data-quality check does after every change. The floor writes the same rows plainly: one
// transaction inserting them, one resolving them, one reopening them, with prepared statements and no matching.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"

namespace {

constexpr int kUguali = 20000;

struct Cartella {
  std::string percorso;
  Cartella() {
    std::string modello = (std::filesystem::temp_directory_path() / "orvana-bench-XXXXXX").string();
    if (::mkdtemp(modello.data())) percorso = modello;
  }
  ~Cartella() {
    std::error_code ec;
    if (!percorso.empty()) std::filesystem::remove_all(percorso, ec);
  }
};

// A fresh project for each round, so every round starts with an empty register.
std::string nuovo_progetto(const Cartella& c, int giro) {
  const std::string p = c.percorso + "/p" + std::to_string(giro) + ".evmproj";
  auto r = smista_comando_json("nuovo_progetto", Json{{"percorso", p}, {"nome", "Problemi"}});
  return r && *r ? p : std::string();
}

Json riscontri() {
  Json lista = Json::array();
  for (int i = 0; i < kUguali; ++i) {
    lista.push_back({{"code", "Q007"}, {"severity", "info"}, {"category", "costi"}, {"message", "risorsa senza tariffa"}});
  }
  return lista;
}

void BM_ricalcola_problemi_uguali(benchmark::State& stato) {
  Cartella c;
  const Json lista = riscontri();
  int giro = 0;
  for (auto _ : stato) {
    stato.PauseTiming();
    const std::string p = nuovo_progetto(c, giro++);
    stato.ResumeTiming();
    if (p.empty()) {
      stato.SkipWithError("the project could not be made");
      return;
    }
    for (const Json& problemi : {lista, lista, Json::array(), lista}) {
      auto r = smista_comando_json("ricalcola_problemi",
                                   Json{{"percorso", p}, {"snapshotId", nullptr}, {"source", "motore"}, {"problemi", problemi}});
      if (!r || !*r) {
        stato.SkipWithError(r ? r->error().c_str() : "unknown command");
        return;
      }
    }
  }
}

void BM_pavimento_stesse_righe(benchmark::State& stato) {
  Cartella c;
  int giro = 0;
  for (auto _ : stato) {
    stato.PauseTiming();
    const std::string p = nuovo_progetto(c, giro++);
    stato.ResumeTiming();
    auto db = apri_sqlite(p, false);
    if (p.empty() || !db) {
      stato.SkipWithError("the project could not be opened");
      return;
    }
    bool ok = static_cast<bool>(db->exec("BEGIN"));
    auto ins = db->prepare(
        "INSERT INTO data_quality_issue (project_id, code, severity, category, message, source, created_at) "
        "VALUES (1, 'Q007', 'info', 'costi', ?1, 'motore', '2026-01-01T00:00:00Z')");
    for (int i = 0; ok && ins && i < kUguali; ++i) {
      ins->reset();
      ins->bind_text(1, "risorsa senza tariffa");
      ok = static_cast<bool>(ins->execute());
    }
    ok = ok && db->exec("COMMIT") &&
         db->exec("UPDATE data_quality_issue SET state = 'risolta', resolved_at = '2026-01-01T00:00:00Z'") &&
         db->exec("UPDATE data_quality_issue SET state = 'aperta', resolved_at = NULL");
    if (!ok) {
      stato.SkipWithError("the floor's writes failed");
      return;
    }
  }
}

BENCHMARK(BM_ricalcola_problemi_uguali)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_pavimento_stesse_righe)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
