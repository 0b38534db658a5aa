// Every XML the readers take from outside is read, or refused, in time that follows its size, whatever its markup
// holds and however its parts are compressed. Time is never measured here: the work is what expat is made to scan
// (lavoro_xml(): the bytes it is given, plus, at every call, the bytes of a token it still holds from the calls
// before and scans again from its start), set against a plain document of the same size, so that a loaded machine
// passes as an idle one does. A reader that let expat scan a long tag again with every piece of the file makes that
// work grow with the square of the tag's length.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "formati/foglio.h"
#include "formati/mspdi.h"
#include "formati/piano.h"
#include "formati/xml.h"
#include "tests/db/aiuto_db.h"
#include "tests/formati/zip_grandi.h"

namespace {

constexpr std::size_t kMega = 1u << 20;
constexpr std::size_t kLimite = 16u << 20;  // the readers' bound on one piece of markup
const std::string kTroppoLunga = "elemento XML più lungo di 16777216 byte";

// A reader that only follows the events; `storia` notes them when asked to. Its bound on one piece of markup may be
// set lower than the readers' 16 MB, so that a shape can pass it in a small document.
struct Ascolto : LettoreXml {
  explicit Ascolto(std::size_t limite = kLimite) { marcatura_massima = limite; }
  bool annota = false;
  std::string storia;
  void apri(std::string_view nome, const char** attr) override {
    if (!annota) return;
    storia += "<" + std::string(nome);
    for (std::size_t i = 0; attr[i]; i += 2) storia += " " + std::string(attr[i]) + "=" + attr[i + 1];
    storia += ">";
  }
  void chiudi(std::string_view nome) override {
    if (annota) storia += "</" + std::string(nome) + ">";
  }
  void testo(std::string_view pezzo) override {
    if (annota) storia += pezzo;
  }
  void cdata(bool dentro) override {
    if (annota) storia += dentro ? "[" : "]";
  }
};

// The work of one reading, and how many bytes of the document had been handed over when it ended.
struct Lettura {
  LavoroXml lavoro;
  std::size_t dati = 0;
  bool ok = false;
  GuastoXml guasto = GuastoXml::nessuno;
  std::string descrizione;
};

LavoroXml meno(const LavoroXml& a, const LavoroXml& b) {
  return {a.chiamate - b.chiamate, a.byte - b.byte, a.esaminati - b.esaminati};
}

// `documento` handed over in pieces of `pezzo` bytes, as a file is read, until the reader refuses it.
Lettura leggi(const std::string& documento, std::size_t pezzo, std::size_t limite = kLimite) {
  Ascolto l(limite);
  Lettura r;
  const LavoroXml prima = lavoro_xml();
  r.ok = true;
  for (std::size_t i = 0; i < documento.size() && r.ok; i += pezzo) {
    const std::size_t n = std::min(pezzo, documento.size() - i);
    r.dati = i + n;
    r.ok = l.analizza(std::string_view(documento).substr(i, n), r.dati == documento.size());
  }
  r.lavoro = meno(lavoro_xml(), prima);
  r.guasto = l.guasto();
  r.descrizione = l.descrizione();
  return r;
}

// A shape of document: what comes before the long part, the unit it repeats, what comes after.
struct Forma {
  const char* nome;
  std::string_view prima, unita, dopo;
  GuastoXml esito;        // of a document whose long part stays within the bound
  bool marcatura = true;  // the long part is one piece of markup (text and a CDATA section's body are none)
};

// ASCII text as UTF-16LE, which expat reads whatever encoding it is asked for, once it sees it.
std::string utf16le(std::string_view ascii) {
  std::string u;
  for (char c : ascii) u += {c, '\0'};
  return u;
}
const std::string kUtf16Prima = "\xFF\xFE" + utf16le("<r><x a=\""), kUtf16Unita = utf16le(">"),
                  kUtf16Dopo = utf16le("\"/></r>");

const Forma kForme[] = {
    {"attributo_di_maggiori", "<r><x a=\"", ">", "\"/></r>", GuastoXml::nessuno},
    {"virgolette_nell_attributo", "<r><x a='", "\">", "'/></r>", GuastoXml::nessuno},
    {"attributo_di_riferimenti", "<r><x a=\"", "&gt;", "\"/></r>", GuastoXml::nessuno},
    {"commento", "<r><!--", "> ", "--></r>", GuastoXml::nessuno},
    {"istruzione", "<r><?pi ", "> ", "?></r>", GuastoXml::nessuno},
    {"dichiarazione_xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"", "   ", "?><r/>", GuastoXml::nessuno},
    {"doctype_con_commento", "<!DOCTYPE r [<!--", "> ", "-->]><r/>", GuastoXml::nessuno},
    {"doctype_con_istruzione", "<!DOCTYPE r [<?pi ", "> ", "?>]><r/>", GuastoXml::nessuno},
    {"doctype_con_letterale", "<!DOCTYPE r SYSTEM \"", ">", "\"><r/>", GuastoXml::nessuno},
    {"nome_lungo", "<r><", "a", "/></r>", GuastoXml::nessuno},
    {"riferimento_lungo", "<r>&", "a", ";</r>", GuastoXml::entita},
    {"nome_prima_della_radice", "<?xml version=\"1.0\"?>", "7", "<r/>", GuastoXml::sintassi},
    {"virgolette_prima_della_radice", "\"<r>", "a", "</r>", GuastoXml::sintassi},
    {"nome_dopo_la_radice", "<r/>", "a", "", GuastoXml::sintassi},
    {"utf16_attributo_di_maggiori", kUtf16Prima, kUtf16Unita, kUtf16Dopo, GuastoXml::nessuno},
    // A zero byte first: expat reads UTF-16BE, and U+7B7B is a name character (a reference to a parameter entity).
    {"utf16_nomi_prima_della_radice", std::string_view("\0%", 2), "{{", "", GuastoXml::sintassi},
    {"cdata", "<r><![CDATA[", "<>", "]]></r>", GuastoXml::nessuno, false},
    {"testo_di_maggiori", "<r>", ">", "</r>", GuastoXml::nessuno, false},
    {"testo_di_righe", "<r>", "\n", "</r>", GuastoXml::nessuno, false},
};

// Test names in failures, not the record's bytes.
void PrintTo(const Forma& f, std::ostream* os) { *os << f.nome; }

std::string documento(const Forma& f, std::size_t lunghezza) {
  std::string blocco;
  while (blocco.size() < 4096) blocco += f.unita;
  std::string d(f.prima);
  d.reserve(d.size() + lunghezza + blocco.size() + f.dopo.size());
  while (d.size() < f.prima.size() + lunghezza) d += blocco;
  return d += f.dopo;
}

// A plain document of `n` bytes: one element of letters.
std::string semplice(std::size_t n) { return "<r>" + std::string(n - 7, 'a') + "</r>"; }

class FormeXml : public testing::TestWithParam<Forma> {};

// Each shape with a long part of 3 MB, within the bound, read in the 64 KB pieces of a file: expat scans about
// what it scans of a plain document of the same size.
TEST_P(FormeXml, CostaQuantoUnDocumentoSemplice) {
  const Forma& f = GetParam();
  const std::string d = documento(f, 3 * kMega);
  const Lettura ostile = leggi(d, 64 * 1024);
  EXPECT_EQ(ostile.guasto, f.esito) << ostile.descrizione;
  const Lettura piana = leggi(semplice(d.size()), 64 * 1024);
  ASSERT_TRUE(piana.ok) << piana.descrizione;
  const double rapporto = static_cast<double>(ostile.lavoro.esaminati) / static_cast<double>(piana.lavoro.esaminati);
  EXPECT_LE(rapporto, 1.2) << "expat ha esaminato " << ostile.lavoro.esaminati << " byte contro "
                           << piana.lavoro.esaminati;
}

// The same shapes past a bound of 1 MB (the readers' own, 16 MB, is passed by the workbooks and the plan below):
// refused with the bound's sentence once the bound is passed, within a piece of reading, before the rest is read;
// expat has scanned no more than it was given.
TEST_P(FormeXml, OltreIlLimiteRifiutataAlLimite) {
  const Forma& f = GetParam();
  if (!f.marcatura) GTEST_SKIP() << "no markup to bound";
  const std::string d = documento(f, 3 * kMega);
  const Lettura r = leggi(d, 64 * 1024, kMega);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.guasto, GuastoXml::marcatura);
  EXPECT_EQ(r.descrizione, "elemento XML più lungo di 1048576 byte");
  EXPECT_LE(r.dati, kMega + 2 * 64 * 1024);
  EXPECT_LE(r.lavoro.esaminati, r.dati);
}

INSTANTIATE_TEST_SUITE_P(Forme, FormeXml, testing::ValuesIn(kForme),
                         [](const testing::TestParamInfo<Forma>& i) { return std::string(i.param.nome); });

// UTF-8 text as UTF-16 (little- or big-endian), after `bom`: characters of the Basic Multilingual Plane only.
std::string utf16(std::string bom, std::string_view utf8, bool be) {
  std::string u = std::move(bom);
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
    unsigned v = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
    for (std::size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    const char alto = static_cast<char>(v >> 8), basso = static_cast<char>(v & 0xFF);
    u += be ? std::string{alto, basso} : std::string{basso, alto};
    i += n;
  }
  return u;
}

// A document of every shape, short, in pieces of every size from one byte: the same events as read whole, and expat
// never holds more than the few bytes of a character or of "]]" cut by the end of a piece. Also after a byte-order
// mark, which the document may open with, and in UTF-16, with a mark and without.
TEST(LetturaXmlAPezzi, GliStessiEventiComunqueTagliata) {
  const std::string d =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!-- > -->  <?pi > ?> <!ELEMENT r ANY>]>\n<r a=\"x>'y\" b='\">'>"
      "t&amp;t&#62;<!-- a > b - ->--><?pi a>b?" "?><![CDATA[ <x> ]] ]>]]]><s\n/><s a='/'/>\xC3\xA8\xE2\x82\xAC]]</r >\n"
      "<!--e-->";
  for (const std::string& documento : {d, "\xEF\xBB\xBF" + d, utf16("\xFF\xFE", d, false), utf16("", d, true)}) {
    Ascolto intero;
    intero.annota = true;
    ASSERT_TRUE(intero.analizza_tutto(documento)) << intero.descrizione();
    for (std::size_t pezzo = 1; pezzo <= 12; ++pezzo) {
      SCOPED_TRACE("pezzi di " + std::to_string(pezzo) + " byte, " + std::to_string(documento.size()) + " in tutto");
      Ascolto l;
      l.annota = true;
      const LavoroXml prima = lavoro_xml();
      for (std::size_t i = 0; i < documento.size(); i += pezzo)
        ASSERT_TRUE(l.analizza(std::string_view(documento).substr(i, pezzo), i + pezzo >= documento.size()))
            << l.descrizione();
      const LavoroXml w = meno(lavoro_xml(), prima);
      EXPECT_EQ(l.storia, intero.storia);
      EXPECT_EQ(w.byte, documento.size());
      EXPECT_LE(w.esaminati - w.byte, 3 * w.chiamate);
    }
  }
}

// A DTD's attribute declarations are refused where they stand, as its entity declarations are: expat goes through
// every attribute declared for an element at each of its tags, so a few kilobytes of them multiply the cost of a
// sheet of small tags.
TEST(LetturaXmlDtd, AttributiDichiaratiRifiutati) {
  struct Caso {
    const char* nome;
    const char* documento;
    GuastoXml guasto;
    const char* descrizione;
  };
  const Caso casi[] = {
      {"predefinito", "<!DOCTYPE r [<!ATTLIST c a CDATA \"v\">]><r><c/></r>", GuastoXml::dichiarazione,
       "attributo «a» di «c» dichiarato nel documento"},
      {"implicito", "<!DOCTYPE r [<!ATTLIST c b CDATA #IMPLIED>]><r/>", GuastoXml::dichiarazione,
       "attributo «b» di «c» dichiarato nel documento"},
      {"identificativo", "<!DOCTYPE r [<!ATTLIST r i ID #IMPLIED>]><r/>", GuastoXml::dichiarazione,
       "attributo «i» di «r» dichiarato nel documento"},
      {"fisso_dopo_un_elemento", "<!DOCTYPE r [<!ELEMENT r ANY><!ATTLIST r f CDATA #FIXED \"1\">]><r/>",
       GuastoXml::dichiarazione, "attributo «f» di «r» dichiarato nel documento"},
      {"solo_elementi", "<!DOCTYPE r [<!ELEMENT r ANY><!-- ATTLIST -->]><r/>", GuastoXml::nessuno, ""},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    Ascolto l;
    EXPECT_EQ(l.analizza_tutto(c.documento), c.guasto == GuastoXml::nessuno);
    EXPECT_EQ(l.guasto(), c.guasto);
    EXPECT_EQ(l.descrizione(), c.descrizione);
  }
  auto piano = leggi_mspdi(
      "<!DOCTYPE Project [<!ATTLIST Task a CDATA \"1\">]><Project><Tasks><Task><UID>1</UID><Name>A</Name></Task>"
      "</Tasks></Project>");
  ASSERT_FALSE(piano.has_value());
  EXPECT_EQ(piano.error(), "XML non valido: attributo «a» di «Task» dichiarato nel documento");
}

// ---------------------------------------------------------------------------------------------------------------
// Workbooks whose parts are compressed with bzip2 or deflate

using zip_grandi::Metodo;
using zip_grandi::Pezzo;

using zip_grandi::foglio_corto;
using zip_grandi::foglio_lungo;
using zip_grandi::stili_corti;
using zip_grandi::stili_lunghi;

// Opens the workbook and reads its sheet: the error of the first that fails, and the work of both.
struct LetturaCartella {
  std::string errore;
  LavoroXml lavoro;
  std::string formato;  // the first style's number format, when the sheet was read
};

LetturaCartella leggi_cartella(std::string xlsx) {
  LetturaCartella r;
  const LavoroXml prima = lavoro_xml();
  auto c = apri_cartella_ooxml(std::move(xlsx));
  if (!c) {
    r.errore = c.error();
  } else if (auto f = c->leggi_foglio(0); !f) {
    r.errore = f.error();
  }
  r.lavoro = meno(lavoro_xml(), prima);
  return r;
}

// The issue's own files, each a few kilobytes, their parts inflating to 64–250 MB of '>' in one tag: refused with
// the bound's sentence once the bound is passed, expat given no more than the bound and a slice. A plain part of
// the same inflated size has every byte scanned, so each costs a small part of it.
TEST(CartellaCompressaOstile, RifiutataAlLimiteDellaMarcatura) {
  struct Caso {
    const char* nome;
    std::vector<Pezzo> stili, foglio;
    std::string errore;
  };
  const Caso casi[] = {
      {"stili_250MB", stili_lunghi(250, true), foglio_corto(), "parte «xl/styles.xml»: " + kTroppoLunga},
      {"stili_64MB", stili_lunghi(64, true), foglio_corto(), "parte «xl/styles.xml»: " + kTroppoLunga},
      {"foglio_128MB", stili_corti(), foglio_lungo(128, true), "parte «xl/worksheets/sheet1.xml»: " + kTroppoLunga},
  };
  for (const auto& c : casi) {
    for (Metodo m : {Metodo::bzip2, Metodo::deflate}) {
      SCOPED_TRACE(std::string(c.nome) + (m == Metodo::bzip2 ? " bzip2" : " deflate"));
      const std::string xlsx = zip_grandi::xlsx(c.stili, c.foglio, m);
      EXPECT_LT(xlsx.size(), 300u * 1024);
      const LetturaCartella r = leggi_cartella(xlsx);
      EXPECT_EQ(r.errore, c.errore);
      EXPECT_LE(r.lavoro.byte, kLimite + 2 * kMega);
      EXPECT_LE(r.lavoro.esaminati, r.lavoro.byte + 1024);
    }
  }
}

// The same shapes within the bound (6 MB), which a workbook may hold: read, each part scanned about as a plain
// part of the same inflated size is.
TEST(CartellaCompressaOstile, EntroIlLimiteCostaQuantoUnaSemplice) {
  for (Metodo m : {Metodo::bzip2, Metodo::deflate}) {
    SCOPED_TRACE(m == Metodo::bzip2 ? "bzip2" : "deflate");
    const LetturaCartella ostile = leggi_cartella(zip_grandi::xlsx(stili_lunghi(6, true), foglio_lungo(6, true), m));
    ASSERT_EQ(ostile.errore, "");
    const LetturaCartella piana = leggi_cartella(zip_grandi::xlsx(stili_lunghi(6, false), foglio_lungo(6, false), m));
    ASSERT_EQ(piana.errore, "");
    EXPECT_LE(static_cast<double>(ostile.lavoro.esaminati), 1.2 * static_cast<double>(piana.lavoro.esaminati))
        << ostile.lavoro.esaminati << " contro " << piana.lavoro.esaminati;
  }
  // The long code is the format's own, whole.
  const std::string testa = zip_grandi::kTestaFoglio.substr(0, zip_grandi::kTestaFoglio.find("<sheetData>"));
  auto c = apri_cartella_ooxml(zip_grandi::xlsx(
      stili_lunghi(6, true),
      {{testa + "<sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"><v>1</v></c></row></sheetData></worksheet>"}},
      Metodo::bzip2));
  ASSERT_TRUE(c.has_value()) << c.error();
  auto f = c->leggi_foglio(0);
  ASSERT_TRUE(f.has_value()) << f.error();
  EXPECT_EQ(f->righe.at(0).at(0).formato, std::string(6 * kMega, '>'));
}

// ---------------------------------------------------------------------------------------------------------------
// An MS Project export with one attribute of 64 MB of '>'

void scrivi(const std::string& percorso, const std::string& testa, char carattere, std::size_t n,
            const std::string& coda) {
  std::ofstream out(percorso, std::ios::binary);
  out << testa;
  const std::string blocco(kMega, carattere);
  for (std::size_t i = 0; i < n; i += kMega)
    out.write(blocco.data(), static_cast<std::streamsize>(std::min(kMega, n - i)));
  out << coda;
}

TEST(PianoXmlOstile, AttributoDi64MBRifiutatoAlLimite) {
  CartellaTemporanea cartella;
  const std::string testa = "<?xml version=\"1.0\"?><Project xmlns=\"http://schemas.microsoft.com/project\">";
  const std::string coda =
      "<Tasks><Task><UID>1</UID><Name>Scavo</Name></Task></Tasks></Project>";
  const std::string ostile = cartella.file("ostile.xml"), piano = cartella.file("piano.xml");
  scrivi(ostile, testa + "<Title a=\"", '>', 64 * kMega, "\"/>" + coda);
  scrivi(piano, testa + "<Title>", 'a', 64 * kMega + 3, "</Title>" + coda);

  const LavoroXml p0 = lavoro_xml();
  auto r = leggi_piano(ostile);
  const LavoroXml w_ostile = meno(lavoro_xml(), p0);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "XML non valido: " + kTroppoLunga);

  const LavoroXml p1 = lavoro_xml();
  auto s = leggi_piano(piano);
  const LavoroXml w_piano = meno(lavoro_xml(), p1);
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_EQ(s->tasks.size(), 1u);
  EXPECT_GE(w_piano.esaminati, 64 * kMega);
  // Refused once 16 MB of the tag were read: expat scanned a quarter of what it scans of the plain file.
  EXPECT_LE(w_ostile.esaminati, kLimite + 2 * kMega);
  EXPECT_LE(static_cast<double>(w_ostile.esaminati), 0.3 * static_cast<double>(w_piano.esaminati));
}

}  // namespace
