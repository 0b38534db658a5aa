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
#include "tests/formati/zip_prova.h"

namespace {

const std::string kLunga(8u << 20, 'x');

std::string cella_lontana() {
  return xlsx_prova({{"Piano", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Nome</t></is></c>"
                               "<c r=\"B1\" t=\"inlineStr\"><is><t>UID</t></is></c></row>"
                               "<row r=\"19999\"><c r=\"ALL19999\"><v>7</v></c></row>"}});
}

std::string stringa_in_celle(int n) {
  std::string righe;
  for (int i = 1; i <= n; ++i) righe += "<row r=\"" + std::to_string(i) + "\"><c t=\"s\"><v>0</v></c></row>";
  return xlsx_prova({{"S", righe}}, {"<t>" + kLunga + "</t>"});
}

std::string formato_in_celle(int n) {
  std::string righe;
  for (int i = 1; i <= n; ++i) righe += "<row r=\"" + std::to_string(i) + "\"><c s=\"1\"><v>5</v></c></row>";
  return xlsx_prova({{"S", righe}}, {},
                    "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + kLunga + "0.00\"/></numFmts>"
                    "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs>");
}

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
