/*
 * Checks the store that keeps a command's reply until it is fetched, and the functions that
 * rewrite a reply in plain ASCII. deposita returns a token; ritira takes the body by that token,
 * ritira_percorso by the path made of kPercorsoRisposte and the token. Taking a body removes it,
 * and a full store drops its oldest. The conversion tests need no store and compare text or parsed
 * values.
 */
#include "app/comandi/risposte_differite.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <string>

TEST(RisposteDifferite, UnaRispostaSiRitiraUnaVoltaSola) {
  DepositoRisposte d;
  // Three times the threshold, though deposita sets no minimum itself: the tests below store
  // bodies of a few bytes.
  std::string grande(kSogliaRispostaDifferita * 3, 'x');
  const std::string token = d.deposita(grande);
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(d.in_attesa(), 1u);
  auto corpo = d.ritira_percorso(std::string(kPercorsoRisposte) + token);
  ASSERT_TRUE(corpo.has_value());
  EXPECT_EQ(*corpo, grande);
  EXPECT_EQ(d.in_attesa(), 0u);
  // A token spent through the path is spent for ritira as well.
  EXPECT_FALSE(d.ritira(token).has_value());
}

TEST(RisposteDifferite, PercorsiETokenCheNonSonoDiUnaRisposta) {
  DepositoRisposte d;
  const std::string token = d.deposita("[1,2,3]");
  struct Caso {
    const char* nome;
    std::string percorso;
  };
  // The path must match in full: 31 of the 32 characters, a trailing slash or a missing leading
  // slash are each enough to refuse it.
  const Caso casi[] = {
      {"pagina dell'applicazione", "/index.html"},
      {"senza token", std::string(kPercorsoRisposte)},
      {"token diverso", std::string(kPercorsoRisposte) + std::string(32, '0')},
      {"token troncato", std::string(kPercorsoRisposte) + token.substr(0, 31)},
      {"token con coda", std::string(kPercorsoRisposte) + token + "/"},
      {"prefisso senza barra iniziale", std::string(kPercorsoRisposte.substr(1)) + token},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_FALSE(d.ritira_percorso(c.percorso).has_value());
  }
  // The refused paths took nothing away.
  EXPECT_EQ(d.ritira(token).value_or(""), "[1,2,3]");
}

TEST(RisposteDifferite, LaPiuVecchiaCedeIlPostoQuandoIlDepositoEPieno) {
  DepositoRisposte d(3);
  std::set<std::string> token;
  std::string primo = d.deposita("0");
  token.insert(primo);
  // The store holds three, so the third deposit of this loop, the fourth in all, pushes out "0".
  for (int i = 1; i < 4; ++i) token.insert(d.deposita(std::to_string(i)));
  EXPECT_EQ(token.size(), 4u) << "every token differs";
  EXPECT_EQ(d.in_attesa(), 3u);
  EXPECT_FALSE(d.ritira(primo).has_value());
}

// The body the page fetches parses to the very values of the command's reply, whatever its characters; a reply in
// ASCII already is the same text.
TEST(RisposteDifferite, IlCorpoDaPrendereHaGliStessiValoriDellaRisposta) {
  std::string grande = "[";
  for (int i = 0; i < 20000; ++i) {
    grande += "{\"id\":" + std::to_string(i) + ",\"nome\":\"Attivit\xc3\xa0 " + std::to_string(i) + "\",\"ac\":1250.5},";
  }
  // Turns the comma after the last object into the closing bracket, which makes the text valid
  // JSON.
  grande.back() = ']';
  struct Caso {
    const char* nome;
    std::string risposta;
  };
  const Caso casi[] = {
      {"solo ASCII", R"({"nome":"Fase 1","n":2.5,"v":null,"l":[true,false,-1e-7]})"},
      {"accenti e simboli", "{\"nome\":\"Attivit\xc3\xa0 \xe2\x82\xac\",\"note\":\"Perch\xc3\xa9 \\\"cos\xc3\xac\\\"\"}"},
      {"fuori dal piano base", "[\"\xf0\x9f\x98\x80\",\"a\\u00e0\"]"},
      {"chiave accentata", "{\"qualit\xc3\xa0\":1}"},
      {"grande", grande},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const std::string corpo = corpo_risposta_differita(c.risposta);
    // The cast matters where char is signed: a byte such as 0xC3 would be negative and pass the
    // comparison.
    EXPECT_TRUE(std::all_of(corpo.begin(), corpo.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }));
    EXPECT_EQ(nlohmann::json::parse(corpo), nlohmann::json::parse(c.risposta));
    if (std::all_of(c.risposta.begin(), c.risposta.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; })) {
      EXPECT_EQ(corpo, c.risposta);
    }
  }
}

TEST(RisposteDifferite, JsonInAsciiScriveComeEscapeOgniCaratterePastoAscii) {
  struct Caso {
    const char* nome;
    std::string ingresso;
    std::string atteso;
  };
  const Caso casi[] = {
      {"solo ASCII", R"({"nome":"Fase 1","n":2.5})", R"({"nome":"Fase 1","n":2.5})"},
      {"lettera accentata", "{\"nome\":\"Attivit\xc3\xa0\"}", R"({"nome":"Attivit\u00e0"})"},
      {"tre byte", "\"\xe2\x82\xac 5\"", R"("\u20ac 5")"},
      {"fuori dal piano base", "\"\xf0\x9f\x98\x80\"", R"("\ud83d\ude00")"},
      {"byte iniziale non valido", "\"a\xff" "b\"", "\"a\xff" "b\""},
      {"sequenza troncata in fondo", "\"\xc3", "\"\xc3"},
      {"continuazione mancante", "\"\xc3" "A\"", "\"\xc3" "A\""},
      {"forma troppo lunga", "\"\xc0\xaf\"", "\"\xc0\xaf\""},
      {"surrogato scritto in UTF-8", "\"\xed\xa0\x80\"", "\"\xed\xa0\x80\""},
      {"vuoto", "", ""},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(json_in_ascii(c.ingresso), c.atteso);
  }
}
