// Push and pull of 10,000 changed rows (new tasks of one saved version), end to end and phase by phase, so the
// figures say where the time goes: building the outgoing rows, signing and writing the file, the hub's apply, the
// pulling copy's reading and checks, conflict detection, and the copy's apply with its received states.
//
// Measured on the shared 8-core build machine under load (load average 17-30), Release build, local disk:
//   push of 10,000 new rows  ~3.0 s CPU: outgoing rows 0.42 s (one global-id lookup per row and per reference, and
//     the re-serialisation of each row text), signing and the 6.7 MB file 0.12 s, the hub's apply 1.15 s, its
//     received states 0.47 s, the rest opening, parsing and verifying the package on the hub side and the record;
//   pull of the same package ~2.5 s CPU: reading and verifying 0.12 s, conflicts 0.12 s, preview rows 0.17 s, apply
//     0.93 s, received states 0.38 s, commit 0.02 s.
// Applying dominates: each row looks up its own global id and each reference, and builds and prepares its statement;
// caching the prepared statements per table and column list is the next step if pushes of this size become usual.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "evm-db/apertura.h"
#include "evm-db/progetto.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/versioni.h"
#include "evm-sync/applica.h"
#include "evm-sync/conflitti.h"
#include "evm-sync/lettura.h"
#include "evm-sync/package.h"
#include "evm-sync/pull.h"
#include "evm-sync/push.h"
#include "evm-sync/uscita.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRighe = 10000;

struct Scena {
  std::string cartella, a, b, hub;
};

template <class T>
T deve(Result<T> r) {
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    std::abort();
  }
  return std::move(*r);
}
void deve(Result<void> r) {
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    std::abort();
  }
}

// A project on a new hub, a second copy made from the hub file, then 10,000 new tasks saved as one version on the
// first copy: what the next push sends and the second copy's next pull receives.
Scena prepara() {
  std::string modello = (fs::temp_directory_path() / "orvana-bench-sync-XXXXXX").string();
  Scena s{::mkdtemp(modello.data()), "", "", ""};
  s.a = s.cartella + "/a.evmproj";
  s.b = s.cartella + "/b.evmproj";
  s.hub = s.cartella + "/hub";
  {
    Db db = deve(apri_database(s.a, ModoApertura::crea));
    deve(progetto::crea_progetto_manuale(db, "Bench"));
  }
  {
    Db db = deve(apri_database(s.a, ModoApertura::esistente));
    deve(sincro::configura_hub(db, s.hub));
  }
  fs::copy_file(fs::path(s.hub) / "hub.evmproj", s.b);
  {
    Db db = deve(apri_database(s.b, ModoApertura::esistente));
    deve(sincro::configura_hub(db, s.hub));
  }
  Db db = deve(apri_database(s.a, ModoApertura::esistente));
  deve(db.exec("BEGIN"));
  deve(db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
      "INSERT INTO task (project_id, uid_source, name, duration_planned_days, global_uid) "
      "SELECT (SELECT MIN(id) FROM project), i, 'Attività ' || i, i % 40 + 1, uuid_v7() FROM n;"
      "INSERT INTO dirty_entity (entity, entity_id) SELECT 'task', id FROM task;"));
  deve(db.exec("COMMIT"));
  deve(crea_versione(db));
  return s;
}

double ms_da(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Push10000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Scena s = prepara();
    Db db = deve(apri_database(s.a, ModoApertura::esistente));
    state.ResumeTiming();
    auto e = sincro::esegui_push(db, s.hub);
    if (!e || !e->inviato) state.SkipWithError(e ? "nothing sent" : e.error().c_str());
    state.PauseTiming();
    fs::remove_all(s.cartella);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Push10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Pull10000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Scena s = prepara();
    {
      Db a = deve(apri_database(s.a, ModoApertura::esistente));
      deve(sincro::esegui_push(a, s.hub));
    }
    Db db = deve(apri_database(s.b, ModoApertura::esistente));
    state.ResumeTiming();
    std::vector<sincro::RisoluzioneSync> nessuna;
    auto e = sincro::esegui_pull(db, s.hub, &nessuna, {});
    if (!e || e->pacchetti_applicati != 1) state.SkipWithError(e ? "nothing pulled" : e.error().c_str());
    state.PauseTiming();
    fs::remove_all(s.cartella);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Pull10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// One run split into its phases, reported as counters (milliseconds).
void BM_Fasi10000(benchmark::State& state) {
  for (auto _ : state) {
    Scena s = prepara();
    Db a = deve(apri_database(s.a, ModoApertura::esistente));
    auto t = std::chrono::steady_clock::now();
    sincro::Package p = deve(sincro::commit_da_inviare(a, std::nullopt, std::nullopt));
    state.counters["push_righe_uscita_ms"] = ms_da(t);
    t = std::chrono::steady_clock::now();
    auto firmato = sincro::firma_package(p, "chiave");
    auto testo = sincro::package_in_file(firmato);
    state.counters["push_firma_e_file_ms"] = ms_da(t);
    state.counters["package_mb"] = static_cast<double>(testo.size()) / 1e6;
    {
      Db h = deve(apri_database(s.cartella + "/hub/hub.evmproj", ModoApertura::esistente));
      t = std::chrono::steady_clock::now();
      deve(h.exec("BEGIN"));
      auto esito = deve(sincro::applica_righe(h, sincro::ordina_per_applicazione(p.righe)));
      state.counters["hub_applica_ms"] = ms_da(t);
      t = std::chrono::steady_clock::now();
      deve(h.exec("INSERT INTO progress_package (package_uid, project_id, project_fingerprint, created_at, "
                  "content_hash, signature) SELECT 'bench', id, sync_fingerprint, '', '', '' FROM project LIMIT 1"));
      deve(sincro::registra_basi(h, esito.scritte, "bench"));
      deve(h.exec("ROLLBACK"));
      state.counters["hub_stati_ricevuti_ms"] = ms_da(t);
    }
    deve(sincro::esegui_push(a, s.hub));
    Db b = deve(apri_database(s.b, ModoApertura::esistente));
    t = std::chrono::steady_clock::now();
    auto lettura = deve(sincro::leggi_pacchetti_hub(b, s.hub));
    state.counters["pull_lettura_e_verifica_ms"] = ms_da(t);
    t = std::chrono::steady_clock::now();
    auto conflitti = sincro::rileva_conflitti(lettura.righe_locali, lettura.righe_in_arrivo);
    benchmark::DoNotOptimize(conflitti);
    state.counters["pull_conflitti_ms"] = ms_da(t);
    t = std::chrono::steady_clock::now();
    auto anteprima = sincro::righe_anteprima(lettura.righe_in_arrivo, conflitti);
    benchmark::DoNotOptimize(anteprima);
    state.counters["anteprima_righe_ms"] = ms_da(t);
    t = std::chrono::steady_clock::now();
    deve(b.exec("BEGIN"));
    auto esito = deve(sincro::applica_righe(b, sincro::ordina_per_applicazione(lettura.righe_in_arrivo)));
    state.counters["pull_applica_ms"] = ms_da(t);
    t = std::chrono::steady_clock::now();
    deve(b.exec("INSERT INTO progress_package (package_uid, project_id, project_fingerprint, created_at, content_hash, "
                "signature) SELECT 'bench', id, sync_fingerprint, '', '', '' FROM project ORDER BY id LIMIT 1"));
    deve(sincro::registra_basi(b, esito.scritte, "bench"));
    state.counters["pull_stati_ricevuti_ms"] = ms_da(t);
    t = std::chrono::steady_clock::now();
    deve(b.exec("COMMIT"));
    state.counters["pull_commit_ms"] = ms_da(t);
    fs::remove_all(s.cartella);
  }
}
BENCHMARK(BM_Fasi10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
