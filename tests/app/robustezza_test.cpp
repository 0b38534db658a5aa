// Hostile input at the command boundary: files that hold no database, and JSON nested beyond any real need.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/comandi/dispatcher.h"
#include "tests/db/aiuto_db.h"

namespace fs = std::filesystem;

namespace {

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
      {"crea_utente", "crea_utente",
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
