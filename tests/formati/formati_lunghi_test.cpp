// Number formats as long as the bounds allow, shared by many styles (Office Open XML) or by many cells (.xls): each
// format is worked out once, so such a workbook reads as its cells say, in time that follows the file's size.
#include <gtest/gtest.h>

#include <fstream>

#include "formati/foglio.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/biff_prova.h"
#include "tests/formati/zip_prova.h"

namespace {

struct CasoFormato {
  const char* nome;
  std::string codice;
  TipoCella tipo;
};

// Long codes of every kind, each walked symbol by symbol: a month (a run of m), an elapsed time (m after [h]), a
// percentage behind a run of digits, a plain number.
std::vector<CasoFormato> codici_lunghi(std::size_t n) {
  return {
      {"mese", std::string(n, 'm'), TipoCella::data},
      {"ore_trascorse", "[h]:" + std::string(n, 'm'), TipoCella::durata},
      {"percento", std::string(n, '0') + "%", TipoCella::percentuale},
      {"numero", std::string(n, '#'), TipoCella::numero},
  };
}

TEST(FormatiLunghi, UnFormatoLungoInMoltiStili) {
  const auto casi = codici_lunghi(2u << 20);
  constexpr std::size_t kStili = 40000;
  std::string stili = "<numFmts count=\"4\">";
  for (std::size_t k = 0; k < casi.size(); ++k)
    stili += "<numFmt numFmtId=\"" + std::to_string(164 + k) + "\" formatCode=\"" + casi[k].codice + "\"/>";
  stili += "</numFmts><cellXfs count=\"" + std::to_string(kStili) + "\">";
  for (std::size_t i = 0; i < kStili; ++i) stili += "<xf numFmtId=\"" + std::to_string(164 + i % casi.size()) + "\"/>";
  stili += "</cellXfs>";
  // One cell per kind in the first styles and one in the last ones: style i shows format 164 + i % 4.
  std::string riga = "<row r=\"1\">";
  std::vector<std::size_t> stile_di;
  for (std::size_t k = 0; k < casi.size(); ++k) stile_di.push_back(k);
  for (std::size_t k = 0; k < casi.size(); ++k) stile_di.push_back(kStili - casi.size() + k);
  for (std::size_t c = 0; c < stile_di.size(); ++c)
    riga += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + "1\" s=\"" + std::to_string(stile_di[c]) +
            "\"><v>0.5</v></c>";
  riga += "</row>";

  auto cartella = apri_cartella_ooxml(xlsx_prova({{"S", riga}}, {}, stili));
  ASSERT_TRUE(cartella.has_value()) << cartella.error();
  auto f = cartella->leggi_foglio(0);
  ASSERT_TRUE(f.has_value()) << f.error();
  const auto& r = f->righe.at(0);
  ASSERT_EQ(r.size(), stile_di.size());
  for (std::size_t c = 0; c < stile_di.size(); ++c) {
    const CasoFormato& caso = casi[stile_di[c] % casi.size()];
    SCOPED_TRACE(std::string(caso.nome) + " nello stile " + std::to_string(stile_di[c]));
    EXPECT_EQ(r[c].tipo, caso.tipo);
    EXPECT_EQ(r[c].numero, 0.5);
    EXPECT_EQ(r[c].formato, caso.codice);
  }
}

TEST(FormatiLunghi, UnFormatoLungoInMolteCelleXls) {
  namespace bp = biff_prova;
  // A FORMAT record holds one code of up to a record's size.
  const auto casi = codici_lunghi(60000);
  bp::Cartella xls;
  for (std::size_t k = 0; k < casi.size(); ++k) {
    xls.formati.emplace_back(static_cast<uint16_t>(164 + k), casi[k].codice);
    xls.xf.push_back(static_cast<uint16_t>(164 + k));
  }
  constexpr uint16_t kRighe = 10000;
  std::string celle;
  for (uint16_t r = 0; r < kRighe; ++r)
    for (uint16_t k = 0; k < casi.size(); ++k) celle += bp::numero(r, k, k, 0.5);
  xls.fogli = {bp::Foglio{"Piano", celle}};
  CartellaTemporanea cartella;
  const std::string p = cartella.file("lunghi.xls");
  std::ofstream(p, std::ios::binary) << bp::file_composto(bp::flusso(xls));

  auto c = apri_cartella(p);
  ASSERT_TRUE(c.has_value()) << c.error();
  auto f = c->leggi_foglio(0);
  ASSERT_TRUE(f.has_value()) << f.error();
  ASSERT_EQ(f->righe.size(), kRighe);
  ASSERT_EQ(f->righe.piene().size(), std::size_t{kRighe} * casi.size());
  for (std::size_t r : {std::size_t{0}, std::size_t{kRighe} - 1}) {
    for (std::size_t k = 0; k < casi.size(); ++k) {
      SCOPED_TRACE(std::string(casi[k].nome) + " alla riga " + std::to_string(r));
      const Cella& cella = f->righe.at(r).at(k);
      EXPECT_EQ(cella.tipo, casi[k].tipo);
      EXPECT_EQ(cella.numero, 0.5);
      EXPECT_EQ(cella.formato, casi[k].codice);
    }
  }
}

}  // namespace
