// The synchronisation identity readers, the record of the last known hub state, and the commit writer.
#include "evm-db/sync/stato_hub.h"

#include <gtest/gtest.h>

#include "evm-db/apertura.h"
#include "evm-db/progetto.h"
#include "evm-db/sync/commit_log.h"
#include "tests/db/aiuto_db.h"

namespace {

// Each test starts on a database file newly made in its own folder and still without a project; a
// test that needs one calls con_progetto first. A failed open is fatal in SetUp, so gtest skips
// the test body and db() is not reached with an empty optional.
class StatoHub : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = apri_database(c_.file("p.evmproj"), ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    db_.emplace(std::move(*db));
  }
  Db& db() { return *db_; }
  void con_progetto() {
    ASSERT_TRUE(progetto::crea_progetto_manuale(db(), "P").has_value());
    ASSERT_TRUE(progetto::assicura_sync_secret(db()).has_value());
  }
  // Declared before db_ because members are destroyed in reverse order: the database closes first,
  // and the folder that holds its file goes after it.
  CartellaTemporanea c_;
  std::optional<Db> db_;
};

// A hub folder that was not set is a success holding an empty optional, while a missing secret or
// fingerprint is an error with its own message.
TEST_F(StatoHub, SenzaProgettoIValoriMancano) {
  auto cartella = leggi_hub_folder(db());
  ASSERT_TRUE(cartella.has_value());
  EXPECT_FALSE(cartella->has_value());
  EXPECT_EQ(leggi_sync_secret(db()).error(), "il progetto non ha ancora un secret di sync");
  EXPECT_EQ(leggi_sync_fingerprint(db()).error(), "il progetto non ha ancora un fingerprint di sync");
}

TEST_F(StatoHub, ILettoriDelProgetto) {
  con_progetto();
  // Making the project and its secret leaves hub_folder unset, so the reader still answers with an
  // empty optional.
  auto cartella = leggi_hub_folder(db());
  ASSERT_TRUE(cartella.has_value());
  EXPECT_FALSE(cartella->has_value());
  esegui(db(), "UPDATE project SET hub_folder = '/srv/hub cantiere'");
  EXPECT_EQ(leggi_hub_folder(db())->value_or("-"), "/srv/hub cantiere");

  auto segreto = leggi_sync_secret(db());
  auto impronta = leggi_sync_fingerprint(db());
  ASSERT_TRUE(segreto && impronta);
  EXPECT_EQ(*segreto, valore(db(), "SELECT sync_secret FROM project"));
  EXPECT_EQ(*impronta, valore(db(), "SELECT sync_fingerprint FROM project"));
  EXPECT_NE(*segreto, *impronta);

  // With the project row present but the column NULL, the reader gives the same error as with no
  // project at all.
  esegui(db(), "UPDATE project SET sync_fingerprint = NULL");
  EXPECT_EQ(leggi_sync_fingerprint(db()).error(), "il progetto non ha ancora un fingerprint di sync");
}

// A push after a pull keeps the pull's time; a later pull keeps the push's time; the revision always follows.
TEST_F(StatoHub, PushEPull) {
  auto nessuno = leggi_stato_sync_hub(db());
  ASSERT_TRUE(nessuno.has_value());
  EXPECT_FALSE(nessuno->has_value());

  // The steps share one database and their order matters: the first leaves only a pull time, the
  // second adds a push time, and the third must replace the first's pull time without losing the
  // second's push time.
  struct Passo {
    const char* nome;
    int64_t revisione;
    bool push, pull;
    bool ha_push, ha_pull;
  } passi[] = {
      {"Pull", 3, false, true, false, true},
      {"Push", 4, true, false, true, true},
      {"PullDiNuovo", 6, false, true, true, true},
  };
  std::string ultimo_push, ultimo_pull;
  for (const auto& p : passi) {
    SCOPED_TRACE(p.nome);
    // The old time is overwritten with a seven-character marker, so the length check of 20 below
    // passes only if the save wrote a new time, even within the same second. At the first step
    // there is no row yet and the update changes nothing.
    if (p.push) esegui(db(), "UPDATE hub_sync_state SET last_push_at = 'vecchio'");
    if (p.pull) esegui(db(), "UPDATE hub_sync_state SET last_pull_at = 'vecchio'");
    ASSERT_TRUE(salva_stato_sync_hub(db(), "impronta", p.revisione, p.push, p.pull).has_value());
    auto s = leggi_stato_sync_hub(db());
    ASSERT_TRUE(s.has_value() && s->has_value());
    EXPECT_EQ((*s)->project_fingerprint, "impronta");
    EXPECT_EQ((*s)->last_known_hub_revision, p.revisione);
    EXPECT_EQ((*s)->last_push_at.has_value(), p.ha_push);
    EXPECT_EQ((*s)->last_pull_at.has_value(), p.ha_pull);
    // The side that did not happen keeps its earlier time; the one that did is now.
    if (p.push) {
      EXPECT_EQ((*s)->last_push_at->size(), 20u);
    } else if (!ultimo_push.empty()) {
      EXPECT_EQ(*(*s)->last_push_at, ultimo_push);
    }
    if (p.pull) {
      EXPECT_EQ((*s)->last_pull_at->size(), 20u);
    } else if (!ultimo_pull.empty()) {
      EXPECT_EQ(*(*s)->last_pull_at, ultimo_pull);
    }
    // An empty string stands for a time not yet recorded, which makes the next step skip the
    // comparison.
    ultimo_push = (*s)->last_push_at.value_or("");
    ultimo_pull = (*s)->last_pull_at.value_or("");
  }
  // Three saves under one fingerprint leave one row: the record is updated in place.
  EXPECT_EQ(valore(db(), "SELECT COUNT(*) FROM hub_sync_state"), "1");
}

TEST_F(StatoHub, RegistraCommit) {
  con_progetto();
  // The returned value is the audit_log row id, used below to find the row. Absent before and
  // after values are stored as SQL NULL, hence the COALESCE: joining a NULL with || would make the
  // whole result NULL.
  auto primo = registra_commit(db(), "task", 7, "crea", std::nullopt, std::nullopt);
  ASSERT_TRUE(primo.has_value()) << primo.error();
  EXPECT_EQ(valore(db(), "SELECT local_seq || ' ' || user || ' ' || COALESCE(before_json, 'NULL') || ' ' || "
                         "COALESCE(after_json, 'NULL') FROM audit_log WHERE id = " + std::to_string(*primo)),
            "1 locale NULL NULL");
  // The next number follows the highest one, whatever the row ids.
  esegui(db(), "UPDATE audit_log SET local_seq = 41");
  Json dopo = Json::object();
  // A whole-number double must keep its decimal part in the stored text, and the accented letter
  // must stay as raw UTF-8 bytes instead of an escape.
  dopo["a"] = 2.0;
  dopo["b"] = "\xC3\xA8";
  auto secondo = registra_commit(db(), "task", 7, "modifica", Json::object(), dopo);
  ASSERT_TRUE(secondo.has_value());
  EXPECT_EQ(valore(db(), "SELECT local_seq || ' ' || before_json || ' ' || after_json FROM audit_log WHERE id = " +
                             std::to_string(*secondo)),
            "42 {} {\"a\":2.0,\"b\":\"\xC3\xA8\"}");
  // Another window stores the same number between the two statements: the unique index refuses this one.
  esegui(db(), "CREATE TEMP TRIGGER concorrente BEFORE INSERT ON audit_log WHEN NEW.user = 'locale' BEGIN "
               "INSERT INTO audit_log (ts, user, entity, entity_id, action, local_seq) "
               "VALUES ('x', 'altra', 'task', 1, 'crea', NEW.local_seq); END");
  // The highest number is 42, so this commit takes 43; the trigger first inserts a row with 43
  // under another user, and the commit's own insert then breaks the unique index. The WHEN clause
  // keeps the trigger from firing on the row it inserts itself. The caller receives SQLite's
  // message unchanged.
  auto terzo = registra_commit(db(), "task", 7, "modifica", dopo, dopo);
  ASSERT_FALSE(terzo.has_value());
  EXPECT_EQ(terzo.error(), "UNIQUE constraint failed: audit_log.local_seq");
}

}  // namespace
