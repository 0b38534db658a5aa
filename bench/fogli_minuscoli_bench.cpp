// Spreadsheets of a few kilobytes that claim much more, read the way plan import reads them (the sheet, then its
// rows as texts): a header and one value at ALL19999; one 8 MiB shared string in 10 and in 100 cells; one 8 MiB
// number format in 400 cells.
//
// Measured on the shared 8-core build machine, Release build, through `invoke inspect_plan_file` (time and peak
// memory of the whole process): before the reader kept only filled cells and pointed into shared texts, the far
// cell cost 1.8 s and 2.98 GB, the shared string in 100 cells 1.4 s and 1.65 GB, the format in 400 cells 12 s and
// 3.29 GB; now 0.01 s and 8 MB, 0.07 s and 24 MB (refused: more than 128 MiB of text shown), 0.10 s and 37 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "formati/foglio.h"
#include "formati/tabella.h"
#include "tests/formati/fogli_minuscoli.h"

namespace {

using fogli_minuscoli::cella_lontana;
using fogli_minuscoli::formato_in_celle;
using fogli_minuscoli::stringa_in_celle;

void leggi(benchmark::State& stato, const std::string& xlsx) {
  const LimitiFoglio limiti;
  for (auto _ : stato) {
    auto c = apri_cartella_ooxml(xlsx, limiti);
    if (!c) continue;
    auto f = c->leggi_foglio(std::size_t{0});
    if (!f) continue;
    auto righe = righe_foglio(*f, limiti.celle_righe);
    benchmark::DoNotOptimize(righe);
  }
  stato.counters["byte_file"] = static_cast<double>(xlsx.size());
}

void CellaLontana(benchmark::State& s) { leggi(s, cella_lontana()); }
void StringaInDieciCelle(benchmark::State& s) { leggi(s, stringa_in_celle(10)); }
void StringaInCentoCelle(benchmark::State& s) { leggi(s, stringa_in_celle(100)); }
void FormatoInQuattrocentoCelle(benchmark::State& s) { leggi(s, formato_in_celle(400)); }

BENCHMARK(CellaLontana)->Unit(benchmark::kMillisecond);
BENCHMARK(StringaInDieciCelle)->Unit(benchmark::kMillisecond);
BENCHMARK(StringaInCentoCelle)->Unit(benchmark::kMillisecond);
BENCHMARK(FormatoInQuattrocentoCelle)->Unit(benchmark::kMillisecond);

}  // namespace
