// Reading a row's columns into a record's members: each member by its own type's strict reader, the first column
// of the wrong class ending the read with its sentence.
#include "evm-db/colonne.h"

#include <gtest/gtest.h>

#include "tests/db/aiuto_db.h"

namespace {

struct Riga {
  int64_t id = 0;
  std::optional<int64_t> padre;
  double costo = 0;
  std::optional<double> peso;
  std::string nome;
  std::optional<std::string> nota;
  bool attivo = false;
};

TEST(Colonne, LeggeOgniTipoInOrdine) {
  CartellaTemporanea c;
  Db db = apri_sqlite(c.file("t.db"), true).value();
  struct Caso {
    const char* nome;
    const char* sql;
    const char* errore;  // empty: read
  } casi[] = {
      {"Valori", "SELECT 7, 3, 2.5, 4, 'a', 'b', 2", ""},
      {"Nulli", "SELECT 7, NULL, 1, NULL, 'a', NULL, 0", ""},
      {"PrimoErroreVince", "SELECT 7, 'x', 2.5, NULL, 5, NULL, 1",
       "Invalid column type Text at index: 1, name: 'x'"},
      {"TestoNonIntero", "SELECT 7, 3, 2.5, 4, 5, NULL, 1", "Invalid column type Integer at index: 4, name: 5"},
      {"FlagTesto", "SELECT 7, 3, 2.5, 4, 'a', NULL, 'si'", "Invalid column type Text at index: 6, name: 'si'"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    auto st = db.prepare(k.sql);
    ASSERT_TRUE(st.has_value()) << st.error();
    ASSERT_TRUE(st->step().value());
    Riga r;
    auto letta = leggi_colonne(*st, 0, r.id, r.padre, r.costo, r.peso, r.nome, r.nota, r.attivo);
    EXPECT_EQ(letta ? "" : letta.error(), k.errore);
    if (std::string(k.errore).empty()) {
      EXPECT_EQ(r.id, 7);
    }
  }
}

TEST(Colonne, ValoriLettiESaltati) {
  CartellaTemporanea c;
  Db db = apri_sqlite(c.file("t.db"), true).value();
  auto st = db.prepare("SELECT 'prima', 7, 3, 2.5, 4, 'a', 'b', 2");
  ASSERT_TRUE(st.has_value());
  ASSERT_TRUE(st->step().value());
  Riga r;
  // From a column other than the first.
  ASSERT_TRUE(leggi_colonne(*st, 1, r.id, r.padre, r.costo, r.peso, r.nome, r.nota, r.attivo).has_value());
  EXPECT_EQ(r.id, 7);
  EXPECT_EQ(r.padre, 3);
  EXPECT_EQ(r.costo, 2.5);
  EXPECT_EQ(r.peso, 4.0);
  EXPECT_EQ(r.nome, "a");
  EXPECT_EQ(r.nota, "b");
  EXPECT_TRUE(r.attivo);
}

}  // namespace
