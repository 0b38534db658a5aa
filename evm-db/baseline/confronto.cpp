#include "evm-db/baseline/confronto.h"

#include "evm-db/baseline/baseline.h"
#include "evm-db/colonne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

Result<RigaConfrontoBaseline> leggi_riga_confronto_baseline(const Statement& st) {
  RigaConfrontoBaseline r;
  auto letta = leggi_colonne(st, 0, r.codice, r.nome, r.costo_a, r.costo_b, r.inizio_a, r.fine_a, r.inizio_b, r.fine_b);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<RigaConfrontoBaseline>> confronto_baseline(Db& db, int64_t progetto_id, int64_t baseline_a,
                                                              int64_t baseline_b) {
  auto va = verifica_baseline_del_progetto(db, progetto_id, baseline_a);
  if (!va) return errore(va.error());
  auto vb = verifica_baseline_del_progetto(db, progetto_id, baseline_b);
  if (!vb) return errore(vb.error());
  // The two left joins on baseline_task are independent: a task fixed only in B still adds its B figures. Text
  // MIN and MAX over YYYY-MM-DD texts are the earliest and latest dates; NULLs are skipped by both.
  auto st = db.prepare(
      "SELECT w.code, w.name, COALESCE(SUM(ba.cost), 0), COALESCE(SUM(bb.cost), 0), "
      "MIN(ba.start), MAX(ba.finish), MIN(bb.start), MAX(bb.finish) "
      "FROM wbs w "
      "LEFT JOIN task t ON t.wbs_id = w.id "
      "LEFT JOIN baseline_task ba ON ba.task_id = t.id AND ba.baseline_id = ?2 "
      "LEFT JOIN baseline_task bb ON bb.task_id = t.id AND bb.baseline_id = ?3 "
      "WHERE w.project_id = ?1 GROUP BY w.id ORDER BY w.code");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, baseline_a);
  st->bind_int64(3, baseline_b);
  return raccogli_righe(*st, leggi_riga_confronto_baseline);
}
