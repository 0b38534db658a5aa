// The newest snapshot and its values per task: one ordering rule (status date, then id) whatever source and state.
#include <gtest/gtest.h>

#include "evm-db/apertura.h"
#include "evm-db/progetto.h"
#include "evm-db/evm/snapshot.h"
#include "tests/db/aiuto_db.h"

namespace {

// Prepares a new file with one project and tasks 1 and 2. The tests insert snapshot rows for these
// ids, and the foreign keys need the tasks to exist.
class Snapshot : public testing::Test {
 protected:
  void SetUp() override {
    auto db = apri_database(c_.file("p.evmproj"), ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    db_.emplace(std::move(*db));
    ASSERT_TRUE(progetto::crea_progetto_manuale(*db_, "P").has_value());
    esegui(*db_, "INSERT INTO task (id, project_id, uid_source, name) VALUES (1, 1, '1', 'A'), (2, 1, '2', 'B')");
  }

  CartellaTemporanea c_;
  std::optional<Db> db_;
};

// One case of the ordering rule. The rows are SQL text so that a case can hold none, one or
// several snapshots.
struct CasoUltimo {
  const char* nome;
  const char* snapshot;  // rows of status_snapshot: (id, status_date, source, state)
  int64_t atteso;        // 0 = none
};

// In DataPiuRecente the lower id has the later date, so choosing by id alone would give 2 instead
// of 1. With equal dates id 2 wins although its state is bozza, and a date in 2999 is not filtered
// out.
const CasoUltimo kUltimi[] = {
    {"Nessuno", "", 0},
    {"DataPiuRecente", "(1, '2025-02-01', 'manuale', 'provvisorio'), (2, '2025-01-01', 'resync', 'finale')", 1},
    {"StessaDataVinceIdMaggiore", "(1, '2025-02-01', 'import_piano', 'finale'), (2, '2025-02-01', 'manuale', 'bozza')",
     2},
    {"FuturoResta", "(1, '2999-01-01', 'import_piano', 'provvisorio'), (2, '2025-01-01', 'manuale', 'provvisorio')", 1},
};

class UltimoSnapshot : public Snapshot, public testing::WithParamInterface<CasoUltimo> {};

TEST_P(UltimoSnapshot, DataPoiId) {
  const std::string righe = GetParam().snapshot;
  // VALUES without a row is not valid SQL, so the case without snapshots inserts nothing.
  if (!righe.empty()) {
    // SQLite names the columns of a VALUES list column1, column2 and so on. Selecting them by name
    // adds project 1 to each row without writing it in every case.
    esegui(*db_, "INSERT INTO status_snapshot (id, status_date, source, state, project_id) SELECT column1, column2, "
                 "column3, column4, 1 FROM (VALUES " + righe + ")");
  }
  auto id = ultimo_snapshot_id(*db_, 1);
  ASSERT_TRUE(id.has_value()) << id.error();
  // The outer result tells whether the query worked, the inner optional whether a snapshot exists.
  // No snapshot becomes 0, the value the table uses for none.
  EXPECT_EQ(id->value_or(0), GetParam().atteso);
}

INSTANTIATE_TEST_SUITE_P(Casi, UltimoSnapshot, testing::ValuesIn(kUltimi),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(Snapshot, ValoriDelPiuRecente) {
  // A project without snapshots is not an error: the call succeeds with an empty map.
  auto vuoto = valori_ultimo_snapshot(*db_, 1);
  ASSERT_TRUE(vuoto.has_value());
  EXPECT_TRUE(vuoto->empty());

  esegui(*db_, "INSERT INTO status_snapshot (id, project_id, status_date, source) VALUES (1, 1, '2025-01-01', "
               "'manuale'), (2, 1, '2025-02-01', 'manuale')");
  // Task 1 has a row only in snapshot 1 and task 2 only in snapshot 2, so the result shows whether
  // older values are carried forward.
  esegui(*db_, "INSERT INTO snapshot_task (snapshot_id, task_id, pct_complete, ac_cost, actual_start) VALUES "
               "(1, 1, 0.4, 10, '2025-01-01'), (2, 2, NULL, NULL, NULL)");
  auto v = valori_ultimo_snapshot(*db_, 1);
  ASSERT_TRUE(v.has_value()) << v.error();
  ASSERT_EQ(v->size(), 1u);  // A has a row only in the older snapshot: absent here
  const ValoriTaskSnapshot& b = v->at(2);
  // A NULL percentage or cost reads as 0, while a missing start date stays missing.
  EXPECT_EQ(b.pct, 0.0);
  EXPECT_EQ(b.ac, 0.0);
  EXPECT_FALSE(b.actual_start.has_value());

  // SQLite keeps a text that is not a number as text even in a numeric column. Reading it must
  // fail rather than yield 0. The message names the index and expression of the column, so
  // reordering the query's columns changes it.
  esegui(*db_, "UPDATE snapshot_task SET ac_cost = 'tanto' WHERE snapshot_id = 2");
  auto rotto = valori_ultimo_snapshot(*db_, 1);
  ASSERT_FALSE(rotto.has_value());
  EXPECT_EQ(rotto.error(), "Invalid column type Text at index: 4, name: COALESCE(ac_cost, 0)");
}

TEST_F(Snapshot, UnImportCreaLoSnapshotConLeSueRighe) {
  {
    // The block ends the life of the transaction before the file is read back; the commit inside
    // it is what keeps the rows.
    auto tx = Transaction::begin(*db_);
    ASSERT_TRUE(tx.has_value());
    auto id = crea_snapshot(*db_, *tx, 1, "2025-03-31", kSnapshotImportPiano);
    ASSERT_TRUE(id.has_value()) << id.error();
    // The second row carries nothing but its task. What is missing must be stored as NULL, not as
    // 0.
    ASSERT_TRUE(scrivi_righe_snapshot(*db_, *tx, *id, {{1, 0.25, "2025-03-01", std::nullopt, 1200.0},
                                                       {2, std::nullopt, std::nullopt, std::nullopt, std::nullopt}})
                    .has_value());
    ASSERT_TRUE(tx->commit().has_value());
  }
  EXPECT_EQ(valore(*db_, "SELECT status_date || '|' || label || '|' || source || '|' || state FROM status_snapshot"),
            "2025-03-31|Import piano|import_piano|provvisorio");
  // quote() makes NULL visible and puts dates in quotes. Without it a single NULL would turn the
  // whole concatenation for that row into NULL.
  EXPECT_EQ(valore(*db_, "SELECT group_concat(task_id || ':' || quote(pct_complete) || ':' || quote(actual_start) || "
                         "':' || quote(ac_cost), ' ') FROM snapshot_task"),
            "1:0.25:'2025-03-01':1200.0 2:NULL:NULL:NULL");

  // A failure inside the transaction leaves neither the snapshot nor its rows.
  {
    auto tx = Transaction::begin(*db_);
    ASSERT_TRUE(tx.has_value());
    // This call succeeds, so a snapshot row is already written when the next step fails.
    auto id = crea_snapshot(*db_, *tx, 1, "2025-04-30", kSnapshotResync);
    ASSERT_TRUE(id.has_value());
    const RigaSnapshot buona{1, 0.5, std::nullopt, std::nullopt, std::nullopt};
    const RigaSnapshot senza_task{99, 0.5, std::nullopt, std::nullopt, std::nullopt};
    // The valid row comes first and the one for task 99, which does not exist, second, so the
    // failure arrives after work that has to be undone.
    auto r = scrivi_righe_snapshot(*db_, *tx, *id, {buona, senza_task});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "FOREIGN KEY constraint failed");
  }
  // The one that remains is the March snapshot committed above.
  EXPECT_EQ(valore(*db_, "SELECT COUNT(*) FROM status_snapshot"), "1");
}

}  // namespace
