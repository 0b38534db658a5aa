// A workbook's parts compressed with every method the ZIP library reads here are read alike; a part it cannot read
// (a method it does not know, a password, damaged data) refuses the workbook with a sentence in the program's words
// that names the part.
#include <gtest/gtest.h>

#include <string>

#include "formati/foglio.h"
#include "tests/formati/zip_grandi.h"

namespace {

using zip_grandi::Metodo;

std::string cartella(Metodo m) {
  return zip_grandi::xlsx(
      {{"<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>"}},
      {{"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c "
        "r=\"A1\"><v>7</v></c></row></sheetData></worksheet>"}},
      m);
}

// The offsets of part `nome` in the package: its local header and its entry in the directory.
struct Posto {
  std::size_t locale = 0, elenco = 0;
};

Posto posto(const std::string& z, const std::string& nome) {
  Posto p;
  const std::string locale("PK\x03\x04", 4), elenco("PK\x01\x02", 4);
  p.locale = z.find(locale);
  while (z.compare(p.locale + 30, nome.size(), nome) != 0) p.locale = z.find(locale, p.locale + 4);
  p.elenco = z.find(elenco);
  while (z.compare(p.elenco + 46, nome.size(), nome) != 0) p.elenco = z.find(elenco, p.elenco + 4);
  return p;
}

TEST(PartiCompresse, MetodiNotiLettiGuastiNelleParoleDelProgramma) {
  const std::string parte = "xl/workbook.xml";
  struct Caso {
    const char* nome;
    Metodo metodo;
    void (*guasta)(std::string& z, const Posto& p);
    std::string errore;  // empty: read
  };
  const Caso casi[] = {
      {"deflate", Metodo::deflate, [](std::string&, const Posto&) {}, ""},
      {"bzip2", Metodo::bzip2, [](std::string&, const Posto&) {}, ""},
      {"metodo_sconosciuto", Metodo::deflate,
       [](std::string& z, const Posto& p) { z[p.locale + 8] = z[p.elenco + 10] = 14; },  // LZMA
       "metodo di compressione non supportato"},
      {"cifrata", Metodo::deflate,
       [](std::string& z, const Posto& p) {
         z[p.locale + 6] = static_cast<char>(z[p.locale + 6] | 1);
         z[p.elenco + 8] = static_cast<char>(z[p.elenco + 8] | 1);
       },
       "parte cifrata con una password"},
      {"somma_di_controllo", Metodo::deflate,
       [](std::string& z, const Posto& p) {
         z[p.locale + 14] = static_cast<char>(z[p.locale + 14] ^ 1);
         z[p.elenco + 16] = static_cast<char>(z[p.elenco + 16] ^ 1);
       },
       "dati danneggiati (la somma di controllo non torna)"},
      {"deflate_guasto", Metodo::deflate,
       [](std::string& z, const Posto& p) { z[p.locale + 30 + 15] = z[p.locale + 30 + 15 + 1] = '\xFF'; },
       "dati compressi non validi"},
      {"bzip2_guasto", Metodo::bzip2,
       [](std::string& z, const Posto& p) {
         char& c = z[p.locale + 30 + 15 + 6];  // inside the block's first bytes
         c = static_cast<char>(c ^ 0x55);
       },
       "dati compressi non validi"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    std::string z = cartella(c.metodo);
    c.guasta(z, posto(z, parte));
    auto r = apri_cartella_ooxml(z);
    if (c.errore.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      auto f = r->leggi_foglio(0);
      ASSERT_TRUE(f.has_value()) << f.error();
      EXPECT_EQ(f->righe.at(0).at(0).numero, 7);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), "parte «" + parte + "» non leggibile: " + c.errore);
    }
  }
}

}  // namespace
