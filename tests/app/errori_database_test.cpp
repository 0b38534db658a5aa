// What the project commands answer when the database cannot do its part: a full disk under the project file, a file
// another process keeps locked past the wait. Each answers SQLite's own text, whatever the command, and leaves the
// project file as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/app/aiuto_evm.h"
#include "tests/db/aiuto_disco_pieno.h"

namespace fs = std::filesystem;

namespace {

struct Caso {
  const char* nome;
  const char* comando;
  const char* argomenti;  // JSON, without `percorso`
};

// Commands that write, each its own way: one row, a row with its children, a transaction of many, the parameters'
// row, a saved version.
const Caso kScritture[] = {
    {"crea_task", "crea_task", R"({"input": {"nome": "Getto", "durataGiorni": 3}})"},
    {"aggiorna_parametri", "aggiorna_parametri", R"({"contingencyPct": 5, "mgmtReservePct": 3, "timeBufferDays": 10})"},
    {"task_imposta_nome", "task_imposta_nome", R"({"id": 1, "nome": "Scavo a mano"})"},
    {"registra_avanzamento", "registra_avanzamento", R"({"uid": "1", "pct": 10})"},
    {"crea_wbs", "crea_wbs", R"({"codice": "1", "nome": "Opere"})"},
    {"kanban_crea_lavagna", "kanban_crea_lavagna", R"({"nome": "Impianti"})"},
    {"salva_versione", "salva_versione", "{}"},
};

class ErroriDatabase : public ProgettoEvm {
 protected:
  void SetUp() override {
    ProgettoEvm::SetUp();
    ok("crea_task", {{"input", {{"nome", "Scavo"}, {"durataGiorni", 5}}}});
  }
  [[nodiscard]] fs::path cartella() const { return fs::path(percorso()).parent_path(); }
};

}  // namespace

// A full disk under the project file: every writing command answers SQLite's own text, never a sentence of the hub's,
// and the file is as it was; with room again the same command goes through.
TEST_F(ErroriDatabase, DiscoPienoDaSQLiteATuttiIComandi) {
  for (const auto& k : kScritture) {
    SCOPED_TRACE(k.nome);
    {
      DiscoPieno pieno(cartella());
      EXPECT_EQ(fallisce(k.comando, Json::parse(k.argomenti)), "database or disk is full");
    }
    EXPECT_TRUE(chiama(k.comando, Json::parse(k.argomenti)).has_value());
  }
}

// A new project on a full disk answers the same text and leaves nothing at its path.
TEST_F(ErroriDatabase, NuovoProgettoSuDiscoPieno) {
  const std::string nuovo = (cartella() / "nuovo.evmproj").string();
  {
    DiscoPieno pieno(cartella());
    auto r = smista_comando_json("nuovo_progetto", Json{{"percorso", nuovo}, {"nome", "Diga"}});
    ASSERT_TRUE(r.has_value());
    ASSERT_FALSE(r->has_value()) << **r;
    EXPECT_EQ(r->error(), "database or disk is full");
  }
  EXPECT_FALSE(fs::exists(nuovo));
}

// Another process holds the file past the wait (shortened here): reads and writes alike end with SQLite's own
// "database is locked", and nothing is written.
TEST_F(ErroriDatabase, FileBloccatoDaSQLiteATuttiIComandi) {
  auto altro = apri_sqlite(percorso(), false);
  ASSERT_TRUE(altro.has_value()) << altro.error();
  esegui(*altro, "BEGIN EXCLUSIVE");
  imposta_attesa_turno_ms(200);
  for (const auto& k : kScritture) {
    SCOPED_TRACE(k.nome);
    EXPECT_EQ(fallisce(k.comando, Json::parse(k.argomenti)), kDatabaseBloccato);
  }
  for (const char* lettura : {"elenca_task", "apri_progetto"}) {
    SCOPED_TRACE(lettura);
    EXPECT_EQ(fallisce(lettura, Json::object()), kDatabaseBloccato);
  }
  imposta_attesa_turno_ms(0);
  esegui(*altro, "ROLLBACK");
  EXPECT_TRUE(chiama("crea_task", Json::parse(kScritture[0].argomenti)).has_value());
}
