// The two heaviest reads of the EVM views on a large project: 10,000 tasks (100 WBS nodes, a chain of links, a
// startup baseline) and 50 status snapshots holding a row for every task (500,000 rows). Each iteration is the
// whole command as the page runs it: opening, queries, reply encoding.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"

namespace {

constexpr int kTask = 10000;
// The snapshot rows divide by a literal 50.0, which does not follow this constant: above 50
// snapshots, the later ones all stay at 100% complete.
constexpr int kSnapshot = 50;

// The benchmark's folder, removed when the program ends.
struct Cartella {
  std::string percorso;
  // The error_code overload keeps a failed removal from throwing out of a destructor; the path is
  // empty if the folder was never made.
  ~Cartella() {
    std::error_code ec;
    if (!percorso.empty()) std::filesystem::remove_all(percorso, ec);
  }
};

// Returns the project file's path, or an empty string as soon as a step fails.
std::string crea_progetto_grande(Cartella& c) {
  std::string cartella = (std::filesystem::temp_directory_path() / "orvana-bench-XXXXXX").string();
  if (!::mkdtemp(cartella.data())) return {};
  // Handed over before the project is built, so that a build that fails halfway still has its
  // folder removed.
  c.percorso = cartella;
  const std::string percorso = cartella + "/grande.evmproj";
  auto creato = smista_comando_json("nuovo_progetto", Json{{"percorso", percorso}, {"nome", "Grande"}});
  if (!creato || !*creato) return {};
  auto db = apri_database(percorso, ModoApertura::esistente);
  if (!db) return {};
  const std::string n = std::to_string(kTask);
  // The rows refer to project, workstream and baseline 1 and to WBS nodes 1 to 100 by number, so
  // the order of the inserts matters. Task 250, for example, goes under node 51 with no
  // workstream, runs from 2025-09-08 to 2025-09-17, and follows task 249 by an SS link with a lag
  // of 480 minutes; snapshot 25 has it at 50% with a cost of 250.
  const std::string sql =
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
      "INSERT INTO wbs (project_id, code, name, bac) SELECT 1, 'W' || i, 'Nodo ' || i, 1000.0 * i FROM n;"
      "INSERT INTO workstream (project_id, name, kind, measure_method) VALUES (1, 'Civile', 'costruzione', 'flusso');"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") "
      "INSERT INTO task (project_id, uid_source, name, wbs_id, workstream_id, start_planned, finish_planned, "
      "duration_planned_days, is_critical) SELECT 1, CAST(i AS TEXT), 'Attività ' || i, 1 + i % 100, "
      "CASE WHEN i % 3 = 0 THEN 1 END, date('2025-01-01', '+' || (i % 300) || ' days'), "
      "date('2025-01-10', '+' || (i % 300) || ' days'), 8, i % 7 = 0 FROM n;"
      "INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) SELECT id - 1, id, "
      "CASE WHEN id % 5 = 0 THEN 'SS' ELSE 'FS' END, (id % 4) * 240 FROM task WHERE id > 1;"
      "INSERT INTO baseline (project_id, name, kind, created_at, bac_total) "
      "VALUES (1, 'Avvio', 'startup', '2025-01-01T00:00:00Z', 1e6);"
      "INSERT INTO baseline_task (baseline_id, task_id, start, finish, cost) "
      "SELECT 1, id, start_planned, finish_planned, 100.0 + id FROM task;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kSnapshot) + ") "
      "INSERT INTO status_snapshot (project_id, status_date, label, source) "
      "SELECT 1, date('2025-01-05', '+' || (7 * i) || ' days'), 'Settimana ' || i, 'import_piano' FROM n;"
      "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, pct_complete, ac_cost) "
      "SELECT s.id, t.id, t.start_planned, min(1.0, s.id / 50.0), 10.0 * s.id FROM status_snapshot s, task t;"
      "COMMIT;";
  if (!db->exec(sql)) return {};
  return percorso;
}

// Built on the first call and shared by both benchmarks. A failed build is kept too, as an empty
// path, and is not tried again. The folder is declared first because the path's initialiser fills
// it in.
const std::string& progetto() {
  static Cartella cartella;
  static const std::string percorso = crea_progetto_grande(cartella);
  return percorso;
}

void esegui(benchmark::State& stato, const char* comando) {
  // This first call comes before the timed loop, which keeps the building of the project out of
  // the measure.
  if (progetto().empty()) {
    stato.SkipWithError("the project could not be built");
    return;
  }
  const Json args{{"percorso", progetto()}};
  std::size_t byte = 0;
  for (auto _ : stato) {
    auto r = smista_comando_json(comando, args);
    // Two failures are told apart: an empty outer result is an unknown command, an empty inner one
    // carries the command's own error.
    if (!r || !*r) {
      stato.SkipWithError(r ? r->error().c_str() : "unknown command");
      return;
    }
    byte = (*r)->size();
    benchmark::DoNotOptimize(byte);
  }
  // Size of the last reply only, in units of 1,000,000 bytes.
  stato.counters["reply_MB"] = static_cast<double>(byte) / 1e6;
}

void BM_task_evm_elenco(benchmark::State& stato) { esegui(stato, "task_evm_elenco"); }
void BM_dati_monitoraggio(benchmark::State& stato) { esegui(stato, "dati_monitoraggio"); }

BENCHMARK(BM_task_evm_elenco)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_dati_monitoraggio)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
