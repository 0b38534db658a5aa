// What opening a project file costs. Every command pays for BM_AperturaFileAggiornato; BM_SoloSqlite is the part
// that SQLite itself takes (open, the parse of the schema that any first query pays, close), so the difference is this program's own work.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "evm-db/apertura.h"
#include "evm-db/progetto.h"

namespace {

namespace fs = std::filesystem;

std::string cartella_bench() {
  std::string modello = (fs::temp_directory_path() / "orvana-bench-XXXXXX").string();
  return ::mkdtemp(modello.data());
}

std::string file_aggiornato(const std::string& cartella) {
  const std::string p = cartella + "/aggiornato.evmproj";
  auto db = apri_database(p, ModoApertura::crea);
  if (!db || !progetto::crea_progetto_manuale(*db, "Bench")) std::abort();
  return p;
}

void BM_AperturaFileAggiornato(benchmark::State& state) {
  const std::string cartella = cartella_bench();
  const std::string p = file_aggiornato(cartella);
  { auto prima = apri_connessione(p); }  // the identity is written once, outside the measure
  for (auto _ : state) {
    auto conn = apri_connessione(p);
    if (!conn) state.SkipWithError(conn.error().c_str());
    benchmark::DoNotOptimize(conn);
  }
  fs::remove_all(cartella);
}
BENCHMARK(BM_AperturaFileAggiornato)->Unit(benchmark::kMicrosecond);

void BM_SoloSqlite(benchmark::State& state) {
  const std::string cartella = cartella_bench();
  const std::string p = file_aggiornato(cartella);
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM user_profile", -1, &st, nullptr);
    sqlite3_step(st);
    benchmark::DoNotOptimize(sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  fs::remove_all(cartella);
}
BENCHMARK(BM_SoloSqlite)->Unit(benchmark::kMicrosecond);

// A new file: the 36 migrations and the default account's password hash.
void BM_PrimaAperturaFileNuovo(benchmark::State& state) {
  const std::string cartella = cartella_bench();
  int n = 0;
  for (auto _ : state) {
    const std::string p = cartella + "/nuovo" + std::to_string(n++) + ".evmproj";
    auto db = apri_database(p, ModoApertura::crea);
    if (!db) state.SkipWithError(db.error().c_str());
    benchmark::DoNotOptimize(db);
  }
  fs::remove_all(cartella);
}
BENCHMARK(BM_PrimaAperturaFileNuovo)->Unit(benchmark::kMillisecond);

}  // namespace
