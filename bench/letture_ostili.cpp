// Files made to hold the readers, each next to a plain file of the same inflated size read by the same reader:
//
//   - the workbooks of a few kilobytes whose bzip2 parts inflate to one tag of 250 MB or 64 MB of '>' in
//     styles.xml and of 128 MB in sheet1.xml, and one within the bound (12 MB);
//   - MS Project exports with one attribute of 64 MB and of 12 MB of '>';
//   - XML documents of 12 MB whose one long piece of markup is a comment, an instruction, a CDATA section, a value
//     holding quotes, a DOCTYPE, a reference; text of line feeds and of entity references (many short events); a DTD
//     declaring 2,000 attributes of an element that the document then uses 250,000 times.
//
// Each line gives the outcome of the hostile file, the processor time of the hostile and of the plain reading
// (medians of a few runs, taking turns), their ratio, the megabytes expat scanned in each (lavoro_xml(), a token
// held across calls counted at every call) and the peak memory of each reading, input included, in a process of its
// own. The machine's load is printed before and after.
//
//   letture_ostili [RUNS]     default: 3
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/misura.h"
#include "formati/foglio.h"
#include "formati/piano.h"
#include "formati/xml.h"
#include "tests/formati/zip_grandi.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMega = 1u << 20;

using zip_grandi::Metodo;

const std::string kProgetto = "<?xml version=\"1.0\"?><Project xmlns=\"http://schemas.microsoft.com/project\">";
const std::string kTask = "<Tasks><Task><UID>1</UID><Name>Scavo</Name></Task></Tasks></Project>";

struct Ascolto : LettoreXml {
  void apri(std::string_view, const char**) override {}
  void chiudi(std::string_view) override {}
  void testo(std::string_view) override {}
};

// One shape: how its hostile and its plain input are made and read. `leggi` answers the outcome's sentence ("" when
// read).
struct Forma {
  std::string nome;
  uint64_t gonfio;  // the bytes the hostile input inflates to
  std::function<std::string(bool ostile)> fai;
  std::function<std::string(const std::string& ingresso)> leggi;
};

std::string leggi_cartella(const std::string& xlsx) {
  auto c = apri_cartella_ooxml(xlsx);
  if (!c) return c.error();
  auto f = c->leggi_foglio(0);
  return f ? "" : f.error();
}

std::string leggi_xml(const std::string& d) {
  Ascolto l;
  for (std::size_t i = 0; i < d.size(); i += 64 * 1024)
    if (!l.analizza(std::string_view(d).substr(i, 64 * 1024), i + 64 * 1024 >= d.size())) return l.descrizione();
  return "";
}

// The input of an MSPDI shape is the path of its file, written once.
std::string leggi_mspdi(const std::string& percorso) {
  auto p = leggi_piano(percorso);
  return p ? "" : p.error();
}

Forma forma_cartella(std::string nome, uint64_t mega, bool negli_stili) {
  auto fai = [mega, negli_stili](bool ostile) {
    using namespace zip_grandi;
    return negli_stili ? xlsx(stili_lunghi(mega, ostile), foglio_corto(), Metodo::bzip2)
                       : xlsx(stili_corti(), foglio_lungo(mega, ostile), Metodo::bzip2);
  };
  return {std::move(nome), mega * kMega, fai, leggi_cartella};
}

Forma mspdi(std::string nome, uint64_t mega, const fs::path& cartella) {
  auto fai = [mega, cartella, nome](bool ostile) {
    const std::string percorso = (cartella / (nome + (ostile ? "-ostile.xml" : "-piano.xml"))).string();
    if (!fs::exists(percorso)) {
      std::ofstream out(percorso, std::ios::binary);
      out << kProgetto << (ostile ? "<Title a=\"" : "<Title>");
      const std::string blocco(kMega, ostile ? '>' : 'a');
      for (uint64_t i = 0; i < mega; ++i) out << blocco;
      out << (ostile ? "\"/>" : "</Title>") << kTask;
    }
    return percorso;
  };
  return {std::move(nome), mega * kMega, fai, leggi_mspdi};
}

Forma xml(std::string nome, std::string prima, std::string unita, std::string dopo, uint64_t mega) {
  auto fai = [=](bool ostile) {
    const std::size_t n = mega * kMega;
    if (!ostile) return "<r>" + std::string(n + prima.size() + dopo.size() - 7, 'a') + "</r>";
    std::string d = prima;
    d.reserve(n + prima.size() + dopo.size() + unita.size());
    while (d.size() < prima.size() + n) d += unita;
    return d + dopo;
  };
  return {std::move(nome), mega * kMega, fai, leggi_xml};
}

// A DTD declaring `attributi` attributes of <c>, then `tag` of <c/>; the plain document has the tags alone, and
// letters for the DTD's bytes.
Forma attributi_dichiarati(std::size_t attributi, std::size_t tag) {
  auto fai = [=](bool ostile) {
    std::string dtd = "<!DOCTYPE r [<!ATTLIST c";
    for (std::size_t i = 0; i < attributi; ++i) dtd += " a" + std::to_string(i) + " CDATA \"v\"";
    dtd += ">]>";
    std::string corpo = "<r>";
    for (std::size_t i = 0; i < tag; ++i) corpo += "<c/>";
    corpo += "</r>";
    return ostile ? dtd + corpo : "<!--" + std::string(dtd.size() - 7, 'a') + "-->" + corpo;
  };
  return {"dtd_" + std::to_string(attributi) + "_attributi_" + std::to_string(tag) + "_tag", 0, fai, leggi_xml};
}

std::vector<Forma> forme(const fs::path& cartella) {
  std::vector<Forma> f;
  f.push_back(forma_cartella("xlsx_bzip2_stili_250MB", 250, true));
  f.push_back(forma_cartella("xlsx_bzip2_stili_64MB", 64, true));
  f.push_back(forma_cartella("xlsx_bzip2_foglio_128MB", 128, false));
  f.push_back(forma_cartella("xlsx_bzip2_stili_12MB", 12, true));
  f.push_back(mspdi("mspdi_attributo_64MB", 64, cartella));
  f.push_back(mspdi("mspdi_attributo_12MB", 12, cartella));
  f.push_back(xml("commento_12MB", "<r><!--", "> ", "--></r>", 12));
  f.push_back(xml("istruzione_12MB", "<r><?pi ", "> ", "?></r>", 12));
  f.push_back(xml("cdata_12MB", "<r><![CDATA[", "<>", "]]></r>", 12));
  f.push_back(xml("virgolette_12MB", "<r><x a='", "\">", "'/></r>", 12));
  f.push_back(xml("doctype_12MB", "<!DOCTYPE r [<!--", "> ", "-->]><r/>", 12));
  f.push_back(xml("riferimento_12MB", "<r>&", "a", ";</r>", 12));
  f.push_back(xml("testo_di_righe_12MB", "<r>", "\n", "</r>", 12));
  f.push_back(xml("testo_di_riferimenti_12MB", "<r>", "&amp;", "</r>", 12));
  f.push_back(attributi_dichiarati(2000, 250000));
  return f;
}

std::string breve(std::string s) {
  if (s.empty()) return "letto";
  if (s.size() > 62) s = s.substr(0, 59) + "...";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // One reading in a process of its own, for its peak memory: `--una FORMA|ostile|CARTELLA`.
  if (argc == 3 && std::strcmp(argv[1], "--una") == 0) {
    const std::string a = argv[2];
    const auto b1 = a.find('|'), b2 = a.find('|', b1 + 1);
    const std::string nome = a.substr(0, b1);
    for (const auto& f : forme(a.substr(b2 + 1))) {
      if (f.nome != nome) continue;
      const std::string ingresso = f.fai(a.substr(b1 + 1, b2 - b1 - 1) == "ostile");
      (void)f.leggi(ingresso);
      return 0;
    }
    return 1;
  }
  // Started before this program holds any input: the processes it starts are measured from their own start.
  misura::Lanciatore lanciatore(fs::read_symlink("/proc/self/exe").string());
  // The MS Project files are written into a folder of this run's own.
  std::string modello = (fs::temp_directory_path() / "orvana-letture-ostili-XXXXXX").string();
  if (!::mkdtemp(modello.data())) return 1;
  const fs::path cartella = modello;
  const auto tutte = forme(cartella);
  const int volte = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::printf("carico della macchina (1, 5, 15 min): %s\n", misura::carico().c_str());
  std::printf("%-30s %-44s %9s %9s %7s %14s %14s\n", "forma", "esito del file ostile", "ostile ms", "piano ms",
              "x tempo", "expat MB o/p", "picco MB o/p");
  for (const auto& f : tutte) {
    const std::string ostile = f.fai(true), piano = f.fai(false);
    std::string esito;
    LavoroXml lo{}, lp{};
    const auto lettura = [&](const std::string& ingresso, LavoroXml& lavoro, std::string& e) {
      const LavoroXml a = lavoro_xml();
      e = f.leggi(ingresso);
      const LavoroXml b = lavoro_xml();
      lavoro = {b.chiamate - a.chiamate, b.byte - a.byte, b.esaminati - a.esaminati};
      return std::size_t{1};
    };
    std::string esito_piano;
    auto [t_ostile, t_piano] = misura::a_turno([&] { return lettura(ostile, lo, esito); },
                                               [&] { return lettura(piano, lp, esito_piano); }, volte);
    if (!esito_piano.empty())
      std::fprintf(stderr, "%s: il file piano non è letto: %s\n", f.nome.c_str(), esito_piano.c_str());
    const auto picco = [&](const char* quale) {
      return static_cast<double>(lanciatore.picco("--una", f.nome + "|" + quale + "|" + cartella.string())) / 1048576.0;
    };
    const auto mb = [](uint64_t b) { return static_cast<double>(b) / 1048576.0; };
    std::printf("%-30s %-44s %9.0f %9.0f %7.2f %6.1f/%-7.1f %6.1f/%-7.1f\n", f.nome.c_str(), breve(esito).c_str(),
                t_ostile.cpu, t_piano.cpu, t_ostile.cpu / t_piano.cpu, mb(lo.esaminati), mb(lp.esaminati),
                picco("ostile"), picco("piana"));
    std::fflush(stdout);
  }
  std::printf("carico della macchina (1, 5, 15 min): %s\n", misura::carico().c_str());
  std::error_code ec;
  fs::remove_all(cartella, ec);
  return 0;
}
