/*
 * Recomputes planned task dates from the dependency links and rolls the children's dates up into
 * their parents. A plan is read whole into memory, changed there, and written back as the
 * difference from the copy kept at load. The two computations feed each other: a moved task can
 * change its parent's span, and a changed parent can move the tasks linked after it, so the
 * roll-up alternates with propagation until no date moves or its round limit is reached.
 * ripianifica finishes all the computing before its first write.
 */
#include "evm-db/pianificazione/pianificazione.h"

#include <algorithm>
#include <unordered_set>

#include "base/data_ora.h"
#include "evm-db/colonne.h"
#include "evm-db/pianificazione/task.h"
#include "evm-db/sqlite.h"

namespace {

std::optional<NumeroGiorno> giorno(const std::optional<std::string>& testo) {
  if (!testo) return std::nullopt;
  return giorno_da_testo(*testo);
}

// The column order is a contract with leggi_nodo, which reads by position; both carica_piano and
// carica_nodi select through this list.
constexpr const char* kColonneNodo =
    "id, parent_task_id, start_planned, finish_planned, duration_planned_days, is_summary";

Result<std::pair<int64_t, NodoPiano>> leggi_nodo(const Statement& st) {
  auto id = col_intero(st, 0);
  auto padre = col_intero_opz(st, 1);
  auto inizio = col_testo_opz(st, 2);
  auto fine = col_testo_opz(st, 3);
  auto durata = col_reale_opz(st, 4);
  auto riepilogo = col_flag(st, 5);
  if (!id) return errore(id.error());
  if (!padre) return errore(padre.error());
  if (!inizio) return errore(inizio.error());
  if (!fine) return errore(fine.error());
  if (!durata) return errore(durata.error());
  if (!riepilogo) return errore(riepilogo.error());
  return std::pair{*id, NodoPiano{*padre, std::move(*inizio), std::move(*fine), *durata, *riepilogo}};
}

}  // namespace

// Converts minutes to days of 480 minutes, rounding to the nearest day with halves away from zero:
// 720 gives 1 with remainder 240, hence 2; 239 gives 0; -240 gives -1.
int64_t giorni_di_ritardo(int64_t lag_minuti) {
  // In integers, so that no lag, however large, loses precision or overflows.
  int64_t q = lag_minuti / 480;
  const int64_t r = lag_minuti % 480;
  // The remainder carries the sign of the lag, so at most one of these two tests can hold.
  if (r >= 240) ++q;
  if (r <= -240) --q;
  return q;
}

// The two indexes hold positions in legami_, not copies, so legami_ must not be reordered or
// shortened afterwards. caricati_ keeps the nodes as read, the reference salva_piano compares
// against.
Piano::Piano(CalendarioLavorativo calendario, std::vector<Legame> legami, std::unordered_map<int64_t, NodoPiano> nodi)
    : calendario_(std::move(calendario)), legami_(std::move(legami)), nodi_(std::move(nodi)) {
  for (std::size_t i = 0; i < legami_.size(); ++i) {
    da_pred_[legami_[i].pred].push_back(i);
    a_succ_[legami_[i].succ].push_back(i);
  }
  caricati_ = nodi_;
  ordine_righe_.reserve(nodi_.size());
  for (const auto& [id, _] : nodi_) ordine_righe_.push_back(id);
  std::sort(ordine_righe_.begin(), ordine_righe_.end());
}

// Takes freshly read rows into both the working nodes and the loaded copy, so that salva_piano
// does not see them as changes to write. Any unsaved change to a listed task is overwritten; tasks
// not listed and all links stay as they are.
void Piano::aggiorna_nodi(const std::unordered_map<int64_t, NodoPiano>& letti) {
  bool nuovi = false;
  for (const auto& [id, nodo] : letti) {
    if (!nodi_.contains(id)) {
      ordine_righe_.push_back(id);
      nuovi = true;
    }
    nodi_[id] = nodo;
    caricati_[id] = nodo;
  }
  if (nuovi) std::sort(ordine_righe_.begin(), ordine_righe_.end());
  profondita_.clear();  // a parent may have changed
}

Result<bool> Piano::propaga(int64_t avvio, bool includi_avvio) { return propaga(avvio, includi_avvio, {}); }

// Moves the tasks reachable from `avvio` to the dates their links require, each after its
// predecessors in the set, and tells whether any date changed. Tasks in `fermi` keep their dates
// but still take part in the ordering, so that the walk reaches what follows them. Only the nodes
// in memory change.
Result<bool> Piano::propaga(int64_t avvio, bool includi_avvio, const std::unordered_set<int64_t>& fermi) {
  // The affected set: the start task and all its transitive successors.
  std::unordered_set<int64_t> insieme{avvio};
  std::vector<int64_t> pila{avvio};
  while (!pila.empty()) {
    const int64_t t = pila.back();
    pila.pop_back();
    if (auto it = da_pred_.find(t); it != da_pred_.end()) {
      for (std::size_t i : it->second) {
        if (insieme.insert(legami_[i].succ).second) pila.push_back(legami_[i].succ);
      }
    }
  }

  // Kahn's order over the links inside the set. A member of a cycle, and whatever depends on one through the set,
  // never reaches in-degree 0 and is left out: its dates stay as they are.
  std::unordered_map<int64_t, int64_t> entranti;
  // Only links leaving members of the set are counted: a predecessor outside it holds nothing
  // back, and its dates are taken as they stand. Two links between the same pair count twice here
  // and are taken off twice below.
  for (int64_t t : insieme) {
    if (auto it = da_pred_.find(t); it != da_pred_.end()) {
      for (std::size_t i : it->second) ++entranti[legami_[i].succ];
    }
  }
  std::vector<int64_t> pronti;
  // `avvio` is the only possible seed, since every other member was reached through a link and so
  // starts with at least one incoming. If `avvio` itself lies on a cycle, the order stays empty
  // and nothing moves.
  if (entranti[avvio] == 0) pronti.push_back(avvio);
  std::vector<int64_t> ordine;
  while (!pronti.empty()) {
    const int64_t t = pronti.back();
    pronti.pop_back();
    ordine.push_back(t);
    if (auto it = da_pred_.find(t); it != da_pred_.end()) {
      for (std::size_t i : it->second) {
        if (--entranti[legami_[i].succ] == 0) pronti.push_back(legami_[i].succ);
      }
    }
  }

  bool cambiato = false;
  for (int64_t t : ordine) {
    if (t == avvio && !includi_avvio) continue;
    auto nodo = nodi_.find(t);
    if (nodo == nodi_.end()) return errore("task non trovato");
    // A task without a duration has no computable finish, and a summary takes its dates from its
    // children. Both keep their dates, which their successors then read as usual.
    if (!nodo->second.durata || nodo->second.riepilogo || fermi.contains(t)) continue;
    const int64_t d = arrotonda_su(*nodo->second.durata);
    // The offset from a finish back to the matching start, used by the links that constrain the
    // finish: 3 days give -2, so a finish on Friday means a start on Wednesday. Durations of 0 and
    // 1 start and finish on the same day.
    const int64_t b = d >= 2 ? -(d - 1) : 0;

    std::optional<NumeroGiorno> candidato;
    if (auto it = a_succ_.find(t); it != a_succ_.end()) {
      for (std::size_t i : it->second) {
        const Legame& l = legami_[i];
        auto p = nodi_.find(l.pred);
        // Links are loaded by their successor's project alone, so the predecessor may be absent
        // from the plan; that ends the propagation with an error.
        if (p == nodi_.end()) return errore("task non trovato");
        const int64_t lag = giorni_di_ritardo(l.lag_minuti);
        const auto f = giorno(p->second.fine);
        const auto s = giorno(p->second.inizio);
        std::optional<NumeroGiorno> c;
        if (l.tipo == "FS") {
          // The day after the finish is the base. After a Friday finish in a Monday to Friday
          // week, lag 0 snaps Saturday to Monday, lag 1 gives Tuesday, and lag -1 steps back to
          // Friday.
          if (f) c = sposta_giorni_lavorativi(calendario_, *f + 1, lag);
        } else if (l.tipo == "SS") {
          if (s) c = sposta_giorni_lavorativi(calendario_, *s, lag);
        } else if (l.tipo == "FF") {
          if (f) {
            if (auto x = sposta_giorni_lavorativi(calendario_, *f, lag)) c = sposta_giorni_lavorativi(calendario_, *x, b);
          }
        } else if (l.tipo == "SF") {
          if (s) {
            if (auto x = sposta_giorni_lavorativi(calendario_, *s, lag)) c = sposta_giorni_lavorativi(calendario_, *x, b);
          }
        }
        // The latest date wins: links asking for Tuesday and Thursday give Thursday. All incoming
        // links count, including those from outside the affected set. An undated predecessor or a
        // type other than these four yields no date.
        if (c && (!candidato || *c > *candidato)) candidato = c;
      }
    }
    // Without a usable link the present dates stay. With one, the candidate replaces them whether
    // it is later or earlier, so a task also moves back when its predecessors do.
    if (!candidato) continue;
    auto inizio = prossimo_giorno_lavorativo(calendario_, *candidato);
    if (!inizio) continue;
    auto fine = aggiungi_giorni_lavorativi(calendario_, *inizio, d);
    if (!fine) continue;
    std::string ti = testo_da_giorno(*inizio), tf = testo_da_giorno(*fine);
    // Compared before the assignment, so that rewriting equal dates does not count as a change;
    // ricalcola_riepiloghi relies on this to know when to stop.
    if (nodo->second.inizio != ti || nodo->second.fine != tf) cambiato = true;
    nodo->second.inizio = std::move(ti);
    nodo->second.fine = std::move(tf);
  }
  return cambiato;
}

// Fills the depth of every task in the plan, reusing the depths found by earlier walks. For a
// chain C under B under A, the walk from C collects C, B, A, and the way back assigns A 0, B 1, C
// 2.
void Piano::calcola_profondita() const {
  const auto limite = static_cast<int64_t>(nodi_.size());
  for (int64_t partenza : ordine_righe_) {
    if (profondita_.contains(partenza)) continue;
    // Walk up until a known depth, a task without parent (or outside the plan), or a task already on this walk
    // (a cycle). Then assign the depths back down the path.
    std::vector<int64_t> cammino;
    std::unordered_set<int64_t> sul_cammino;
    int64_t base = 0;
    int64_t x = partenza;
    for (;;) {
      if (auto m = profondita_.find(x); m != profondita_.end()) {
        base = m->second;
        break;
      }
      auto n = nodi_.find(x);
      if (n == nodi_.end()) {
        // A parent id that names no task of the plan: the step to it counts, and the walk ends there.
        base = 0;
        break;
      }
      if (!sul_cammino.insert(x).second) {
        // Everything on this walk, including tasks that only lead into the cycle, gets the cap,
        // which is the number of tasks. The path is emptied so that the loop below does not assign
        // those depths again.
        base = limite;
        cammino.clear();
        for (int64_t y : sul_cammino) profondita_[y] = limite;
        break;
      }
      cammino.push_back(x);
      if (!n->second.padre) {
        base = -1;  // x itself has depth 0
        break;
      }
      x = *n->second.padre;
    }
    for (auto it = cammino.rbegin(); it != cammino.rend(); ++it) {
      base = std::min(base + 1, limite);
      profondita_[*it] = base;
    }
  }
}

// Computed on first use and kept until aggiorna_nodi clears it; propagation and roll-up never
// touch parents, so they leave it valid. An id outside the plan counts as depth 0.
int64_t Piano::profondita(int64_t id) const {
  if (profondita_.empty()) calcola_profondita();
  auto it = profondita_.find(id);
  return it == profondita_.end() ? 0 : it->second;
}

// Sets every parent's dates, duration and summary flag from its direct children, in one pass.
// Returns only the parents whose dates changed; a change of flag or duration alone is not
// reported, since links depend on dates only.
std::vector<int64_t> Piano::ricalcola_riepiloghi_una_volta() {
  // Children of each parent, in row order.
  std::unordered_map<int64_t, std::vector<int64_t>> figli;
  std::vector<int64_t> padri;
  for (int64_t id : ordine_righe_) {
    const auto& padre = nodi_.at(id).padre;
    if (!padre) continue;
    auto& lista = figli[*padre];
    if (lista.empty()) padri.push_back(*padre);
    lista.push_back(id);
  }
  if (padri.empty()) return {};

  // Deepest first, so that an inner summary is settled before the outer one reads it. Parents of equal depth are
  // not ancestors of one another, so their order does not matter; ids keep it reproducible.
  std::sort(padri.begin(), padri.end());
  std::stable_sort(padri.begin(), padri.end(), [&](int64_t a, int64_t b) { return profondita(a) > profondita(b); });

  std::vector<int64_t> cambiati;
  for (int64_t p : padri) {
    auto nodo = nodi_.find(p);
    if (nodo == nodi_.end()) continue;  // a parent outside the plan cannot be written
    std::optional<std::string> inizio, fine;
    for (int64_t f : figli[p]) {
      const NodoPiano& figlio = nodi_.at(f);
      // Dates compare as text, which matches calendar order for "YYYY-MM-DD". Start and finish are
      // sought separately, so a child with only one date still contributes it, and a parent with
      // no dated children loses its own dates.
      if (figlio.inizio && (!inizio || *figlio.inizio < *inizio)) inizio = figlio.inizio;
      if (figlio.fine && (!fine || *figlio.fine > *fine)) fine = figlio.fine;
    }
    // Counts the working days across the whole span, gaps between children included, rather than
    // adding up the children's durations. It stays empty when either end is missing or unreadable.
    std::optional<double> durata;
    if (inizio && fine) {
      auto a = giorno_da_testo(*inizio), b = giorno_da_testo(*fine);
      if (a && b) durata = static_cast<double>(conta_giorni_lavorativi(calendario_, *a, *b));
    }
    NodoPiano& n = nodo->second;
    if (n.inizio != inizio || n.fine != fine) cambiati.push_back(p);
    n.riepilogo = true;
    n.inizio = std::move(inizio);
    n.fine = std::move(fine);
    n.durata = durata;
  }
  return cambiati;
}

// Each round rolls up, then propagates from every summary whose dates changed, since the tasks
// linked to it may have to follow. The next round picks up what those moves did to other parents.
Result<void> Piano::ricalcola_riepiloghi() {
  std::unordered_map<int64_t, std::vector<int64_t>> figli;
  for (int64_t id : ordine_righe_) {
    if (const auto& padre = nodi_.at(id).padre) figli[*padre].push_back(id);
  }
  // One round more than there are parents: the bound that ends the loop even if summaries keep
  // moving one another through links.
  const std::size_t giri = figli.size() + 1;
  for (std::size_t giro = 0; giro < giri; ++giro) {
    bool mosso = false;
    for (int64_t p : ricalcola_riepiloghi_una_volta()) {
      // The summary's subtree; the visited set also ends a cycle of parents.
      std::unordered_set<int64_t> discendenti;
      std::vector<int64_t> pila{p};
      while (!pila.empty()) {
        const int64_t x = pila.back();
        pila.pop_back();
        if (auto it = figli.find(x); it != figli.end()) {
          for (int64_t f : it->second) {
            if (discendenti.insert(f).second) pila.push_back(f);
          }
        }
      }
      // The summary's own dates were just derived from its descendants, so these are held still: a
      // link leading from the summary back into its subtree would otherwise move the very children
      // it is computed from.
      auto r = propaga(p, false, discendenti);
      if (!r) return errore(r.error());
      mosso = mosso || *r;
    }
    if (!mosso) break;
  }
  return {};
}

// ---- on the project file ----------------------------------------------------------------------------------------

Result<Piano> carica_piano(Db& db, int64_t progetto_id) {
  auto cal = carica_calendario_progetto(db, progetto_id);
  if (!cal) return errore(cal.error());

  std::vector<Legame> legami;
  auto sl = db.prepare(
      "SELECT d.pred_id, d.succ_id, d.type, d.lag_minutes FROM dependency d JOIN task t ON t.id = d.succ_id "
      "WHERE t.project_id = ?1");
  if (!sl) return errore(sl.error());
  sl->bind_int64(1, progetto_id);
  for (;;) {
    auto r = sl->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto pred = col_intero(*sl, 0);
    auto succ = col_intero(*sl, 1);
    auto tipo = col_testo_rigoroso(*sl, 2);
    auto lag = col_intero(*sl, 3);
    if (!pred) return errore(pred.error());
    if (!succ) return errore(succ.error());
    if (!tipo) return errore(tipo.error());
    if (!lag) return errore(lag.error());
    legami.push_back(Legame{*pred, *succ, std::move(*tipo), *lag});
  }

  std::unordered_map<int64_t, NodoPiano> nodi;
  auto st = db.prepare(std::string("SELECT ") + kColonneNodo + " FROM task WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto n = leggi_nodo(*st);
    if (!n) return errore(n.error());
    nodi.emplace(n->first, std::move(n->second));
  }
  return Piano(std::move(*cal), std::move(legami), std::move(nodi));
}

// Reads chosen tasks in the form aggiorna_nodi takes. Ids that do not exist or belong to another
// project are skipped without an error, so the result can be smaller than the list.
Result<std::unordered_map<int64_t, NodoPiano>> carica_nodi(Db& db, int64_t progetto_id, const std::vector<int64_t>& ids) {
  std::unordered_map<int64_t, NodoPiano> nodi;
  auto st = db.prepare(std::string("SELECT ") + kColonneNodo + " FROM task WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  for (int64_t id : ids) {
    st->reset();
    st->bind_int64(1, id);
    st->bind_int64(2, progetto_id);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) continue;
    auto n = leggi_nodo(*st);
    if (!n) return errore(n.error());
    nodi.insert_or_assign(n->first, std::move(n->second));
  }
  return nodi;
}

// Writes only what differs from the loaded copy, dates and summary fields by separate statements.
// It opens no transaction itself: after an error, the updates already made stand unless the caller
// rolls back.
Result<void> salva_piano(Db& db, const Piano& piano) {
  auto date = db.prepare("UPDATE task SET start_planned = ?2, finish_planned = ?3 WHERE id = ?1");
  if (!date) return errore(date.error());
  auto riepilogo = db.prepare("UPDATE task SET is_summary = 1, duration_planned_days = ?2 WHERE id = ?1");
  if (!riepilogo) return errore(riepilogo.error());

  // Ids in order, so that the writes (and a failure among them) do not depend on the hash map's order.
  std::vector<int64_t> ids;
  for (const auto& [id, nodo] : piano.nodi()) {
    // `at` relies on both maps holding the same ids, which the constructor and aggiorna_nodi
    // maintain.
    if (!(nodo == piano.nodi_caricati().at(id))) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  if (ids.empty()) return {};

  for (int64_t id : ids) {
    const NodoPiano& dopo = piano.nodi().at(id);
    const NodoPiano& prima = piano.nodi_caricati().at(id);
    if (dopo.inizio != prima.inizio || dopo.fine != prima.fine) {
      date->reset();
      date->bind_int64(1, id);
      date->bind_opt_text(2, dopo.inizio);
      date->bind_opt_text(3, dopo.fine);
      auto r = date->execute();
      if (!r) return errore(r.error());
    }
    // Only the roll-up changes these two, and only on summaries, whose duration it computes.
    if (dopo.riepilogo != prima.riepilogo || dopo.durata != prima.durata) {
      riepilogo->reset();
      riepilogo->bind_int64(1, id);
      riepilogo->bind_opt_double(2, dopo.durata);
      auto r = riepilogo->execute();
      if (!r) return errore(r.error());
    }
  }
  return {};
}

// Propagation comes before the roll-up so that the parents read the children's new dates. Without
// `avvio` only the roll-up runs, with the propagation it triggers itself.
Result<void> ripianifica(Db& db, int64_t progetto_id, std::optional<int64_t> avvio, bool includi_avvio) {
  auto piano = carica_piano(db, progetto_id);
  if (!piano) return errore(piano.error());
  if (avvio) {
    auto r = piano->propaga(*avvio, includi_avvio);
    if (!r) return errore(r.error());
  }
  auto r = piano->ricalcola_riepiloghi();
  if (!r) return errore(r.error());
  return salva_piano(db, *piano);
}

// Leaves the summaries as they were, even if their children moved; ripianifica is the variant that
// also rolls up.
Result<void> propaga_dipendenze(Db& db, int64_t progetto_id, int64_t avvio, bool includi_avvio) {
  auto piano = carica_piano(db, progetto_id);
  if (!piano) return errore(piano.error());
  auto r = piano->propaga(avvio, includi_avvio);
  if (!r) return errore(r.error());
  return salva_piano(db, *piano);
}

Result<void> ricalcola_riepiloghi(Db& db, int64_t progetto_id) { return ripianifica(db, progetto_id, std::nullopt, false); }

Result<int64_t> conta_figli(Db& db, int64_t task_id) {
  auto st = db.prepare("SELECT count(*) FROM task WHERE parent_task_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, task_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  // A count without grouping yields one row even when nothing matches, so only a failure of the
  // step needs checking.
  return st->col_int64(0);
}

// Goes by the children actually present, not by the is_summary flag: a flagged task without
// children is accepted.
Result<void> rifiuta_task_riepilogo(Db& db, int64_t task_id) {
  auto n = conta_figli(db, task_id);
  if (!n) return errore(n.error());
  if (*n > 0) return errore("le date e la durata di un task padre si calcolano dai figli: modifica i figli");
  return {};
}
