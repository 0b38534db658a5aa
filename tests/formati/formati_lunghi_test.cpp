// Number formats as long as the bounds allow, shared by many styles (Office Open XML) or by many cells (.xls): each
// format is worked out once, so such a workbook reads as its cells say, in time that follows the file's size.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string_view>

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

// The rules of a format's kind read symbol by symbol, as plainly as they are said (foglio.h): what the reader
// answers for any code must be this.
namespace piano {

template <class F>
void simboli(std::string_view c, F&& f) {
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char ch = c[i];
    if (ch == '"') {
      const auto j = c.find('"', i + 1);
      if (j == std::string_view::npos) return;
      i = j;
    } else if (ch == '\\' || ch == '_' || ch == '*') {
      ++i;
    } else if (ch == '[') {
      const auto j = c.find(']', i + 1);
      if (j == std::string_view::npos) return;
      const std::string_view dentro = c.substr(i + 1, j - i - 1);
      if (!dentro.empty() && std::string_view("hHmMsS").find(dentro[0]) != std::string_view::npos) {
        f('[');
        f(static_cast<char>(dentro[0] | 0x20));
      }
      i = j;
    } else {
      f(ch);
    }
  }
}

// 'd' a date, 'o' a time or duration, 0 neither.
char genere(std::string_view codice) {
  std::string tutti;
  simboli(codice, [&](char ch) { tutti += ch == '[' ? '[' : static_cast<char>(ch | 0x20); });
  std::string s;
  for (std::size_t i = 0; i < tutti.size(); ++i) {
    if (tutti.compare(i, 5, "am/pm") == 0) {
      i += 4;
    } else if (tutti.compare(i, 3, "a/p") == 0) {
      i += 2;
    } else if (std::string_view("[dmyhs").find(tutti[i]) != std::string_view::npos) {
      s += tutti[i];
    }
  }
  bool data = false, ora = false;
  char prima = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool trascorso = s[i] == '[';
    if (trascorso) {
      if (++i >= s.size()) break;
      ora = true;
    }
    const char ch = s[i];
    if (ch == 'd' || ch == 'y') {
      data = true;
    } else if (ch == 'h' || ch == 's') {
      ora = true;
    } else if (ch == 'm' && !trascorso) {
      std::size_t j = i;
      while (j + 1 < s.size() && s[j + 1] == 'm') ++j;
      const char dopo = j + 1 < s.size() ? (s[j + 1] == '[' && j + 2 < s.size() ? s[j + 2] : s[j + 1]) : 0;
      if (prima == 'h' || dopo == 's')
        ora = true;
      else
        data = true;
      i = j;
    }
    prima = ch;
  }
  return data ? 'd' : ora ? 'o' : 0;
}

bool percento(std::string_view codice) {
  bool p = false;
  simboli(codice, [&](char ch) { p = p || ch == '%'; });
  return p;
}

}  // namespace piano

// Every code of up to four symbols from the letters that matter, and many longer ones at random: the same kinds.
TEST(FormatiLunghi, OgniCodiceBreveComeLeRegole) {
  const std::string_view lettere = "dDmMyhHsS[]\"\\_*%0:/aApP\x0f\x05 ";
  std::vector<std::string> codici{""};
  for (std::size_t lunghezza = 1, da = 0; lunghezza <= 4; ++lunghezza) {
    const std::size_t a = codici.size();
    for (std::size_t i = da; i < a; ++i)
      for (char ch : lettere) codici.push_back(codici[i] + ch);
    da = a;
  }
  // Longer ones made of the pieces format codes are made of.
  const std::vector<std::string_view> pezzi{
      "am/pm", "AM/PM", "a/p", "A/P", "am/p", "d", "dd", "mmm", "m", "M", "yy", "h", "hh", "ss", "s", "[h]", "[mm]",
      "[s]", "[H", "\"d\"", "\"", "\\m", "_m", "*h", "%", "0", ".0", ":", "/", "-", " ", "[Red]", "[$-410]", "@", ";",
      "\x0f", "[", "]"};
  std::mt19937 caso(61);
  for (int i = 0; i < 200000; ++i) {
    std::string c;
    for (std::size_t k = caso() % 8 + 1; k > 0; --k) c += pezzi[caso() % pezzi.size()];
    codici.push_back(std::move(c));
  }
  std::size_t diversi = 0;
  for (const std::string& c : codici) {
    const char g = piano::genere(c);
    if (formato_data(c) != (g == 'd') || formato_durata(c) != (g == 'o') || formato_percento(c) != piano::percento(c)) {
      if (++diversi <= 5) ADD_FAILURE() << "codice «" << c << "»";
    }
  }
  EXPECT_EQ(diversi, 0u);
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
