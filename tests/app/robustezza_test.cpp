// Hostile input at the command boundary: files that hold no database, and JSON nested beyond any real need.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/lettura_argomenti.h"
#include "app/comandi/profondita_json.h"
#include "tests/app/aiuto_invoke.h"
#include "tests/db/aiuto_db.h"

namespace fs = std::filesystem;

namespace {

std::string annidato(std::size_t livelli, std::string_view dentro = "") {
  return std::string(livelli, '[') + std::string(dentro) + std::string(livelli, ']');
}

TEST(JsonAnnidato, IlLimiteContaSoloParentesiFuoriDaiTesti) {
  struct Caso {
    const char* nome;
    std::string testo;
    bool troppo;
  };
  const Caso casi[] = {
      {"Limite", annidato(512), false},
      {"OltreIlLimite", annidato(513), true},
      {"OggettiEListe", std::string(300, '[') + std::string(300, '{'), true},
      {"DentroUnTesto", "{\"a\": \"" + std::string(2000, '[') + "\"}", false},
      {"VirgoletteEscape", "{\"a\": \"\\\"" + std::string(2000, '{') + "\"}", false},
      {"Vuoto", "", false},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(json_troppo_annidato(c.testo), c.troppo);
  }
}

TEST(JsonAnnidato, IlDispatcherRifiutaPrimaDiDecodificare) {
  const std::string frase = "JSON annidato oltre 512 livelli: non accettato";
  auto profondo = smista_comando("versione_app", annidato(100000));
  ASSERT_TRUE(profondo.has_value());
  ASSERT_FALSE(profondo->has_value());
  EXPECT_EQ(profondo->error(), frase);
  auto appena = smista_comando("versione_app", annidato(512));
  ASSERT_TRUE(appena && *appena);
  EXPECT_EQ(**appena, "\"2.3.0\"");
  auto oggetto = smista_comando("elenca_task", "{\"percorso\": " + annidato(600) + "}");
  ASSERT_TRUE(oggetto.has_value());
  EXPECT_EQ(oggetto->error(), frase);
  // A name that matches nothing is still the caller's to answer.
  EXPECT_FALSE(smista_comando("nessun_comando", annidato(100000)).has_value());
}

TEST(JsonAnnidato, InvokeRifiutaSuRigaDiComandoENelLotto) {
  CartellaTemporanea dir;
  // One command-line argument holds at most 128 KiB: 60,000 levels fit.
  auto [codice, uscita] = esegui_invoke(dir, {"versione_app", annidato(60000)}, "");
  EXPECT_EQ(codice, 1);
  EXPECT_EQ(uscita, "\"JSON annidato oltre 512 livelli: non accettato\"\n");

  const std::string lotto =
      "{\"cmd\": \"versione_app\", \"args\": " + annidato(100000) + "}\n" + "{\"cmd\": \"versione_app\"}\n";
  auto [codice_lotto, righe] = esegui_invoke(dir, {"--batch"}, lotto);
  EXPECT_EQ(codice_lotto, 0);
  EXPECT_EQ(righe, "{\"errore\":\"JSON annidato oltre 512 livelli: non accettato\"}\n{\"ok\":\"2.3.0\"}\n");
}

// Argument text that is not JSON is refused with the parser's reason, not read as "no arguments" and answered with
// a missing key. No text at all still means no arguments, and valid JSON of any kind still reaches the command.
TEST(ArgomentiNonJson, LaFraseNominaLaCausaVera) {
  CartellaTemporanea dir;
  const std::string p = dir.file("n.evmproj");
  struct Caso {
    const char* nome;
    std::string testo;
    std::string errore;
  } casi[] = {
      {"oggetto_interrotto", "{bad",
       "gli argomenti del comando `nuovo_progetto` non sono JSON valido: parse error at line 1, column 2: syntax error "
       "while parsing object key - invalid literal; last read: '{b'; expected string literal"},
      {"numero_fuori_scala", "{\"percorso\": \"" + p + "\", \"nome\": 1e400}",
       "gli argomenti del comando `nuovo_progetto` non sono JSON valido: number overflow parsing '1e400'"},
      {"numero_solo", "1e400",
       "gli argomenti del comando `nuovo_progetto` non sono JSON valido: number overflow parsing '1e400'"},
      {"testo_vuoto", "", "manca l'argomento obbligatorio `percorso` del comando `nuovo_progetto`"},
      {"json_senza_chiavi", "[1]", "manca l'argomento obbligatorio `percorso` del comando `nuovo_progetto`"},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = smista_comando("nuovo_progetto", c.testo);
    ASSERT_TRUE(r.has_value());
    ASSERT_FALSE(r->has_value()) << **r;
    EXPECT_EQ(r->error(), c.errore);
  }
  EXPECT_FALSE(fs::exists(p));
  // A name that matches nothing is still the caller's to answer, whatever its arguments.
  EXPECT_FALSE(smista_comando("nessun_comando", "{bad").has_value());
  auto [codice, uscita] = esegui_invoke(dir, {"nuovo_progetto", "{bad"}, "");
  EXPECT_EQ(codice, 1);
  EXPECT_NE(uscita.find("non sono JSON valido"), std::string::npos) << uscita;
}

// The arguments' reader builds the value the JSON library's parser builds, text by text, and refuses what it refuses.
TEST(ArgomentiLetti, StessoValoreDelParserDellaLibreria) {
  const std::vector<std::string> testi{
      "{}", "[]", "1", "-7", "18446744073709551615", "2.5e-3", "\"è\\u00e8\"", "null", "true",
      "{\"a\":1,\"b\":{\"c\":[1,2,{}],\"a\":[]},\"a\":3}",  // a repeated key: first place, last value
      "{\"a\":{\"b\":1},\"a\":{\"c\":2},\"z\":[[],[[]],{\"x\":null}]}",
      " { \"righe\" : [ {\"pert\": 1.5, \"sigma\": 0.1}, {\"pert\": 2} ], \"vuoto\": {} } ",
      annidato(512, "7"),
      "{bad", "[1,]", "{\"a\":}", "1 2", "\"\\ud800\"", "{\"a\":1e400}", ""};
  for (const std::string& t : testi) {
    SCOPED_TRACE(t.substr(0, 80));
    const Json libreria = Json::parse(t, nullptr, false);
    const std::optional<Json> letto = leggi_json_argomenti(t);
    ASSERT_EQ(letto.has_value(), !libreria.is_discarded());
    if (letto) {
      EXPECT_EQ(letto->dump(), libreria.dump());
    }
  }
}

// Text handed over to the dispatcher (let go once parsed, its parsed form once decoded) is answered exactly as text
// that is only read: the reply, each refusal's sentence, and nothing for a name that matches no command.
TEST(TestoCeduto, StesseRisposteDelTestoLetto) {
  CartellaTemporanea dir;
  const std::string p = dir.file("ceduto.evmproj");
  const std::string nuovo = "{\"percorso\": \"" + p + "\", \"nome\": \"Ceduto\"}";
  struct Caso {
    const char* nome;
    const char* comando;
    std::string testo;
  } casi[] = {
      {"risposta", "versione_app", "{}"},
      {"testo_vuoto", "versione_app", ""},
      {"json_non_valido", "nuovo_progetto", "{bad"},
      {"annidato", "versione_app", annidato(600)},
      {"argomento_mancante", "nuovo_progetto", "{}"},
      {"progetto_creato", "nuovo_progetto", nuovo},
      {"progetto_esistente", "nuovo_progetto", nuovo},
      {"lettura_dopo_la_decodifica", "elenca_task", "{\"percorso\": \"" + p + "\"}"},
      {"comando_sconosciuto", "nessun_comando", "{}"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // The created project is made by the handed-over text; the read one then answers the same project.
    auto ceduto = smista_comando_ceduto(c.comando, std::string(c.testo));
    auto letto = std::string_view(c.nome) == "progetto_creato" ? ceduto : smista_comando(c.comando, c.testo);
    ASSERT_EQ(ceduto.has_value(), letto.has_value());
    if (!ceduto) continue;
    ASSERT_EQ(ceduto->has_value(), letto->has_value());
    EXPECT_EQ(*ceduto ? **ceduto : ceduto->error(), *letto ? **letto : letto->error());
  }
  EXPECT_TRUE(fs::exists(p));
}

RispostaComando chiama(const std::string& nome, const Json& argomenti) {
  auto r = smista_comando_json(nome, argomenti);
  EXPECT_TRUE(r.has_value()) << nome << " not in the table";
  return r ? *r : RispostaComando(std::unexpected(std::string("?")));
}

// An existing empty file is not a project: reading and writing commands alike refuse it and leave it empty, where
// they once wrote a whole database into it before refusing.
TEST(FileVuoto, RifiutatoSenzaScrivereNulla) {
  CartellaTemporanea dir;
  const std::string vuoto = dir.file("vuoto.evmproj");
  std::ofstream(vuoto).close();
  struct Caso {
    const char* nome;
    const char* comando;
    Json args;
  };
  const Caso casi[] = {
      {"apri_progetto", "apri_progetto", Json::object()},
      {"elenca_task", "elenca_task", Json::object()},
      {"crea_task", "crea_task", {{"input", {{"nome", "Scavo"}}}}},
      {"crea_utente",
       "crea_utente",
       {{"attoreId", 1}, {"uid", "x"}, {"nome", "X"}, {"password", "segreta"}, {"ruoli", {"supervisore"}}}},
      {"ricalcola_problemi", "ricalcola_problemi", {{"source", "motore"}, {"problemi", Json::array()}}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    Json args = c.args;
    args["percorso"] = vuoto;
    auto r = chiama(c.comando, args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "il file non contiene un progetto");
    EXPECT_EQ(fs::file_size(vuoto), 0u);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.percorso()), fs::directory_iterator()), 1);
}

// The commands that make a new file still refuse a path where something, even an empty file, already stands.
TEST(FileVuoto, NuovoProgettoNonLoSovrascrive) {
  CartellaTemporanea dir;
  const std::string vuoto = dir.file("vuoto.evmproj");
  std::ofstream(vuoto).close();
  auto r = chiama("nuovo_progetto", {{"percorso", vuoto}, {"nome", "Nuovo"}});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(fs::file_size(vuoto), 0u);
}

}  // namespace
