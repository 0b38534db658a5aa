// What the schema itself enforces, whoever writes: the guards of locked baselines, defaults, CHECKs and UNIQUE
// constraints. Each case starts from the same small project and runs its statements in order; the last one must
// succeed, or fail with exactly the given text, and the final query must then answer the given value.
#include <gtest/gtest.h>

#include <filesystem>

#include "evm-db/apertura.h"
#include "tests/db/aiuto_db.h"

namespace {

// One row of the table. The six strings are positional and share one type, so two swapped ones
// still compile and the mistake only shows when the case runs.
struct CasoVincolo {
  // Serves both as the test's name and as the name of the case's own copy of the database, so it
  // must be unique and made of letters, digits or underscores.
  const char* nome;
  const char* preparazione;  // statements that must succeed
  const char* istruzione;    // the statement under test
  // Must not be null, since the test reads its first character to choose the expected outcome.
  const char* errore;        // "" = must succeed
  const char* verifica;      // query run afterwards
  // Compared as text, so it takes the form the query returns: a cost inserted as 10 reads back as
  // "10.0", and an IS NULL that holds reads as "1".
  const char* atteso;        // its first value
};

// Parents are inserted before the rows that refer to them. Baseline 1 is locked, baseline 2 is
// open with null totals; task 1 has a row in the locked baseline, task 2 has none; board 1 has a
// column at position 0, board 2 has none. The counts expected below build on these rows (2 tasks,
// 2 baselines, 1 baseline_task, 1 column), so adding one here changes them.
constexpr const char* kBase =
    "INSERT INTO project (id, name, source_type) VALUES (1, 'P', 'manuale');"
    "INSERT INTO task (id, project_id, uid_source, name, global_uid) VALUES (1, 1, '1', 'A', 't1'), (2, 1, '2', 'B', 't2');"
    "INSERT INTO baseline (id, project_id, name, kind, created_at, locked, bac_direct, bac_total, global_uid) VALUES"
    " (1, 1, 'Startup', 'startup', '2024-01-01T00:00:00Z', 1, 90, 100, 'b1'),"
    " (2, 1, 'Bozza', 'stima', '2024-01-02T00:00:00Z', 0, NULL, NULL, 'b2');"
    "INSERT INTO baseline_task (baseline_id, task_id, cost, global_uid) VALUES (1, 1, 10, 'bt1');"
    "INSERT INTO kanban_board (id, project_id, name, global_uid) VALUES (1, 1, 'Board', 'k1'), (2, 1, 'Altra', 'k2');"
    "INSERT INTO kanban_column (id, project_id, board_id, name, position, global_uid) VALUES (1, 1, 1, 'A', 0, 'c1');";

// A locked baseline still accepts unlocking, and archiving from 0 to 1 even with created_by set in
// the same statement; a new name alongside, or going back to 0, is refused. The change from null
// to 5 has its own row because in SQL a plain <> against null yields null, not true, so a guard
// written that way would miss it. Deleting task 1 is stopped by its row in the locked baseline,
// hence the message about baseline_task. In the last row, "0-" joins the zero columns left on
// board 3 to the dash COALESCE gives for a null board id.
const CasoVincolo kCasi[] = {
    {"ModificaDelNomeDiUnaBaselineBloccata", "", "UPDATE baseline SET name = 'Nuovo' WHERE id = 1",
     "baseline bloccata: creare una change_request per modificarla", "SELECT name FROM baseline WHERE id = 1", "Startup"},
    {"ModificaDiUnImportoDaNullANumero", "UPDATE baseline SET locked = 1 WHERE id = 2", "UPDATE baseline SET bac_total = 5 WHERE id = 2",
     "baseline bloccata: creare una change_request per modificarla", "SELECT bac_total IS NULL FROM baseline WHERE id = 2", "1"},
    {"ArchiviazioneDiUnaBaselineBloccata", "", "UPDATE baseline SET archiviata = 1, created_by = 'Anna' WHERE id = 1", "",
     "SELECT archiviata || locked || created_by FROM baseline WHERE id = 1", "11Anna"},
    {"ArchiviazioneCheCambiaAncheIlNome", "", "UPDATE baseline SET archiviata = 1, name = 'X' WHERE id = 1",
     "baseline bloccata: creare una change_request per modificarla", "SELECT archiviata FROM baseline WHERE id = 1", "0"},
    {"DisarchiviazioneDiUnaBaselineBloccata", "UPDATE baseline SET archiviata = 1 WHERE id = 1",
     "UPDATE baseline SET archiviata = 0 WHERE id = 1", "baseline bloccata: creare una change_request per modificarla",
     "SELECT archiviata FROM baseline WHERE id = 1", "1"},
    {"SbloccoDiUnaBaselineBloccata", "", "UPDATE baseline SET locked = 0 WHERE id = 1", "",
     "SELECT locked FROM baseline WHERE id = 1", "0"},
    {"ModificaDiUnaBaselineAperta", "", "UPDATE baseline SET name = 'Rivista' WHERE id = 2", "",
     "SELECT name FROM baseline WHERE id = 2", "Rivista"},
    {"EliminazioneDiUnaBaselineBloccata", "", "DELETE FROM baseline WHERE id = 1",
     "baseline bloccata: non può essere eliminata", "SELECT COUNT(*) FROM baseline", "2"},
    {"EliminazioneDiUnTaskInUnaBaselineBloccata", "", "DELETE FROM task WHERE id = 1",
     "baseline bloccata: baseline_task non eliminabile", "SELECT COUNT(*) FROM task", "2"},
    {"ModificaDiUnaRigaDiBaselineBloccata", "", "UPDATE baseline_task SET cost = 11 WHERE task_id = 1",
     "baseline bloccata: baseline_task non modificabile", "SELECT cost FROM baseline_task WHERE task_id = 1", "10.0"},
    {"InserimentoInUnaBaselineBloccata", "", "INSERT INTO baseline_task (baseline_id, task_id, cost, global_uid) VALUES (1, 2, 5, 'bt2')",
     "", "SELECT COUNT(*) FROM baseline_task", "2"},
    {"DueTaskConLoStessoUid", "", "INSERT INTO task (project_id, uid_source, name) VALUES (1, '1', 'Copia')",
     "UNIQUE constraint failed: task.project_id, task.uid_source", "SELECT COUNT(*) FROM task", "2"},
    {"DueRigheConLoStessoGlobalUid", "", "INSERT INTO task (project_id, uid_source, name, global_uid) VALUES (1, '3', 'C', 't1')",
     "UNIQUE constraint failed: task.global_uid", "SELECT COUNT(*) FROM task", "2"},
    {"DueRigheSenzaGlobalUid", "INSERT INTO wbs (project_id, code, name) VALUES (1, '1', 'A')",
     "INSERT INTO wbs (project_id, code, name) VALUES (1, '2', 'B')", "", "SELECT COUNT(*) FROM wbs WHERE global_uid IS NULL", "2"},
    {"SogliePredefiniteInFrazione", "", "INSERT INTO project_params (project_id) VALUES (1)", "",
     "SELECT green_threshold || ' ' || yellow_threshold || ' ' || ev_base_mode FROM project_params", "0.95 0.85 bac_senza_contingency"},
    {"StatoPredefinitoDelloSnapshot", "", "INSERT INTO status_snapshot (project_id, status_date, source) VALUES (1, '2024-01-31', 'manuale')",
     "", "SELECT state FROM status_snapshot", "provvisorio"},
    {"PosizioneDiColonnaGiaPresa", "", "INSERT INTO kanban_column (project_id, board_id, name, position, global_uid) VALUES (1, 1, 'B', 0, 'c2')",
     "UNIQUE constraint failed: kanban_column.board_id, kanban_column.position", "SELECT COUNT(*) FROM kanban_column", "1"},
    {"StessaPosizioneSuAltraLavagna", "", "INSERT INTO kanban_column (project_id, board_id, name, position, global_uid) VALUES (1, 2, 'B', 0, 'c2')",
     "", "SELECT COUNT(*) FROM kanban_column", "2"},
    {"LimiteWipZero", "", "UPDATE kanban_column SET wip_limit = 0 WHERE id = 1",
     "CHECK constraint failed: wip_limit IS NULL OR wip_limit > 0", "SELECT wip_limit IS NULL FROM kanban_column", "1"},
    {"PuntoDiPunchListConIPredefiniti", "",
     "INSERT INTO punch_item (project_id, description, created_at, global_uid) VALUES (1, 'Crepa', 'x', 'p1')", "",
     "SELECT severity || ' ' || state FROM punch_item", "minor open"},
    {"DocumentoConIPredefiniti", "",
     "INSERT INTO documento (project_id, title, created_at, updated_at, global_uid) VALUES (1, 'Verbale', 'x', 'x', 'd1')", "",
     "SELECT revision || '|' || category || '|' || state || '|' || body_md || '|' || header_text || '|' || footer_text"
     " || '|' || signatures_json || '|' || signatures_position || '|' || show_logo FROM documento",
     "0|other|draft||||[]|end|1"},
    {"EliminazioneDiUnaLavagna", "INSERT INTO kanban_board (id, project_id, name, global_uid) VALUES (3, 1, 'Da togliere', 'k3');"
     "INSERT INTO kanban_column (id, project_id, board_id, name, position, global_uid) VALUES (3, 1, 3, 'X', 0, 'c3');"
     "UPDATE task SET kanban_board_id = 3 WHERE id = 2",
     "DELETE FROM kanban_board WHERE id = 3", "", "SELECT (SELECT COUNT(*) FROM kanban_column WHERE board_id = 3) ||"
     " COALESCE((SELECT kanban_board_id FROM task WHERE id = 2), '-')", "0-"},
};

// GoogleTest builds a new fixture object for each case, so the shared directory has to be static.
// Cases write only to their own copies and can run in any order.
class VincoliDelloSchema : public ::testing::TestWithParam<CasoVincolo> {
 protected:
  // One migrated file for the whole suite; each case works on its own copy.
  static void SetUpTestSuite() {
    cartella_ = new CartellaTemporanea();
    // The handle is local to this function, so it is gone before the first case copies the file.
    // Each copy takes that one file alone, without any journal beside it.
    auto db = apri_database(cartella_->file("modello.evmproj"), ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    esegui(*db, kBase);
  }
  static void TearDownTestSuite() {
    // The directory is held by a raw pointer, so this is where it is released, once the last case
    // has finished with its paths.
    delete cartella_;
    cartella_ = nullptr;
  }
  static CartellaTemporanea* cartella_;
};
CartellaTemporanea* VincoliDelloSchema::cartella_ = nullptr;

TEST_P(VincoliDelloSchema, Caso) {
  const auto& caso = GetParam();
  const std::string copia = cartella_->file(std::string(caso.nome) + ".evmproj");
  // Without options, copy_file throws if the destination exists, so a repeated case name cannot
  // reuse another case's data.
  std::filesystem::copy_file(cartella_->file("modello.evmproj"), copia);
  auto db = apri_database(copia, ModoApertura::esistente);
  ASSERT_TRUE(db.has_value()) << db.error();
  esegui(*db, caso.preparazione);
  // The result is kept, because a refusal here may be the expected outcome.
  auto r = db->exec(caso.istruzione);
  if (*caso.errore) {
    ASSERT_FALSE(r.has_value());
    // The whole text must match, including SQLite's own wording for CHECK and UNIQUE, which quotes
    // the expression or the columns; renaming a column therefore changes the expected string.
    EXPECT_EQ(r.error(), caso.errore);
  } else {
    ASSERT_TRUE(r.has_value()) << r.error();
  }
  // Runs after a refusal too, to show that the statement left nothing half done: archiving
  // together with a new name must leave archiviata at 0.
  EXPECT_EQ(valore(*db, caso.verifica), caso.atteso);
}

INSTANTIATE_TEST_SUITE_P(Schema, VincoliDelloSchema, ::testing::ValuesIn(kCasi),
                         [](const auto& info) { return std::string(info.param.nome); });

}  // namespace
