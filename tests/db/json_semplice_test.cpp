/*
 * Runs a table of texts through both the quick reader and Json::parse, and asks for two things:
 * the quick reader takes or leaves each text as the table says, and whatever it takes equals the
 * general reader's value. An empty optional means the text was left, which covers malformed input
 * as well as valid input such as a repeated key. A second test gives the quick reader a hundred
 * keys in rising and then in falling order, to show that order decides whether a large object is
 * taken.
 */
#include "base/json_semplice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fuzz/json_identici.h"

namespace {

struct Caso {
  const char* nome;
  std::string testo;
  bool preso;  // the quick road takes it
};

// The last two rows bracket the depth limit: 64 nested arrays are taken, 65 are left.
const Caso kCasi[] = {
    {"RigaCompatta",
     R"({"cost":1250.75,"duration_days":9,"global_uid":"01a2","name":"Scavo \"A\"\\1\/2","parent_task_id":null})", true},
    {"ChiaviNonOrdinate", R"({"z":1,"a":2,"m":[1,{"b":true,"a":false}]})", true},
    {"Vuoti", R"({"a":{},"b":[],"c":""})", true},
    {"SpaziOvunque", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ", true},
    {"Numeri", R"([0,-0,-0.0,1.5e3,1E-5,18446744073709551615,-9223372036854775808,12345678901234567890])", true},
    {"Utf8", "{\"n\":\"Attivit\xc3\xa0 \xe2\x82\xac \xf0\x9f\x8f\x97\"}", true},
    {"EscapeCorti", R"(["\b\f\n\r\t"])", true},
    {"Scalare", "42", true},
    // The general reader's business: repeated keys, \u escapes, numbers it turns into reals, and every error.
    {"ChiaveRipetuta", R"({"a":1,"b":2,"a":3})", false},
    {"ChiaveRipetutaInFondo", R"({"x":{"a":1,"a":2}})", false},
    {"EscapeUnicode", R"({"a":"\u00e8"})", false},
    {"InteroOltre64Bit", "18446744073709551616", false},
    {"NegativoOltre64Bit", "-9223372036854775809", false},
    {"RealeInfinito", "1e400", false},
    {"ZeroIniziale", "01", false},
    {"VirgolaFinale", "[1,]", false},
    {"PuntoSenzaCifre", "1.", false},
    {"TestoDopo", "{} x", false},
    {"NonChiuso", R"({"a":1)", false},
    {"Controllo", "[\"a\x01\"]", false},
    {"Utf8Troncato", "[\"\xc3\"]", false},
    {"Utf8Lungo", "[\"\xc0\x80\"]", false},
    {"Surrogato", "[\"\xed\xa0\x80\"]", false},
    {"OltreU10FFFF", "[\"\xf4\x90\x80\x80\"]", false},
    {"Bom", "\xef\xbb\xbf{}", false},
    {"Vuoto", "", false},
    {"TroppoProfondo", std::string(65, '[') + std::string(65, ']'), false},
    {"ProfonditaMassima", std::string(64, '[') + std::string(64, ']'), true},
};

TEST(JsonSemplice, DaLoStessoDelLettoreGeneraleOSiFaDaParte) {
  for (const auto& c : kCasi) {
    SCOPED_TRACE(c.nome);
    auto rapido = leggi_json_semplice(c.testo);
    EXPECT_EQ(rapido.has_value(), c.preso);
    // With exceptions turned off a bad text gives a discarded value instead of throwing, so
    // malformed rows can pass through the same loop.
    Json generale = Json::parse(c.testo, nullptr, false);
    if (rapido) {
      ASSERT_FALSE(generale.is_discarded());
      EXPECT_TRUE(json_identici(*rapido, generale)) << rapido->dump() << " / " << generale.dump();
    }
  }
}

// An object with many members out of order is left to the general reader (the look for a repeated key would be
// quadratic); in order, it is taken whatever its size.
TEST(JsonSemplice, OggettoGrandeFuoriOrdineLasciatoAlLettoreGenerale) {
  std::string in_ordine = "{", fuori = "{";
  for (int i = 0; i < 100; ++i) {
    const std::string sep = i ? "," : "";
    char chiave[8];
    // Zero padding makes text order agree with number order: k009 sorts before k010, while a plain
    // k9 would sort after k10.
    std::snprintf(chiave, sizeof chiave, "k%03d", i);
    in_ordine += sep + "\"" + chiave + "\":" + std::to_string(i);
    std::snprintf(chiave, sizeof chiave, "k%03d", 99 - i);
    fuori += sep + "\"" + chiave + "\":" + std::to_string(i);
  }
  in_ordine += "}";
  fuori += "}";
  ASSERT_TRUE(leggi_json_semplice(in_ordine).has_value());
  EXPECT_TRUE(json_identici(*leggi_json_semplice(in_ordine), Json::parse(in_ordine)));
  EXPECT_FALSE(leggi_json_semplice(fuori).has_value());
}

}  // namespace
