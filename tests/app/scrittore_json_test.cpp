// The reply writer must write exactly what the JSON library writes for the same values: the page and the tests
// compare replies as text, and a list written row by row must not read differently from one built as a tree.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "app/comandi/scrittore_json.h"

namespace {

std::string scritto(const auto& scrivi) {
  ScrittoreJson w;
  scrivi(w);
  return std::move(w).prendi().testo;
}

TEST(ScrittoreJson, NumeriComeLaLibreria) {
  std::vector<double> casi{0.0, -0.0, 1.0, 3.0, -3.5, 0.1, 1e-7, 1e21, 123456789.125, 2.5e-308,
                           std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                           std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  for (int i = 0; i < 2000; ++i) casi.push_back(std::round(d(rng) * 100.0) / 100.0);
  for (int i = 0; i < 2000; ++i) casi.push_back(d(rng));
  for (double x : casi) {
    SCOPED_TRACE(x);
    EXPECT_EQ(scritto([&](ScrittoreJson& w) { w.valore(x); }), codifica_risposta(Json(x)));
  }
  for (int64_t n : {int64_t{0}, int64_t{-1}, int64_t{42}, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max()}) {
    EXPECT_EQ(scritto([&](ScrittoreJson& w) { w.valore(n); }), codifica_risposta(Json(n)));
  }
}

TEST(ScrittoreJson, TestiComeLaLibreria) {
  struct Caso {
    const char* nome;
    std::string testo;
  };
  const Caso casi[] = {
      {"vuoto", ""},
      {"semplice", "Getto solaio"},
      {"virgolette_e_barre", "a \"b\" \\ c / d"},
      {"controlli", std::string("\b\f\n\r\t\x01\x1f", 7) + std::string(1, '\0') + "x"},
      {"del", "a\x7f" "b"},
      {"accenti_ed_euro", "Attività — 1.000 €"},
      {"quattro_byte", "\xF0\x9F\x8F\x97 gru"},
      {"utf8_troncato", "abc\xE2\x82"},
      {"byte_isolato", "x\xFFy"},
      {"surrogato", "\xED\xA0\x80"},
      {"lungo_troppo", "\xC0\xAF"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(scritto([&](ScrittoreJson& w) { w.valore(c.testo); }), codifica_risposta(Json(c.testo)));
  }
}

TEST(ScrittoreJson, StrutturaAnnidataComeUnAlbero) {
  Json atteso = Json::object();
  atteso["lista"] = Json::array({Json::object({{"a", 1}, {"b", nullptr}}), Json::object(), Json::array()});
  atteso["vuota"] = Json::array();
  atteso["x"] = 2.5;
  atteso["parte"] = Json::object({{"k", "v"}});
  atteso["ultimo"] = true;
  const std::string testo = scritto([](ScrittoreJson& w) {
    w.inizio_oggetto();
    w.chiave("lista");
    w.inizio_lista();
    w.inizio_oggetto();
    w.campo("a", 1);
    w.campo("b", std::optional<double>{});
    w.fine_oggetto();
    w.inizio_oggetto();
    w.fine_oggetto();
    w.inizio_lista();
    w.fine_lista();
    w.fine_lista();
    w.chiave("vuota");
    w.inizio_lista();
    w.fine_lista();
    w.campo("x", std::optional<double>{2.5});
    w.campo("parte", Json::object({{"k", "v"}}));
    w.campo("ultimo", true);
    w.fine_oggetto();
  });
  EXPECT_EQ(testo, codifica_risposta(atteso));
}

}  // namespace

// Room reserved from a sample of the first rows never shows in the text, whatever the announced count against the
// rows that really come (fewer, as many, more, none).
TEST(ScrittoreJson, LaStimaDelleRigheNonCambiaIlTesto) {
  struct Caso {
    const char* nome;
    std::size_t annunciate;
    std::size_t scritte;
  };
  const Caso casi[] = {
      {"nessuna annunciata", 0, 300}, {"meno del campione", 10, 10},  {"esatte", 500, 500},
      {"piu del previsto", 70, 2000}, {"meno del previsto", 5000, 80}, {"nessuna scritta", 100, 0},
  };
  auto lista = [](ScrittoreJson& w, std::size_t annunciate, std::size_t scritte) {
    w.inizio_lista();
    if (annunciate) w.prevedi_elementi(annunciate);
    for (std::size_t i = 0; i < scritte; ++i) {
      w.inizio_oggetto();
      w.campo("uid", std::to_string(i));
      w.campo("nome", std::string(i % 37, 'x'));
      w.campo("pct", static_cast<double>(i) / 7.0);
      w.fine_oggetto();
      w.elemento_scritto();
    }
    w.fine_lista();
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(scritto([&](ScrittoreJson& w) { lista(w, c.annunciate, c.scritte); }),
              scritto([&](ScrittoreJson& w) { lista(w, 0, c.scritte); }));
  }
}

TEST(ScrittoreJson, ChiaviComeLaLibreria) {
  for (const std::string k : {"uid", "", "a\"b", "barra\\", "riga\nnuova", "attività", "x\xFFy"}) {
    SCOPED_TRACE(k);
    Json atteso = Json::object();
    atteso[k] = 1;
    EXPECT_EQ(scritto([&](ScrittoreJson& w) {
                w.inizio_oggetto();
                w.campo(k, 1);
                w.fine_oggetto();
              }),
              codifica_risposta(atteso));
  }
}

namespace {

// Decimals of 1 to 17 significant digits at every scale, read by the C library (the double nearest each), and their
// neighbours: the values whose forms the fast number writer finds by itself, and those it must leave to the library.
std::vector<double> decimali_da_testo(std::mt19937_64& rng, int quanti) {
  std::vector<double> out;
  std::uniform_int_distribution<int> cifre(1, 17), scala(-12, 24);
  for (int i = 0; i < quanti; ++i) {
    const int n = cifre(rng);
    std::string testo;
    for (int k = 0; k < n; ++k) testo.push_back(static_cast<char>('0' + rng() % 10));
    testo += "e" + std::to_string(scala(rng) - n);
    const double x = std::strtod(testo.c_str(), nullptr);
    out.push_back(x);
    out.push_back(std::nextafter(x, 0.0));
    out.push_back(std::nextafter(x, std::numeric_limits<double>::infinity()));
  }
  return out;
}

}  // namespace

// Every number as the library writes it, one by one and as a whole list, in each family of values: those the writer
// lays out from its own digits (short decimals in [1e-5, 1e15)) and those it hands to the library, and the borders
// between them.
TEST(ScrittoreJson, NumeriDiOgniFamigliaComeLaLibreria) {
  struct Caso {
    const char* nome;
    std::vector<double> valori;
  };
  std::mt19937_64 rng(61);
  std::vector<Caso> casi;
  casi.push_back({"tabella",
                  {0.0, -0.0, 0.1, -0.1, 1e-7, 123456789.125, 1.0, 3.0, -3.0, 1.0 / 3.0, 2.675, 1.005, 4.35, 1234.56,
                   0.30000000000000004, 1e-5, 9.99e-6, 1e-4, 0.00012, 0.001, 1e14, 1e15, 999999999999999.0,
                   999999999999999.9, 1e16, 1e17, 1e21, 1e22, 1e23, 123456789012345.6, 12345678901234.56,
                   9007199254740993.0, 4503599627370496.0, 4503599627370495.5, 65536.0, 0.5, 0.125, 1e300, 2.5e-308,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::epsilon()}});
  Caso centesimi{"centesimi", {}};
  for (int k = -20000; k < 400000; ++k) centesimi.valori.push_back(k / 100.0);
  casi.push_back(std::move(centesimi));
  Caso frazioni{"frazioni", {}};
  for (int k = 0; k <= 100000; ++k) frazioni.valori.push_back(k / 100000.0);
  for (int k = 1; k <= 2000; ++k) frazioni.valori.push_back(1.0 / k);
  casi.push_back(std::move(frazioni));
  casi.push_back({"decimali_da_testo", decimali_da_testo(rng, 150000)});
  Caso potenze{"potenze_e_vicini", {}};
  for (int e = -40; e <= 70; ++e) {
    for (double x : {std::ldexp(1.0, e), std::strtod(("1e" + std::to_string(e / 3)).c_str(), nullptr)}) {
      double giu = x, su = x;
      for (int k = 0; k < 4; ++k) {
        potenze.valori.push_back(giu);
        potenze.valori.push_back(su);
        giu = std::nextafter(giu, 0.0);
        su = std::nextafter(su, std::numeric_limits<double>::infinity());
      }
    }
  }
  casi.push_back(std::move(potenze));
  Caso interi{"interi", {}};
  for (int k = 0; k < 20000; ++k) interi.valori.push_back(static_cast<double>(static_cast<int64_t>(rng() >> (rng() % 64))));
  casi.push_back(std::move(interi));
  Caso casuali{"casuali", {}};
  std::uniform_real_distribution<double> d(-1e7, 1e7);
  for (int k = 0; k < 50000; ++k) {
    casuali.valori.push_back(d(rng));
    casuali.valori.push_back(std::bit_cast<double>(rng()));  // every exponent, NaN and infinities too
  }
  casi.push_back(std::move(casuali));

  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    int diversi = 0;
    Json lista = Json::array();
    for (double x : c.valori) {
      lista.push_back(x);
      const std::string atteso = codifica_risposta(Json(x));
      const std::string scritto_qui = scritto([&](ScrittoreJson& w) { w.valore(x); });
      if (scritto_qui != atteso && ++diversi <= 5) {
        ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << ": " << scritto_qui << " against " << atteso;
      }
    }
    EXPECT_EQ(diversi, 0);
    EXPECT_EQ(scritto([&](ScrittoreJson& w) { w.lista_numeri(c.valori); }), codifica_risposta(lista));
  }
  // A list of numbers among other values takes its commas like any other value.
  EXPECT_EQ(scritto([](ScrittoreJson& w) {
              const std::vector<double> vuota, due{0.25, 1e-7};
              w.inizio_lista();
              w.lista_numeri(vuota);
              w.valore(1);
              w.lista_numeri(due);
              w.valore_json(R"("x")");
              w.fine_lista();
            }),
            R"([[],1,[0.25,1e-07],"x"])");
}

// A text encoded once and written many times reads as the text written each time.
TEST(ScrittoreJson, TestoCodificatoUnaVolta) {
  for (const std::string t : {"", "uid", "a\"b\\c", "riga\nnuova", "attività", "x\xFFy", "\xF0\x9F\x8F\x97"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(ScrittoreJson::testo_json(t), codifica_risposta(Json(t)));
    EXPECT_EQ(scritto([&](ScrittoreJson& w) {
                w.inizio_lista();
                w.valore_json(ScrittoreJson::testo_json(t));
                w.valore(t);
                w.fine_lista();
              }),
              codifica_risposta(Json::array({t, t})));
  }
}

// Lists whose numbers are kept by key, over several rounds in which a key's value stays, changes, turns to -0.0 from
// 0.0 (equal, but written otherwise) or to a NaN: each list reads exactly as the library writes it.
TEST(ScrittoreJson, NumeriTenutiPerChiaveComeLaLibreria) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> giri{
      {0.0, 1.0, nan, 0.5, 1e-7},
      {-0.0, 1.0, nan, 0.25, 1e-7},
      {0.0, 2.0, 3.0, 0.25, std::numeric_limits<double>::infinity()},
      {0.0, 2.0, -nan, 1.0 / 3.0, 1e21},
  };
  const std::vector<uint32_t> chiavi{0, 1, 2, 3, 4};
  MemoriaNumeri memoria(chiavi.size());
  for (std::size_t g = 0; g < giri.size(); ++g) {
    SCOPED_TRACE(g);
    Json atteso = Json::array();
    for (double x : giri[g]) atteso.push_back(x);
    EXPECT_EQ(scritto([&](ScrittoreJson& w) { w.lista_numeri(giri[g], chiavi, memoria); }), codifica_risposta(atteso));
  }
  // Keys in any order, some left out: each number still has its own text.
  const std::vector<double> valori{4.5, 0.1};
  const std::vector<uint32_t> sparse{4, 0};
  EXPECT_EQ(scritto([&](ScrittoreJson& w) { w.lista_numeri(valori, sparse, memoria); }), "[4.5,0.1]");
}
