#include "evm-db/pianificazione/gantt.h"

#include <algorithm>
#include <span>
#include <utility>

#include "evm-db/colonne.h"
#include "evm-db/pianificazione/predecessori.h"
#include "evm-db/pianificazione/task.h"
#include "evm-db/evm/snapshot.h"
#include "evm-db/sqlite.h"

namespace {

// The baseline whose dates the rows show: the one asked for, or the newest "startup" baseline (none: no dates).
Result<std::optional<int64_t>> baseline_mostrata(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id) {
  if (baseline_id) return baseline_id;
  auto st = db.prepare("SELECT id FROM baseline WHERE project_id = ?1 AND kind = 'startup' ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<int64_t>();
  return std::optional<int64_t>(st->col_int64(0));
}

// Every task's parent, sorted by task id: a flat list costs a fraction of a hash map's nodes on a large project.
using Padri = std::vector<std::pair<int64_t, std::optional<int64_t>>>;

Result<Padri> padri_task(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT id, parent_task_id FROM task WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  Padri padri;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return padri;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    auto p = col_intero_opz(*st, 1);
    if (!p) return errore(p.error());
    padri.emplace_back(*id, *p);
  }
}

int64_t livello(const Padri& padri, int64_t id) {
  auto trova = [&](int64_t x) {
    auto it = std::lower_bound(padri.begin(), padri.end(), x, [](const auto& e, int64_t v) { return e.first < v; });
    return it != padri.end() && it->first == x ? it : padri.end();
  };
  auto it = trova(id);
  if (it == padri.end()) return 0;
  int64_t n = 0;
  std::optional<int64_t> su = it->second;
  while (su && n < kLivelloMassimo) {
    ++n;
    auto p = trova(*su);
    if (p == padri.end()) break;
    su = p->second;
  }
  return n;
}

// The links' short texts by successor id, each successor's in the database's own order (unlike the grid's text,
// which sorts by numeric UID).
using VociLegami = std::vector<std::pair<int64_t, std::string>>;

Result<VociLegami> voci_legami(Db& db, int64_t progetto_id) {
  VociLegami voci;
  bool ordinate = true;  // the usual plan reads the links successor by successor already
  auto r = visita_dipendenze(db, progetto_id, "", [&](const RigaDipendenza& l) {
    if (!voci.empty() && l.succ < voci.back().first) ordinate = false;
    voci.emplace_back(l.succ, voce_gantt(l.pred_uid, l.tipo, l.lag_minuti));
  });
  if (!r) return errore(r.error());
  if (!ordinate) {
    std::stable_sort(voci.begin(), voci.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  return voci;
}

// The links' texts and the parents for a first page: its own tasks' links, and the parent chains above them.
Result<VociLegami> voci_legami_di(Db& db, std::span<const int64_t> task) {
  VociLegami voci;
  for (int64_t id : task) {
    auto r = visita_dipendenze_di(db, id, "", [&](const RigaDipendenza& l) {
      voci.emplace_back(l.succ, voce_gantt(l.pred_uid, l.tipo, l.lag_minuti));
    });
    if (!r) return errore(r.error());
  }
  std::stable_sort(voci.begin(), voci.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return voci;
}

Result<Padri> padri_di(Db& db, std::span<const int64_t> task) {
  auto st = db.prepare("SELECT parent_task_id FROM task WHERE id = ?1");
  if (!st) return errore(st.error());
  Padri padri;
  for (int64_t id : task) {
    std::optional<int64_t> su = id;
    for (int64_t n = 0; su && n <= kLivelloMassimo; ++n) {
      st->reset();
      st->bind_int64(1, *su);
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      auto p = col_intero_opz(*st, 0);
      if (!p) return errore(p.error());
      padri.emplace_back(*su, *p);
      su = *p;
    }
  }
  std::sort(padri.begin(), padri.end());
  padri.erase(std::unique(padri.begin(), padri.end()), padri.end());
  return padri;
}

// Columns after those of `kColonneTaskPiano`: the shown baseline's dates and the newest snapshot's progress, joined
// on the two tables' primary keys so that no map of them is built.
constexpr const char* kColonneGantt = ", bt.start, bt.finish, COALESCE(st.pct_complete, 0)";
constexpr int kPrimaColonnaGantt = 11;

}  // namespace

Result<void> visita_gantt(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id,
                          const std::function<void(const RigaGantt&)>& f, std::optional<int64_t> limite) {
  // Only the progress fraction of the newest snapshot is used; its state and the chosen status date play no part.
  auto snapshot = ultimo_snapshot_id(db, progetto_id);
  if (!snapshot) return errore(snapshot.error());
  auto baseline = baseline_mostrata(db, progetto_id, baseline_id);
  if (!baseline) return errore(baseline.error());
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  Result<VociLegami> voci;
  Result<Padri> padri;
  if (limite) {
    // A first page reads the links and parents of its own tasks only, not of the whole project.
    auto ids = primi_task(db, progetto_id, *ordine, *limite);
    if (!ids) return errore(ids.error());
    voci = voci_legami_di(db, *ids);
    padri = padri_di(db, *ids);
  } else {
    voci = voci_legami(db, progetto_id);
    padri = padri_task(db, progetto_id);
  }
  if (!voci) return errore(voci.error());
  if (!padri) return errore(padri.error());
  auto st = db.prepare(std::string("SELECT ") + kColonneTaskPiano + kColonneGantt +
                       " FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id "
                       "LEFT JOIN baseline_task bt ON bt.baseline_id = ?2 AND bt.task_id = t.id "
                       "LEFT JOIN snapshot_task st ON st.snapshot_id = ?3 AND st.task_id = t.id "
                       "WHERE t.project_id = ?1 " + *ordine + (limite ? " LIMIT ?4" : ""));
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  if (limite) st->bind_int64(4, *limite);
  if (*baseline) st->bind_int64(2, **baseline);
  else st->bind_null(2);
  if (*snapshot) st->bind_int64(3, **snapshot);
  else st->bind_null(3);

  // One row object reused for every task: the tasks themselves are never all held at once.
  RigaGantt g;
  auto leggi = [&](const Statement& riga) -> Result<void> {
    auto t = leggi_task_piano(riga);
    if (!t) return errore(t.error());
    auto inizio = col_testo_opz(riga, kPrimaColonnaGantt);
    if (!inizio) return errore(inizio.error());
    auto fine = col_testo_opz(riga, kPrimaColonnaGantt + 1);
    if (!fine) return errore(fine.error());
    auto pct = col_reale(riga, kPrimaColonnaGantt + 2);
    if (!pct) return errore(pct.error());
    g.task = std::move(*t);
    g.inizio_baseline = std::move(*inizio);
    g.fine_baseline = std::move(*fine);
    g.pct = 100.0 * *pct;
    g.predecessori.clear();
    auto it = std::lower_bound(voci->begin(), voci->end(), g.task.id,
                               [](const auto& e, int64_t v) { return e.first < v; });
    for (; it != voci->end() && it->first == g.task.id; ++it) g.predecessori.push_back(std::move(it->second));
    g.livello = livello(*padri, g.task.id);
    return {};
  };
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return {};
    if (auto x = leggi(*st); !x) return errore(x.error());
    f(g);
  }
}

Result<std::vector<RigaGantt>> elenca_gantt(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id) {
  std::vector<RigaGantt> out;
  auto r = visita_gantt(db, progetto_id, baseline_id, [&](const RigaGantt& g) { out.push_back(g); });
  if (!r) return errore(r.error());
  return out;
}
