// Migrations as history: a file built by an earlier release (migrations 1..k), filled with rows, then opened by
// this one, reaches version 36 with its data converted.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

namespace {

// Lowercase UUID text with 7 as the version digit and 8, 9, a or b as the variant digit; a UUID of
// another version fails the match.
const std::regex kUuidV7("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// Builds the file at `versione`, lets `riempi` write rows into it, then opens it as a command would.
Db apri_dopo(const std::string& percorso, int64_t versione, const std::string& riempi) {
  {
    // The inner block destroys this Db before apri_database opens the same path, so the upgrade
    // does not share the file with the connection that filled it.
    Db vecchio = file_alla_versione(percorso, versione);
    esegui(vecchio, riempi);
  }
  auto db = apri_database(percorso, ModoApertura::esistente);
  EXPECT_TRUE(db.has_value()) << db.error();
  // The final version and the foreign key check are asserted here, so a test that goes through
  // this helper only has to look at its own data.
  EXPECT_EQ(valore(*db, "PRAGMA user_version"), "36");
  // A rebuild that lost a parent would show here.
  EXPECT_EQ(valore(*db, "SELECT COUNT(*) FROM pragma_foreign_key_check"), "0");
  // The Db sits inside the result object, so handing it to the caller by value takes an explicit
  // move.
  return std::move(*db);
}

// Parent row for whatever the tests insert with project_id 1; it has to come first in the script
// because the other rows refer to it.
const char* kProgetto = "INSERT INTO project (id, name, source_type) VALUES (1, 'P', 'manuale');";

// The row mixes fractions and percentages. Values up to 1 are read as fractions and multiplied by
// 100, so 0.15 becomes 15.0 and 1.0 becomes 100.0, while 15 is already a percentage and stays as
// it is.
TEST(Migrazioni, PercentualiInteriDellaQuattro) {
  CartellaTemporanea c;
  Db db = apri_dopo(c.file("v3.evmproj"), 3,
                    std::string(kProgetto) +
                        "INSERT INTO project_params (project_id, overhead_pct, contingency_pct, mgmt_reserve_pct,"
                        " green_threshold, yellow_threshold) VALUES (1, 0.15, 15, 1.0, 0.5, 0.85);"
                        "INSERT INTO risk (project_id, description, probability_pct) VALUES (1, 'a', 12.6), (1, 'b', NULL);");
  // SQLite writes a REAL with a decimal point when joining it to text, hence 15.0 and not 15.
  EXPECT_EQ(valore(db, "SELECT overhead_pct || ' ' || contingency_pct || ' ' || mgmt_reserve_pct || ' ' ||"
                       " green_threshold || ' ' || yellow_threshold FROM project_params"),
            "15.0 15.0 100.0 50.0 85.0");
  // 12.6 is rounded to 13, not cut to 12, and a missing probability stays NULL instead of turning
  // into 0.
  EXPECT_EQ(valore(db, "SELECT group_concat(COALESCE(probability_pct, 'null'), ' ') FROM risk ORDER BY id"), "13.0 null");
}

// Snapshot 9 is written and deleted so that the id counter, at 9, runs ahead of the highest row
// left, 7. If the rebuild lost the counter, the last insert would get id 8 and not 10.
TEST(Migrazioni, RicostruzioneDegliStatiDellaSeiTieneIdERiferimenti) {
  CartellaTemporanea c;
  Db db = apri_dopo(
      c.file("v5.evmproj"), 5,
      std::string(kProgetto) +
          "INSERT INTO task (id, project_id, uid_source, name) VALUES (1, 1, '1', 'T');"
          "INSERT INTO status_snapshot (id, project_id, status_date, source) VALUES"
          " (4, 1, '2024-01-31', 'import_piano'), (7, 1, '2024-02-29', 'manuale'), (9, 1, '2024-03-31', 'manuale');"
          "DELETE FROM status_snapshot WHERE id = 9;"
          "INSERT INTO snapshot_task (snapshot_id, task_id, pct_complete) VALUES (4, 1, 0.25), (7, 1, 0.5);"
          "INSERT INTO progress_entry (id, snapshot_id, task_id, entered_at, state) VALUES (3, 7, 1, '2024-02-29T10:00:00Z', 'inviato');"
          "INSERT INTO reserve_usage (project_id, kind, status_snapshot_id, amount, date) VALUES (1, 'contingency', 7, 10, '2024-02-01');"
          "INSERT INTO feed_batch (project_id, snapshot_id, status_date, created_at, channel) VALUES (1, 4, '2024-01-31', 'x', 'csv_generico');");
  // The inserted rows name no state, so both come out as provvisorio, whatever their source.
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || source || ':' || state, ' ') FROM status_snapshot ORDER BY id"),
            "4:import_piano:provvisorio 7:manuale:provvisorio");
  EXPECT_EQ(valore(db, "SELECT group_concat(snapshot_id || '=' || pct_complete, ' ') FROM snapshot_task ORDER BY snapshot_id"),
            "4=0.25 7=0.5");
  // Dropping a parent table while foreign keys are enforced makes SQLite delete its rows first,
  // which can clear or remove the rows that refer to them. These three lookups show that the
  // references to snapshots 7 and 4 came through the rebuild.
  EXPECT_EQ(valore(db, "SELECT snapshot_id FROM progress_entry WHERE id = 3"), "7");
  EXPECT_EQ(valore(db, "SELECT status_snapshot_id FROM reserve_usage"), "7");
  EXPECT_EQ(valore(db, "SELECT snapshot_id FROM feed_batch"), "4");
  // The new CHECK admits resync, and the id of the deleted snapshot 9 is not given again.
  esegui(db, "INSERT INTO status_snapshot (project_id, status_date, source) VALUES (1, '2024-04-30', 'resync')");
  EXPECT_EQ(valore(db, "SELECT MAX(id) FROM status_snapshot"), "10");
}

TEST(Migrazioni, RichiesteDecisePassanoAdApprovateConLaSette) {
  CartellaTemporanea c;
  Db db = apri_dopo(c.file("v6.evmproj"), 6,
                    std::string(kProgetto) +
                        "INSERT INTO change_request (id, project_id, requested_at, approved_at, reason) VALUES"
                        " (1, 1, '2024-01-01T00:00:00Z', '2024-01-02T00:00:00Z', 'a'),"
                        " (2, 1, '2024-01-01T00:00:00Z', NULL, 'b');");
  // The status is derived from approved_at: request 1 has a date and becomes approved, request 2
  // has NULL and becomes pending.
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || status, ' ') FROM change_request ORDER BY id"),
            "1:approved 2:pending");
}

TEST(Migrazioni, LaDiciottoCreaUnaLavagnaSoloDoveServe) {
  CartellaTemporanea c;
  Db db = apri_dopo(
      c.file("v17.evmproj"), 17,
      std::string(kProgetto) +
          "INSERT INTO project (id, name, source_type) VALUES (2, 'Vuoto', 'manuale');"
          "INSERT INTO task (id, project_id, uid_source, name, kanban) VALUES (1, 1, '1', 'A', 1), (2, 1, '2', 'B', 0),"
          " (3, 2, '1', 'C', 0);"
          "INSERT INTO kanban_column (id, project_id, name, position, is_done, color) VALUES"
          " (5, 1, 'Da fare', 0, 0, 'blu'), (8, 1, 'Fatto', 1, 1, NULL), (9, 1, 'Tolta', 2, 0, NULL);"
          "DELETE FROM kanban_column WHERE id = 9;"
          "INSERT INTO kanban_subtask (id, project_id, task_id, column_id, name, effort_points, position, created_at)"
          " VALUES (11, 1, 1, 5, 'uno', 2, 0, 'x'), (12, 1, 1, 8, 'due', 3, 0, 'x');"
          "INSERT INTO project_params (project_id, sprint_days, backlog_sp) VALUES (1, 10, 5);");
  // Project 2 has no columns or subtasks and its only task has kanban 0, so project 1 alone
  // receives a board.
  EXPECT_EQ(valore(db, "SELECT group_concat(project_id || ':' || name, ' ') FROM kanban_board"), "1:Board");
  // The migration picks the board's id, so it is read back and woven into the expected strings
  // below.
  const std::string lavagna = valore(db, "SELECT id FROM kanban_board");
  // Columns gain the board's id and keep their own id, position, done flag and color, a NULL color
  // included.
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || board_id || ':' || position || ':' || is_done || ':' ||"
                       " COALESCE(color, '-'), ' ') FROM kanban_column ORDER BY id"),
            "5:" + lavagna + ":0:0:blu 8:" + lavagna + ":1:1:-");
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || column_id || ':' || name, ' ') FROM kanban_subtask ORDER BY id"),
            "11:5:uno 12:8:due");
  // The board is tied to the task's own flag, not to its project: task 2 belongs to project 1 as
  // well but has kanban 0, so it gets no board.
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || COALESCE(kanban_board_id, '-'), ' ') FROM task ORDER BY id"),
            "1:" + lavagna + " 2:- 3:-");
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM project_params"), "1");
  // The rebuilt columns keep their id counter: the next column is not given a recycled id.
  esegui(db, "INSERT INTO kanban_column (project_id, board_id, name, position) VALUES (1, " + lavagna + ", 'Nuova', 2)");
  // Column 9 was created and deleted before the upgrade, so the next id is 10 although 8 is the
  // highest column left.
  EXPECT_EQ(valore(db, "SELECT MAX(id) FROM kanban_column"), "10");
}

TEST(Migrazioni, LaVentiDaIdentitaDistinteAncheConBaselineBloccata) {
  CartellaTemporanea c;
  Db db = apri_dopo(
      c.file("v19.evmproj"), 19,
      std::string(kProgetto) +
          "INSERT INTO task (id, project_id, uid_source, name) VALUES (1, 1, '1', 'A'), (2, 1, '2', 'B'), (3, 1, '3', 'C');"
          "INSERT INTO baseline (id, project_id, name, kind, created_at, locked, bac_total) VALUES"
          " (1, 1, 'Startup', 'startup', '2024-01-01T00:00:00Z', 1, 100), (2, 1, 'Aperta', 'stima', 'x', 0, NULL);"
          "INSERT INTO baseline_task (baseline_id, task_id, cost) VALUES (1, 1, 10), (1, 2, 20), (1, 3, 30);"
          "INSERT INTO baseline_timephased (baseline_id, task_id, period_start, cost) VALUES (1, 1, '2024-01-01', 5);"
          "INSERT INTO user_profile (user_uid, display_name) VALUES ('mario', 'Mario');");
  // One set collects the identifiers of all five tables, so a value repeated across two tables
  // shows up just like one repeated within a table.
  std::set<std::string> visti;
  int righe = 0;
  for (const char* t : {"task", "baseline", "baseline_task", "baseline_timephased", "user_profile"}) {
    SCOPED_TRACE(t);
    auto st = db.prepare(std::string("SELECT global_uid FROM ") + t);
    ASSERT_TRUE(st.has_value());
    // The loop stops both at the end of the rows and on a failed step; a failure would leave righe
    // short and be caught by the count below.
    for (auto r = st->step(); r && *r; r = st->step()) {
      const std::string g = st->col_text(0);
      EXPECT_TRUE(std::regex_match(g, kUuidV7)) << g;
      visti.insert(g);
      ++righe;
    }
  }
  // Three tasks, two baselines, three baseline tasks, one timephased row and one user make 10.
  EXPECT_EQ(righe, 3 + 2 + 3 + 1 + 1);
  EXPECT_EQ(visti.size(), static_cast<std::size_t>(righe));
  // Filling in the new column must leave the lock flags as they were: baseline 1 still locked,
  // baseline 2 still open.
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || locked, ' ') FROM baseline ORDER BY id"), "1:1 2:0");
  // Temporary objects last as long as their connection, and the caller goes on using this one, so
  // the migrations must leave none behind.
  EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM sqlite_temp_master"), "0");
}

TEST(Migrazioni, LaTrentaquattroRendeMarkdownICampiRichtext) {
  CartellaTemporanea c;
  // The two escaped bytes are one accented letter in UTF-8, there to show that text beyond ASCII
  // survives the table rebuild.
  const std::string html = "<p>Gettato <b>getto</b> \xC3\xA8 ok</p>";
  Db db = apri_dopo(
      c.file("v33.evmproj"), 33,
      std::string(kProgetto) +
          "INSERT INTO daily_report (id, project_id, report_date, created_at, global_uid) VALUES (2, 1, '2024-05-02', 'x', 'g1');"
          "INSERT INTO daily_report_field_def (id, project_id, name, field_type, global_uid) VALUES"
          " (3, 1, 'Note ricche', 'richtext', 'g2'), (4, 1, 'Operai', 'number', 'g3');"
          "INSERT INTO daily_report_field_value (id, project_id, daily_report_id, field_id, value, global_uid) VALUES"
          " (6, 1, 2, 3, '" + html + "', 'g4'), (7, 1, 2, 4, '12', 'g5');");
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || field_type, ' ') FROM daily_report_field_def ORDER BY id"),
            "3:markdown 4:number");
  // Only the field's type changes name. The stored HTML is kept word for word and is not converted
  // to Markdown.
  EXPECT_EQ(valore(db, "SELECT value FROM daily_report_field_value WHERE id = 6"), html);
  // Comparing hex compares the stored bytes themselves, without relying on how text is read back.
  EXPECT_EQ(valore(db, "SELECT hex(value) FROM daily_report_field_value WHERE id = 6"),
            valore(db, "SELECT hex(CAST('" + html + "' AS BLOB))"));
  // The values must still point at definitions 3 and 4 and keep their own identifiers after the
  // definitions' type list has changed.
  EXPECT_EQ(valore(db, "SELECT group_concat(id || ':' || field_id || ':' || global_uid, ' ') FROM daily_report_field_value ORDER BY id"),
            "6:3:g4 7:4:g5");
  // Calls exec directly because this insert is meant to fail and its error is what gets examined.
  auto r = db.exec("INSERT INTO daily_report_field_def (project_id, name, field_type, global_uid) VALUES (1, 'x', 'richtext', 'g9')");
  ASSERT_FALSE(r.has_value());
  // SQLite puts the text of the constraint in its message, so this pins the whole list of accepted
  // types, order included.
  EXPECT_EQ(r.error(), "CHECK constraint failed: field_type IN ('number', 'text', 'boolean', 'markdown')");
}

TEST(Migrazioni, UnaMigrazioneCheFallisceLasciaLaVersionePrecedente) {
  CartellaTemporanea c;
  const std::string p = c.file("v30.evmproj");
  {
    Db vecchio = file_alla_versione(p, 30);
    // An object in the way of migration 31 makes it fail at its first statement.
    esegui(vecchio, "CREATE TABLE punch_item (x INTEGER)");
  }
  auto fallita = apri_database(p, ModoApertura::esistente);
  ASSERT_FALSE(fallita.has_value());
  EXPECT_EQ(fallita.error(), "table punch_item already exists");
  {
    // apri_sqlite opens the file without migrating it, so the checks see it exactly as the failed
    // opening left it.
    Db db = apri_sqlite(p, false).value();
    EXPECT_EQ(valore(db, "PRAGMA user_version"), "30");
    // No index of the failed step may remain, or the second attempt could collide with it.
    EXPECT_EQ(valore(db, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'idx_punch_item%'"), "0");
    // This setting belongs to the connection and is not stored in the file, so the check speaks
    // for the connection opened just above.
    EXPECT_EQ(valore(db, "PRAGMA foreign_keys"), "1");
    esegui(db, "DROP TABLE punch_item");
  }
  // The next opening starts again with the step that failed.
  auto db = apri_database(p, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(valore(*db, "PRAGMA user_version"), "36");
}

// One starting state for a file: how many migrations really ran, which version number it claims,
// and which number it must show after being opened.
struct CasoVersione {
  const char* nome;
  int64_t costruita_fino_a;  // migrations applied by the "earlier release"
  int64_t versione_scritta;  // user_version written over it afterwards
  const char* versione_attesa;
};

class VersioniAllApertura : public ::testing::TestWithParam<CasoVersione> {};

TEST_P(VersioniAllApertura, Apertura) {
  const auto& caso = GetParam();
  CartellaTemporanea c;
  const std::string p = c.file("f.evmproj");
  std::string schema_prima;
  {
    Db db = file_alla_versione(p, caso.costruita_fino_a);
    // Written after the schema is built, so that the number and the real content can disagree, as
    // in a file with 36 migrations that claims version 40.
    esegui(db, "PRAGMA user_version = " + std::to_string(caso.versione_scritta));
    schema_prima = valore(db, "SELECT group_concat(sql, ';') FROM sqlite_master");
  }
  // A database that holds nothing yet is filled only by the creating commands' opening; every other opening
  // refuses it untouched.
  auto db = apri_database(p, caso.costruita_fino_a == 0 ? ModoApertura::crea : ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  EXPECT_EQ(valore(*db, "PRAGMA user_version"), caso.versione_attesa);
  // A file that already had all 36 migrations must keep its schema text unchanged, and that
  // includes the one marked 40, which also keeps its higher number.
  if (caso.costruita_fino_a == 36) {
    EXPECT_EQ(valore(*db, "SELECT group_concat(sql, ';') FROM sqlite_master"), schema_prima);
  }
  // However a file started, it ends with the same tables. sqlite_master also lists SQLite's
  // internal ones, such as sqlite_sequence, so they would be part of this number.
  EXPECT_EQ(valore(*db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "52");
}

// A negative version counts like 0: nothing has been applied yet, so every migration runs and the
// file ends at 36.
INSTANTIATE_TEST_SUITE_P(
    Migrazioni, VersioniAllApertura,
    ::testing::Values(CasoVersione{"Attuale", 36, 36, "36"},
                      CasoVersione{"DiUnaVersioneFutura", 36, 40, "40"},
                      CasoVersione{"NegativaRiceveTutto", 0, -3, "36"},
                      CasoVersione{"VuotaRiceveTutto", 0, 0, "36"},
                      CasoVersione{"Intermedia", 12, 12, "36"}),
    [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
