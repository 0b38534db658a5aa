// The bulk generator must leave the kind of file the commands leave: scheduled dates that respect every link, a
// summary over each group, a locked startup baseline, snapshot rows only for started tasks, global ids and marks.
#include <gtest/gtest.h>

#include "aiuto_db.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"
#include "evm-db/progetto.h"

namespace {

int64_t conta(Db& db, const std::string& sql) {
  auto st = db.prepare(sql);
  EXPECT_TRUE(st.has_value()) << st.error();
  auto r = st->step();
  EXPECT_TRUE(r.has_value() && *r);
  return st->col_int64(0);
}

TEST(ProgettoGenerato, RigheCoerentiComeQuelleDeiComandi) {
  CartellaTemporanea cartella;
  const std::string percorso = cartella.file("generato.evmproj");
  {
    auto db = apri_database(percorso, ModoApertura::crea);
    ASSERT_TRUE(db.has_value()) << db.error();
    auto p = progetto::crea_progetto_manuale(*db, "Generato");
    ASSERT_TRUE(p.has_value()) << p.error();
  }
  auto c = apri_connessione(percorso);
  ASSERT_TRUE(c.has_value()) << c.error();
  auto esito = genera_progetto_massivo(c->db, c->project_id, OpzioniGenerazione{.task = 620, .snapshot = 12, .seme = 3});
  ASSERT_TRUE(esito.has_value()) << esito.error();
  Db& db = c->db;

  EXPECT_EQ(esito->task_lavoro, 620);
  EXPECT_EQ(esito->task_riepilogo, 13);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM task"), 633);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM dependency"), esito->legami);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM assignment"), esito->assegnazioni);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM snapshot_task"), esito->righe_snapshot);
  EXPECT_GT(esito->righe_snapshot, 0);

  // Every link holds: a finish-to-start successor never starts before its predecessor's finish (lags of half a day
  // or less round to no whole day either way).
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM dependency d JOIN task p ON p.id = d.pred_id JOIN task s ON s.id = d.succ_id "
                      "WHERE d.type = 'FS' AND d.lag_minutes >= 0 AND s.start_planned < p.finish_planned"),
            0);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM dependency d JOIN task p ON p.id = d.pred_id JOIN task s ON s.id = d.succ_id "
                      "WHERE d.type = 'SS' AND s.start_planned < p.start_planned"),
            0);
  // Each summary spans its children.
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM task s WHERE s.is_summary = 1 AND (s.start_planned <> "
                      "(SELECT MIN(start_planned) FROM task c WHERE c.parent_task_id = s.id) OR s.finish_planned <> "
                      "(SELECT MAX(finish_planned) FROM task c WHERE c.parent_task_id = s.id))"),
            0);
  // A snapshot row only for a task that had started by its status date.
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM snapshot_task st JOIN status_snapshot s ON s.id = st.snapshot_id "
                      "JOIN task t ON t.id = st.task_id WHERE t.start_planned > s.status_date OR st.pct_complete < 0 "
                      "OR st.pct_complete > 1"),
            0);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM baseline WHERE kind = 'startup' AND locked = 1"), 1);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM baseline_task"), 620);
  // Every leaf node is budgeted with its tasks' baseline cost, and the budgets add up to the baseline's direct BAC.
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM wbs w WHERE EXISTS (SELECT 1 FROM task t WHERE t.wbs_id = w.id AND "
                      "t.is_summary = 0) AND (w.bac IS NULL OR ABS(w.bac - (SELECT SUM(bt.cost) FROM baseline_task bt "
                      "JOIN task t ON t.id = bt.task_id WHERE t.wbs_id = w.id)) > 0.01)"),
            0);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM baseline b WHERE ABS(b.bac_direct - (SELECT SUM(bac) FROM wbs)) > 0.01"), 0);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM task WHERE global_uid IS NULL"), 0);
  EXPECT_EQ(conta(db, "SELECT COUNT(*) FROM task t WHERE NOT EXISTS "
                      "(SELECT 1 FROM dirty_entity d WHERE d.entity = 'task' AND d.entity_id = t.id)"),
            0);
}

}  // namespace
