#include "evm-db/pianificazione/gantt.h"

#include <utility>

#include "evm-db/colonne.h"
#include "evm-db/pianificazione/predecessori.h"
#include "evm-db/evm/snapshot.h"
#include "evm-db/sqlite.h"

namespace {

Result<std::unordered_map<int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>>> date_baseline(
    Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id) {
  std::unordered_map<int64_t, std::pair<std::optional<std::string>, std::optional<std::string>>> out;
  if (!baseline_id) {
    auto st = db.prepare("SELECT id FROM baseline WHERE project_id = ?1 AND kind = 'startup' ORDER BY id DESC LIMIT 1");
    if (!st) return errore(st.error());
    st->bind_int64(1, progetto_id);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return out;
    baseline_id = st->col_int64(0);
  }
  auto st = db.prepare("SELECT bt.task_id, bt.start, bt.finish FROM baseline_task bt WHERE bt.baseline_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, *baseline_id);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    auto inizio = col_testo_opz(*st, 1);
    if (!inizio) return errore(inizio.error());
    auto fine = col_testo_opz(*st, 2);
    if (!fine) return errore(fine.error());
    out[*id] = {std::move(*inizio), std::move(*fine)};
  }
  return out;
}

}  // namespace

Result<std::unordered_map<int64_t, int64_t>> livelli_task(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT id, parent_task_id FROM task WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  std::unordered_map<int64_t, std::optional<int64_t>> padre;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    auto p = col_intero_opz(*st, 1);
    if (!p) return errore(p.error());
    padre.emplace(*id, *p);
  }
  std::unordered_map<int64_t, int64_t> livelli;
  for (const auto& [id, p] : padre) {
    int64_t livello = 0;
    std::optional<int64_t> su = p;
    while (su && livello < kLivelloMassimo) {
      ++livello;
      auto it = padre.find(*su);
      if (it == padre.end()) break;
      su = it->second;
    }
    livelli[id] = livello;
  }
  return livelli;
}

Result<void> visita_gantt(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id,
                          const std::function<void(const RigaGantt&)>& f) {
  // Only the progress fraction of the newest snapshot is used; its state and the chosen status date play no part.
  auto pct = valori_ultimo_snapshot(db, progetto_id);
  if (!pct) return errore(pct.error());
  auto baseline = date_baseline(db, progetto_id, baseline_id);
  if (!baseline) return errore(baseline.error());
  // In the database's own order, unlike the grid's text, which sorts by numeric UID.
  auto legami = elenca_dipendenze(db, progetto_id, "");
  if (!legami) return errore(legami.error());
  auto livelli = livelli_task(db, progetto_id);
  if (!livelli) return errore(livelli.error());

  std::unordered_map<int64_t, std::vector<std::string>> testi;
  for (const auto& l : *legami) testi[l.succ].push_back(voce_gantt(l.pred_uid, l.tipo, l.lag_minuti));
  legami->clear();
  legami->shrink_to_fit();

  // One row object reused for every task: the tasks themselves are never all held at once.
  RigaGantt g;
  return visita_task_piano(db, progetto_id, [&](const TaskPiano& t) {
    g.inizio_baseline.reset();
    g.fine_baseline.reset();
    if (auto it = baseline->find(t.id); it != baseline->end()) {
      g.inizio_baseline = it->second.first;
      g.fine_baseline = it->second.second;
    }
    g.pct = 0;
    if (auto it = pct->find(t.id); it != pct->end()) g.pct = 100.0 * it->second.pct;
    g.predecessori.clear();
    if (auto it = testi.find(t.id); it != testi.end()) {
      g.predecessori = std::move(it->second);
      testi.erase(it);
    }
    g.livello = 0;
    if (auto it = livelli->find(t.id); it != livelli->end()) g.livello = it->second;
    g.task = t;
    f(g);
  });
}

Result<std::vector<RigaGantt>> elenca_gantt(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id) {
  std::vector<RigaGantt> out;
  auto r = visita_gantt(db, progetto_id, baseline_id, [&](const RigaGantt& g) { out.push_back(g); });
  if (!r) return errore(r.error());
  return out;
}
