// The RAII layer: a transaction that is not committed leaves nothing behind, errors carry SQLite's own text.
#include "evm-db/sqlite.h"

#include <gtest/gtest.h>

#include "tests/db/aiuto_db.h"

namespace {

// Runs the same insert twice, first without and then with a commit, each in a block whose end
// destroys the transaction.
TEST(Sqlite, TransazioneNonConfermataTornaIndietro) {
  CartellaTemporanea c;
  Db db = apri_sqlite(c.file("t.db"), true).value();
  esegui(db, "CREATE TABLE t (x INTEGER NOT NULL)");
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    esegui(db, "INSERT INTO t VALUES (1)");
    EXPECT_TRUE(db.in_transaction());
  }
  // Leaving the block without a commit rolled back the insert and closed the transaction, so a new
  // one can begin on the same connection.
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM t"), "0");
  {
    auto tx = Transaction::begin(db);
    ASSERT_TRUE(tx.has_value());
    esegui(db, "INSERT INTO t VALUES (2)");
    ASSERT_TRUE(tx->commit().has_value());
  }
  // Only 2 is left: the first value was undone and the second kept.
  EXPECT_EQ(valore(db, "SELECT group_concat(x) FROM t"), "2");
}

TEST(Sqlite, ErroriComeTesto) {
  CartellaTemporanea c;
  Db db = apri_sqlite(c.file("t.db"), true).value();
  esegui(db, "CREATE TABLE t (x INTEGER NOT NULL)");
  struct Caso {
    const char* nome;
    const char* sql;
    const char* errore;
  } casi[] = {
      {"VincoloNotNull", "INSERT INTO t VALUES (NULL)", "NOT NULL constraint failed: t.x"},
      {"TabellaMancante", "SELECT * FROM manca", "no such table: manca"},
      {"DueIstruzioni", "SELECT 1; SELECT 2", "più di un'istruzione SQL in una sola preparazione"},
  };
  for (const auto& k : casi) {
    SCOPED_TRACE(k.nome);
    auto st = db.prepare(k.sql);
    // An error can come from either stage. A missing table and a second statement are refused at
    // preparation, while the NOT NULL violation appears only when the statement runs.
    std::string errore = st ? "" : st.error();
    if (st) {
      auto r = st->execute();
      errore = r ? "" : r.error();
    }
    EXPECT_EQ(errore, k.errore);
  }
  // A bind to a parameter the statement does not have surfaces at the step.
  auto st = db.prepare("INSERT INTO t VALUES (?1)");
  ASSERT_TRUE(st.has_value());
  st->bind_int64(1, 5);
  // The statement has one parameter, so index 2 is out of range. The failure must not be lost,
  // although the first bind was valid.
  st->bind_text(2, "troppo");
  auto r = st->execute();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "column index out of range");
  // The valid value 5 was not inserted either, so the failed bind stopped the statement before it
  // wrote.
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM t"), "0");
}

}  // namespace
