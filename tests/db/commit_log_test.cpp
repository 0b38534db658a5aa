// Dirty marks and row snapshots of the synchronised tables.
#include "evm-db/sync/commit_log.h"

#include <gtest/gtest.h>

#include "evm-db/apertura.h"
#include "evm-db/progetto.h"
#include "tests/db/aiuto_db.h"

namespace {

// Each test starts from a new project file in its own temporary folder. db_ is optional because a
// Db exists only once SetUp has opened one. Members are destroyed in reverse order of declaration,
// so db_ must stay after c_ for the database to go before the folder object.
class CommitLog : public ::testing::Test {
 protected:
  // An ASSERT that fails here keeps the test body from running, so db() never dereferences an
  // empty optional. The rows the tests insert carry project_id 1 and count on the project made
  // here.
  void SetUp() override {
    auto db = apri_database(c_.file("p.evmproj"), ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    ASSERT_TRUE(progetto::crea_progetto_manuale(*db, "P").has_value());
    db_.emplace(std::move(*db));
  }
  Db& db() { return *db_; }
  CartellaTemporanea c_;
  std::optional<Db> db_;
};

// Five calls leave four rows: the second mark for task 7 succeeds and adds nothing, while wbs 7 is
// a row of its own because the key is the pair of entity and id. No task exists in this file, so a
// mark does not need its row to be there.
TEST_F(CommitLog, UnaMarcaPerRiga) {
  struct Marca {
    const char* entita;
    int64_t id;
  } marche[] = {{"task", 7}, {"task", 7}, {"wbs", 7}, {"task", 8}, {"task", 999}};
  for (const auto& m : marche) {
    SCOPED_TRACE(std::string(m.entita) + std::to_string(m.id));
    ASSERT_TRUE(marca_entita_per_comando(db(), m.entita, m.id).has_value());
  }
  // The inner ORDER BY settles the order in which group_concat meets the rows; without it the
  // joined text could change from run to run.
  EXPECT_EQ(valore(db(), "SELECT group_concat(entity || ':' || entity_id, ' ') FROM"
                         " (SELECT * FROM dirty_entity ORDER BY entity, entity_id)"),
            "task:7 task:8 task:999 wbs:7");
}

// Dropping the table is a simple way to make the statement fail. The message must arrive as SQLite
// words it, with no prefix added.
TEST_F(CommitLog, LErroreDelDatabaseEIlTestoDelComando) {
  esegui(db(), "DROP TABLE dirty_entity");
  auto r = marca_entita_per_comando(db(), "task", 1);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "no such table: dirty_entity");
}

TEST_F(CommitLog, FotografiaDellaRiga) {
  // The bytes C3 A8 are a valid è, while FF can never occur in UTF-8. 9e999 is too large for a
  // double and becomes infinity. The space after \xFF also ends the hex escape, which would
  // otherwise take in the f of "fine".
  esegui(db(),
         "INSERT INTO task (id, project_id, uid_source, name, duration_planned_days, weight_pct, phase, global_uid)"
         " VALUES (3, 1, '10', 'Getto \xC3\xA8 \xFF fine', 2, 9e999, NULL, 'g-3')");
  // The result has two layers: the outer one is empty on an error, the inner one when the row does
  // not exist. Both are checked before the object is touched.
  auto r = riga_completa(db(), "task", 3);
  ASSERT_TRUE(r.has_value()) << r.error();
  ASSERT_TRUE(r->has_value());
  const std::string testo = (*r)->dump();
  // Members in byte order of their names; REAL 2 as 2.0, INTEGER as integer, infinity as null, invalid UTF-8 as
  // U+FFFD.
  EXPECT_EQ(testo,
            "{\"control_account_id\":null,\"duration_planned_days\":2.0,\"ev_method\":null,\"finish_planned\":null,"
            "\"float_days\":null,\"global_uid\":\"g-3\",\"id\":3,\"is_critical\":0,\"is_milestone\":0,"
            "\"is_summary\":0,\"kanban_board_id\":null,\"name\":\"Getto \xC3\xA8 \xEF\xBF\xBD fine\","
            "\"parent_task_id\":null,\"phase\":null,\"project_id\":1,\"start_planned\":null,\"uid_import\":null,"
            "\"uid_source\":\"10\",\"wbs_id\":null,\"weight_pct\":null,\"workstream_id\":null}");
}

TEST_F(CommitLog, CasiDellaFotografia) {
  // x'00ff10' is a blob literal. SQLite keeps it as a blob whatever the column's declared type,
  // which is how a note comes to hold something that is not text.
  esegui(db(), "INSERT INTO daily_report (id, project_id, report_date, note, created_at, global_uid)"
               " VALUES (4, 1, '2024-05-02', x'00ff10', 'x', 'g')");
  struct Caso {
    const char* nome;
    const char* tabella;
    int64_t rowid;
    const char* errore;   // nullptr = success
    const char* membro;   // member to check, nullptr = no row expected
    const char* atteso;   // its dump
  } casi[] = {
      {"PasswordRedatta", "user_profile", 1, nullptr, "password_hash", "\"<redatto>\""},
      {"BlobNonSupportato", "daily_report", 4, nullptr, "note", "\"<blob non supportato>\""},
      {"RigaInesistente", "task", 12345, nullptr, nullptr, nullptr},
      {"TabellaNonSyncabile", "audit_log", 1, "tabella «audit_log» non è tra quelle syncabili conosciute", nullptr, nullptr},
      {"MaiuscolaConta", "Task", 1, "tabella «Task» non è tra quelle syncabili conosciute", nullptr, nullptr},
      {"NomeCheSembraSql", "task; DROP TABLE task", 1,
       "tabella «task; DROP TABLE task» non è tra quelle syncabili conosciute", nullptr, nullptr},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    auto r = riga_completa(db(), c.tabella, c.rowid);
    // The fields are tried in a fixed order: an error text means the call must fail, then a null
    // member means success without a row, and only what remains has a value to compare.
    // RigaInesistente therefore needs both pointers null.
    if (c.errore) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.errore);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error();
    if (!c.membro) {
      EXPECT_FALSE(r->has_value());
      continue;
    }
    ASSERT_TRUE(r->has_value());
    // The comparison is on dumped JSON, so the expected strings in the table carry their own
    // quotes.
    EXPECT_EQ((**r)[c.membro].dump(), c.atteso);
  }
  // The query works only if the task table is still there, so this also shows that the table name
  // containing DROP TABLE was refused and not run.
  EXPECT_EQ(valore(db(), "SELECT COUNT(*) FROM task"), "0");
}

// The text written straight from a row is the snapshot's text, byte for byte, whatever the row holds: every kind of
// value, text that needs escaping or replacing, reals of every shape, the redacted password, a blob; no row, none;
// a table not on the list, the same refusal.
TEST_F(CommitLog, TestoDellaRigaUgualeAllaFotografiaScritta) {
  // The values are picked for the places where two writers could part: quotes, a backslash and
  // control characters to escape, 0.1 with no exact binary form, 1e21 and -1e-300 at far scales,
  // 5e-324 as the smallest positive double, and the lowest 64-bit integer.
  esegui(db(),
         "INSERT INTO task (id, project_id, uid_source, name, duration_planned_days, weight_pct, phase, global_uid)"
         " VALUES (3, 1, '10', 'Getto \"A\" \\ \xC3\xA8 \xFF' || char(1) || char(9) || char(10) || char(127) || '/fine',"
         " 2, 9e999, 'x', 'g-3'),"
         " (4, 1, '11', '', 0.1, -1e-300, NULL, 'g-4'),"
         " (5, 1, '12', 'n', 1e21, 123456789.125, NULL, 'g-5'),"
         " (6, 1, -9223372036854775808, 'n', -0.0, 5e-324, NULL, 'g-6')");
  esegui(db(), "INSERT INTO daily_report (id, project_id, report_date, note, created_at, global_uid)"
               " VALUES (4, 1, '2024-05-02', x'00ff10', 'x', 'g')");
  struct Caso {
    const char* tabella;
    int64_t rowid;
  } casi[] = {{"task", 3}, {"task", 4}, {"task", 5}, {"task", 6}, {"task", 99}, {"user_profile", 1},
              {"daily_report", 4}, {"project", 1}, {"audit_log", 1}};
  for (const auto& c : casi) {
    SCOPED_TRACE(std::string(c.tabella) + " " + std::to_string(c.rowid));
    auto oggetto = riga_completa(db(), c.tabella, c.rowid);
    auto testo = testo_riga_completa(db(), c.tabella, c.rowid);
    // The two functions must agree in stages: first on failing, then on the row being absent, and
    // only then on the text. Task 99 stops at the second stage and audit_log at the first.
    ASSERT_EQ(testo.has_value(), oggetto.has_value());
    if (!oggetto) {
      EXPECT_EQ(testo.error(), oggetto.error());
      continue;
    }
    ASSERT_EQ(testo->has_value(), oggetto->has_value());
    if (*oggetto) {
      EXPECT_EQ(**testo, testo_fotografia(**oggetto));
      EXPECT_EQ((**oggetto)["id"], c.rowid);  // the row itself, not an empty read
    }
    // Some members only: each as in the whole row, in the same order.
    auto alcuni = riga_completa(db(), c.tabella, c.rowid, [](std::string_view n) {
      // The filter is asked by column name, and a name the table lacks simply matches nothing, so
      // one list serves all the tables. password_hash is in it so that the redaction is checked in
      // a partial snapshot too.
      return n == "id" || n == "name" || n == "note" || n == "password_hash" || n == "project_id";
    });
    // Refused tables have already left the loop, so from here on the call has to succeed.
    ASSERT_TRUE(alcuni.has_value());
    ASSERT_EQ(alcuni->has_value(), oggetto->has_value());
    if (*oggetto) {
      // The expected object is cut out of the whole row using the same five names as the filter
      // above; a change to one list has to be made in the other.
      Json attesi = Json::object();
      for (const auto& [n, v] : (*oggetto)->items()) {
        if (n == "id" || n == "name" || n == "note" || n == "password_hash" || n == "project_id") attesi[n] = v;
      }
      EXPECT_EQ(testo_fotografia(**alcuni), testo_fotografia(attesi));
    }
  }
}

// Each table found with a global_uid column must be on the list, and the final count must equal
// the list's size. Together they catch a table missing from the list as well as a listed one that
// lacks the column.
TEST(TabelleSyncabili, SonoQuelleConGlobalUid) {
  CartellaTemporanea c;
  Db db = file_alla_versione(c.file("f.evmproj"), 36);
  auto st = db.prepare("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) c"
                       " WHERE m.type = 'table' AND c.name = 'global_uid'");
  ASSERT_TRUE(st.has_value());
  std::size_t n = 0;
  // A failing step ends the loop just as the last row does; the count after it would then come up
  // short and show the failure.
  for (auto r = st->step(); r && *r; r = st->step()) {
    EXPECT_TRUE(tabella_syncabile(st->col_text(0))) << st->col_text(0);
    ++n;
  }
  EXPECT_EQ(n, kTabelleSyncabili.size());
}

}  // namespace
