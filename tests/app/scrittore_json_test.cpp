// The reply writer must write exactly what the JSON library writes for the same values: the page and the tests
// compare replies as text, and a list written row by row must not read differently from one built as a tree.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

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
