// The request rules of the app scheme over a small bundle packed the way embedgen packs it.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/asset/asset.h"
#include "app/comandi/permessi.h"

namespace {

// Checks how a request path becomes a status, a body and a MIME type, and which window labels and
// external addresses the app accepts. Sample texts are compressed here, collected with their
// original sizes in `Bundle` and served through `rispondi_richiesta_asset`, whose answer must
// equal the text that went in. The parameterised cases share one bundle, built on first use. The
// other tests run on an empty table, on the bundle embedded in this build, and on plain strings
// for the permission rules.
std::string comprimi(const std::string& s) {
  std::string out(BrotliEncoderMaxCompressedSize(s.size()) + 16, '\0');
  // `n` goes in as the buffer's capacity and comes back as the number of bytes written, so the
  // buffer must be cut to it or trailing zeros would follow the stream.
  size_t n = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, s.size(), reinterpret_cast<const uint8_t*>(s.data()), &n,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(n);
  return out;
}

const std::string kIndice = "<!doctype html><div id=\"root\"></div>";
const std::string kScript = "export const a = 1;";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "dati";
const std::string kFont = "wOF2 dati del font";
const std::string kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
const std::string kGuida = "<p>guida</p>";

struct Bundle {
  // Declared before `tabella`, whose initialiser reads it: members are built in declaration order.
  // The last element is plain text, so `/rotto.js` has a stream that fails to decompress.
  std::array<std::string, 7> compressi{comprimi(kScript), comprimi(kGuida), comprimi(kPng), comprimi(kFont),
                                        comprimi(kIndice), comprimi(kSvg), "non brotli"};
  // Sorted by path, as embedgen writes it.
  std::array<Asset, 7> tabella{{
      {"/assets/index-AbC.js", kScript.size(), compressi[0]},
      {"/aiuto/index.html", kGuida.size(), compressi[1]},
      {"/branding/favicon.png", kPng.size(), compressi[2]},
      {"/fonts/font.woff2", kFont.size(), compressi[3]},
      {"/index.html", kIndice.size(), compressi[4]},
      {"/logo.svg", kSvg.size(), compressi[5]},
      {"/rotto.js", 10, compressi[6]},
  }};
  Bundle() {
    // Needed for the order stated above: the list starts with `/assets/...`, but `/aiuto/...`
    // sorts before it because `i` precedes `s`.
    std::sort(tabella.begin(), tabella.end(), [](const Asset& a, const Asset& b) { return a.percorso < b.percorso; });
  }
};

struct CasoRichiesta {
  const char* nome;
  const char* percorso;
  const std::string* corpo;
  const char* mime;
};

class Richieste : public testing::TestWithParam<CasoRichiesta> {};

TEST_P(Richieste, Regole) {
  static const Bundle b;
  const auto& c = GetParam();
  auto r = rispondi_richiesta_asset(b.tabella, c.percorso);
  EXPECT_EQ(r.stato, 200);
  EXPECT_EQ(r.corpo, *c.corpo);
  EXPECT_EQ(r.mime, c.mime);
}

// A path with no match answers 200 with the index page, as do a path differing in case and a
// broken stream. `/aiuto/index` finds the file with `.html` added, `/aiuto` finds the folder's
// `index.html`, and `%2D` is read as `-`.
INSTANTIATE_TEST_SUITE_P(
    App, Richieste,
    testing::Values(CasoRichiesta{"radice", "/", &kIndice, "text/html"},
                    CasoRichiesta{"vuoto", "", &kIndice, "text/html"},
                    CasoRichiesta{"indice", "/index.html", &kIndice, "text/html"},
                    CasoRichiesta{"script", "/assets/index-AbC.js", &kScript, "text/javascript"},
                    CasoRichiesta{"maiuscole_diverse_vanno_alla_pagina", "/assets/index-abc.js", &kIndice, "text/html"},
                    CasoRichiesta{"percorso_ignoto", "/gantt/vista", &kIndice, "text/html"},
                    CasoRichiesta{"con_html_aggiunto", "/aiuto/index", &kGuida, "text/html"},
                    CasoRichiesta{"cartella_con_indice", "/aiuto", &kGuida, "text/html"},
                    CasoRichiesta{"barra_finale", "/aiuto/", &kGuida, "text/html"},
                    CasoRichiesta{"percentuale", "/assets/index%2DAbC.js", &kScript, "text/javascript"},
                    CasoRichiesta{"png_dai_primi_byte", "/branding/favicon.png", &kPng, "image/png"},
                    CasoRichiesta{"font_dai_primi_byte", "/fonts/font.woff2", &kFont, "application/font-woff"},
                    CasoRichiesta{"svg_per_estensione", "/logo.svg", &kSvg, "image/svg+xml"},
                    CasoRichiesta{"flusso_rotto_va_alla_pagina", "/rotto.js", &kIndice, "text/html"}),
    [](const testing::TestParamInfo<CasoRichiesta>& i) { return std::string(i.param.nome); });

// The fallback page must itself be in the table; with nothing to fall back on, the answer is 404.
TEST(Asset, SenzaPaginaDellApplicazioneÈUn404) {
  std::array<Asset, 0> vuoto{};
  EXPECT_EQ(rispondi_richiesta_asset(vuoto, "/index.html").stato, 404);
}

TEST(Asset, IlBundleIncorporatoSiDecomprime) {
  // The real bundle of this build: every entry decompresses to its recorded size.
  for (const auto& a : asset_incorporati()) {
    SCOPED_TRACE(std::string(a.percorso));
    auto d = decomprimi_asset(a);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->size(), a.dimensione);
  }
}

TEST(Permessi, FinestreELink) {
  struct C {
    const char* testo;
    bool finestra;
  };
  // `main` must match exactly, while `scheda-` is a case-sensitive prefix that may stand alone but
  // must open the label.
  for (const C& c : {C{"main", true}, C{"scheda-gantt-1700000000000", true}, C{"scheda-", true}, C{"Scheda-gantt", false},
                     C{"SCHEDA-x", false}, C{"mainx", false}, C{"altro-scheda-1", false}, C{"", false}}) {
    SCOPED_TRACE(c.testo);
    EXPECT_EQ(finestra_ammessa(c.testo), c.finestra);
  }
  struct L {
    const char* url;
    bool ammesso;
  };
  for (const L& l : {L{"https://example.org/a", true}, L{"http://x", true}, L{"mailto:a@b.it", true}, L{"tel:+39", true},
                     L{"file:///etc/passwd", false}, L{"javascript:alert(1)", false}, L{"HTTPS://x", false},
                     L{"ftp://x", false}}) {
    SCOPED_TRACE(l.url);
    EXPECT_EQ(url_esterno_ammesso(l.url), l.ammesso);
  }
  EXPECT_TRUE(pagina_dell_applicazione("app://localhost/index.html?screen=gantt"));
  EXPECT_FALSE(pagina_dell_applicazione("https://localhost/index.html"));
  EXPECT_FALSE(pagina_dell_applicazione("app://altrove/index.html"));
}

}  // namespace
