// Exporting and importing the workbook of a large project, each command next to its floor, in the same run:
//
//   - esporta_workbook next to a plain libzip writer of the same entries (the uncompressed parts of the workbook the
//     command wrote, read once beforehand, all held in memory) deflated at the level the command asks (zlib's default,
//     6, as the XLSX writer compresses its own parts), into a new file; with the command's peak memory in an `invoke`
//     process of its own (its maximum resident set less that of `versione_app`), arguments included, next to the
//     size of the XML it writes;
//   - importa_workbook next to a reader of the same entries that parses each one's XML with expat (handlers that
//     only count) and then creates a new project with `nuovo_progetto`, as the command creates its file (every
//     migration, the administrator's password hash).
//
// Wall and processor times are medians of a few runs, each command and its floor taking turns; on a shared machine
// the processor's ratio swings less.
// Projects of 10,000 and 50,000 activities with 100 checkpoints and 100 risks are made once per run in a folder of
// its own under the system's temporary folder, removed at the end.
//
//   workbook_grande [ATTIVITÀ…]     default: 10000 50000
#include <expat.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "bench/comando.h"
#include "bench/misura.h"
#include "evm-db/apertura.h"
#include "evm-db/sqlite.h"
#include "evm-db/workbook/archivio.h"

namespace fs = std::filesystem;

namespace {

DatiWorkbook dati(int n) {
  DatiWorkbook d;
  d.parametri.overhead = 12;
  d.parametri.contingency = 5;
  d.parametri.riserva_gestione = 8;
  d.parametri.soglia_verde = 95;
  d.parametri.soglia_gialla = 85;
  d.parametri.inizio = "2025-01-06";
  d.parametri.fine = "2026-12-31";
  d.parametri.buffer_giorni = 12;
  d.parametri.base_ev = "BAC con contingency";
  const NumeroGiorno lunedi = *giorno_da_testo("2025-01-06");
  for (int i = 1; i <= n; ++i) {
    // Figures with every digit a double has, as an engine's divisions leave them.
    const double k = static_cast<double>(i);
    d.attivita.push_back({"A" + std::to_string(i), "Attività " + std::to_string(i) + " & c.",
                          "Fase " + std::to_string(i % 9), "Squadra " + std::to_string(i % 40), 45 + k / 7.0,
                          2 + k / 3.0, 3 + k / 3.0, 5 + k / 3.0, 7.5, 1200 + k / 11.0, 300 + k / 13.0,
                          testo_da_giorno(lunedi + (i % 500)), "Filone " + std::to_string(i % 5)});
  }
  for (int i = 0; i < 100; ++i) {
    d.checkpoint.push_back({testo_da_giorno(lunedi + 7 * i), "settimana " + std::to_string(i), i / 100.0,
                            i / 110.0, 1000.0 * i / 3.0});
  }
  for (int i = 0; i < 100; ++i) {
    d.rischi.push_back({"Rischio " + std::to_string(i), 30, 10000 + i / 7.0, 1500 + i / 3.0, std::nullopt, 400});
  }
  return d;
}

// The values the page sends with an export: one map per activity and per checkpoint.
Json cache(const DatiWorkbook& d) {
  Json righe = Json::array();
  for (std::size_t i = 0; i < d.attivita.size(); ++i) {
    const auto& a = d.attivita[i];
    const double pert = (*a.o + 4 * *a.m + *a.p) / 6, dir = pert * *a.ore_giorno * *a.costo_orario;
    righe.push_back({{"pert", pert},
                     {"sigma", (*a.p - *a.o) / 6},
                     {"effortOre", pert * *a.ore_giorno},
                     {"costoPersone", dir},
                     {"diretto", dir + *a.materiali + *a.servizi_esterni},
                     {"indiretto", dir * 0.12},
                     {"attivita", dir * 1.12},
                     {"durata", pert},
                     {"fine", 45663 + pert},
                     {"pesoPct", 1.0 / static_cast<double>(d.attivita.size())}});
  }
  Json checkpoint = Json::array();
  for (std::size_t i = 0; i < d.checkpoint.size(); ++i) {
    const double x = static_cast<double>(i);
    checkpoint.push_back({{"pv", x * 1000 / 3}, {"ev", x * 990 / 3}, {"cv", x / 7}, {"sv", -x / 9}, {"cpi", 0.97},
                          {"spi", 1.01}, {"etc", x * 7}, {"eac", x * 11}, {"vac", x / 3}, {"tcpi", 1.02}});
  }
  return {{"righe", righe},
          {"sintesi", {{"effort", 1e6 / 3}, {"diretto", 2e7 / 3}, {"bac", 3e7 / 7}}},
          {"checkpoint", checkpoint},
          {"buffer", {{"stanziata", 1e5 / 3}, {"usata", 4e4 / 7}}}};
}

using misura::comando;

struct Voce {
  std::string nome, dati;
};

std::vector<Voce> voci(const std::string& percorso) {
  std::vector<Voce> out;
  int err = 0;
  zip_t* z = zip_open(percorso.c_str(), ZIP_RDONLY, &err);
  if (!z) std::exit(1);
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) std::exit(1);
    Voce v{st.name, std::string(static_cast<std::size_t>(st.size), '\0')};
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f || zip_fread(f, v.dati.data(), st.size) != static_cast<zip_int64_t>(st.size)) std::exit(1);
    zip_fclose(f);
    out.push_back(std::move(v));
  }
  zip_discard(z);
  return out;
}

// ----- the floors

std::size_t pavimento_scrittura(const std::vector<Voce>& vv, const std::string& dest) {
  fs::remove(dest);
  int err = 0;
  zip_t* z = zip_open(dest.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
  if (!z) std::exit(1);
  for (const Voce& v : vv) {
    zip_source_t* s = zip_source_buffer(z, v.dati.data(), v.dati.size(), 0);
    const zip_int64_t i = s ? zip_file_add(z, v.nome.c_str(), s, 0) : -1;
    if (i < 0 || zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_DEFLATE, 6) < 0) std::exit(1);
  }
  if (zip_close(z) != 0) std::exit(1);
  return static_cast<std::size_t>(fs::file_size(dest));
}

void XMLCALL conta_apri(void* d, const XML_Char*, const XML_Char**) { ++*static_cast<std::size_t*>(d); }
void XMLCALL conta_chiudi(void*, const XML_Char*) {}
void XMLCALL conta_testo(void* d, const XML_Char*, int n) { *static_cast<std::size_t*>(d) += static_cast<std::size_t>(n); }

std::size_t pavimento_lettura(const std::string& xlsx, const std::string& dest) {
  std::size_t conto = 0;
  int err = 0;
  zip_t* z = zip_open(xlsx.c_str(), ZIP_RDONLY, &err);
  if (!z) std::exit(1);
  std::vector<char> buf(1 << 16);
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    const std::string_view nome = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (!nome.ends_with(".xml") && !nome.ends_with(".rels")) continue;
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (!f) std::exit(1);
    XML_Parser x = XML_ParserCreate("UTF-8");
    XML_SetUserData(x, &conto);
    XML_SetElementHandler(x, conta_apri, conta_chiudi);
    XML_SetCharacterDataHandler(x, conta_testo);
    for (;;) {
      const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
      if (n < 0) std::exit(1);
      if (XML_Parse(x, buf.data(), static_cast<int>(n), n == 0) == XML_STATUS_ERROR) std::exit(1);
      if (n == 0) break;
    }
    XML_ParserFree(x);
    zip_fclose(f);
  }
  zip_discard(z);
  fs::remove(dest);
  if (!comando("nuovo_progetto", Json{{"percorso", dest}, {"nome", "Copia"}})) std::exit(1);
  return conto;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> dimensioni = misura::dimensioni(argc, argv, {10000, 50000});
  const std::string invoke = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "invoke").string();
  misura::Lanciatore lanciatore(invoke);
  const int64_t base = lanciatore.picco("versione_app", "{}");
  const fs::path cartella = fs::temp_directory_path() / ("orvana-bench-workbook-" + std::to_string(::getpid()));
  fs::create_directories(cartella);
  for (int n : dimensioni) {
    const std::string progetto = (cartella / ("p" + std::to_string(n) + ".evmproj")).string();
    if (!comando("nuovo_progetto", Json{{"percorso", progetto}, {"nome", "Bench"}})) return 1;
    const DatiWorkbook d = dati(n);
    {
      auto c = apri_connessione(progetto);
      if (!c) return 1;
      auto tx = Transaction::begin(c->db);
      if (!tx) return 1;
      auto r = salva_dati_workbook(c->db, c->project_id, d);
      if (!r || !tx->commit()) {
        std::cerr << (r ? "commit" : r.error()) << "\n";
        return 1;
      }
    }
    const Json valori = cache(d);
    const std::string xlsx = (cartella / "w.xlsx").string();
    const Json esporta{{"percorso", progetto}, {"destinazione", xlsx}, {"cache", valori}, {"opzioni", Json::object()}};
    const int volte = n > 20000 ? 3 : 5;
    // The arguments as the page sends them, as text made once: the command's time is its parsing and its work.
    const std::string testo_esporta = esporta.dump();
    const auto esporta_una = [&] {
      fs::remove(xlsx);
      auto r = smista_comando("esporta_workbook", testo_esporta);
      if (!r || !*r) {
        std::cerr << "esporta_workbook: " << (r ? r->error() : "unknown") << "\n";
        return std::size_t{0};
      }
      return (*r)->size();
    };
    // Once first, for the entries the floor writes; then the command and its floor take turns.
    if (esporta_una() == 0) return 1;
    std::size_t byte = 0;
    misura::Tempi esporta_t, pav_esporta;
    {
      const std::vector<Voce> vv = voci(xlsx);
      for (const Voce& v : vv) byte += v.dati.size();
      const std::string copia = (cartella / "copia.xlsx").string();
      std::tie(esporta_t, pav_esporta) =
          misura::a_turno(esporta_una, [&] { return pavimento_scrittura(vv, copia); }, volte);
    }
    double mem_esporta = 0;
    {
      const std::string file_args = (cartella / "args.json").string();
      std::FILE* f = std::fopen(file_args.c_str(), "wb");
      if (!f || std::fwrite(testo_esporta.data(), 1, testo_esporta.size(), f) != testo_esporta.size() ||
          std::fclose(f) != 0) {
        return 1;
      }
      fs::remove(xlsx);
      mem_esporta = static_cast<double>(lanciatore.picco_da_file("esporta_workbook", file_args) - base) / 1e6;
      if (!fs::exists(xlsx)) {
        std::cerr << "esporta_workbook in invoke: no file\n";
        return 1;
      }
      fs::remove(file_args);
    }

    const std::string nuovo = (cartella / "nuovo.evmproj").string();
    const Json importa{{"origine", xlsx}, {"destinazione", nuovo}, {"nome", "Copia"}};
    const std::string vuoto = (cartella / "vuoto.evmproj").string();
    const auto [importa_t, pav_importa] = misura::a_turno(
        [&] {
          fs::remove(nuovo);
          return comando("importa_workbook", importa);
        },
        [&] { return pavimento_lettura(xlsx, vuoto); }, volte);

    std::printf("\n%d activities, 100 checkpoints, 100 risks: %.1f MB of XML, %.1f MB file; load %s\n", n,
                static_cast<double>(byte) / 1e6, static_cast<double>(fs::file_size(xlsx)) / 1e6,
                misura::carico().c_str());
    std::printf("%-20s %10s %10s %10s %10s %7s %7s\n", "command", "ms", "cpu ms", "floor ms", "floor cpu", "ratio",
                "cpu");
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %7.2f %7.2f\n", "esporta_workbook", esporta_t.ms, esporta_t.cpu,
                pav_esporta.ms, pav_esporta.cpu, esporta_t.ms / pav_esporta.ms, esporta_t.cpu / pav_esporta.cpu);
    std::printf("%-20s %10.1f %10.1f %10.1f %10.1f %7.2f %7.2f\n", "importa_workbook", importa_t.ms, importa_t.cpu,
                pav_importa.ms, pav_importa.cpu, importa_t.ms / pav_importa.ms, importa_t.cpu / pav_importa.cpu);
    std::printf("esporta_workbook peak memory %.1f MB (arguments included) = %.2fx the XML\n", mem_esporta,
                mem_esporta / (static_cast<double>(byte) / 1e6));
    std::fflush(stdout);
    fs::remove(progetto);
  }
  fs::remove_all(cartella);
  return 0;
}
