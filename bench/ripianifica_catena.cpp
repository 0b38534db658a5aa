// Rescheduling on a large plan, next to its floor: the head of one chain of 10,000 work tasks (200 summaries above
// them) gets a new duration through `task_imposta_durata`, which moves every task after it and every summary; the
// floor does the same with a few lines of plain SQLite code in one transaction: read the tasks and the links, one
// forward pass from the head over Monday-to-Friday days, the summaries spanning their children, every changed row
// written back. The project is generated once in bulk into the system's temporary folder; each run works on a copy.
//
//   ripianifica_catena [TASK]     default: 10000
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "base/data_ora.h"
#include "evm-db/apertura.h"
#include "evm-db/generatore/progetto_generato.h"

namespace fs = std::filesystem;

namespace {

// ---- the floor: days as numbers, weekends skipped ------------------------------------------------------------------

// The day number of a stored date, INT64_MIN for none.
int64_t giorno(const char* t) {
  // A SQL NULL column reaches here as a null pointer. INT64_MIN then marks the missing date, and
  // it loses every later std::max.
  if (!t) return INT64_MIN;
  return giorno_da_testo(t).value_or(INT64_MIN);
}

std::string testo(int64_t g) { return testo_da_giorno(g); }

// The added 3 makes Monday 0 and Sunday 6: day 1 gives 4, a Friday, and day 2 gives 5, a Saturday.
bool feriale(int64_t g) { return (g + 3) % 7 < 5; }  // day 0 (1970-01-01) was a Thursday
// A working day comes back unchanged; Saturday, day 2, becomes Monday, day 4.
int64_t prossimo_feriale(int64_t g) {
  while (!feriale(g)) ++g;
  return g;
}
// Only the weekdays landed on are counted: from Friday, day 1, one day forward passes 2 and 3 and
// stops at 4. With n = 0 the day is returned as it is, even on a weekend.
int64_t sposta(int64_t g, int64_t n) {  // n working days forward (or back), from a working day
  while (n > 0) {
    ++g;
    if (feriale(g)) --n;
  }
  while (n < 0) {
    --g;
    if (feriale(g)) ++n;
  }
  return g;
}

// Dates are day numbers, both ends included, with INT64_MIN for none. A padre of 0 means no
// parent, and only nodes with cambiato set are written back.
struct Nodo {
  int64_t id = 0, padre = 0, inizio = INT64_MIN, fine = INT64_MIN;
  double durata = 0;
  bool riepilogo = false, cambiato = false;
};
// The lag stays in minutes as stored, and the forward pass turns it into working days.
struct Arco {
  int64_t pred, succ, lag;
  std::string tipo;
};

void esegui_sql(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::cerr << sqlite3_errmsg(db) << "\n";
    std::exit(1);
  }
}

// The caller owns the statement and must finalize it, since sqlite3_close refuses a connection
// that still has open ones.
sqlite3_stmt* prepara(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::cerr << sqlite3_errmsg(db) << "\n";
    std::exit(1);
  }
  return st;
}

void pavimento(const std::string& percorso, int64_t testa, double durata) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(percorso.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // One transaction holds all the reads and updates, so the cost is a single commit and not one
  // per changed row.
  esegui_sql(db, "BEGIN");
  std::vector<Nodo> nodi;
  std::unordered_map<int64_t, std::size_t> pos;
  sqlite3_stmt* st = prepara(db,
                             "SELECT id, parent_task_id, start_planned, finish_planned, duration_planned_days, "
                             "is_summary FROM task WHERE project_id = 1");
  while (sqlite3_step(st) == SQLITE_ROW) {
    Nodo n;
    n.id = sqlite3_column_int64(st, 0);
    n.padre = sqlite3_column_int64(st, 1);
    n.inizio = giorno(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    n.fine = giorno(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    n.durata = sqlite3_column_double(st, 4);
    n.riepilogo = sqlite3_column_int(st, 5) != 0;
    // Positions are kept instead of pointers, because nodi may reallocate while it grows.
    pos.emplace(n.id, nodi.size());
    nodi.push_back(n);
  }
  sqlite3_finalize(st);
  std::vector<Arco> archi;
  st = prepara(db, "SELECT pred_id, succ_id, lag_minutes, type FROM dependency");
  while (sqlite3_step(st) == SQLITE_ROW) {
    // The type is copied into a std::string at once, as SQLite's text pointer does not outlive the
    // next step.
    archi.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2),
                     reinterpret_cast<const char*>(sqlite3_column_text(st, 3))});
  }
  sqlite3_finalize(st);
  std::unordered_map<int64_t, std::vector<std::size_t>> uscenti, entranti;
  for (std::size_t i = 0; i < archi.size(); ++i) {
    uscenti[archi[i].pred].push_back(i);
    entranti[archi[i].succ].push_back(i);
  }
  // The head's new duration, then the forward pass in topological order from it.
  Nodo& h = nodi[pos.at(testa)];
  h.durata = durata;
  // Adding 0.999 before truncating rounds part days up: 2.5 becomes 3. The finish is inclusive, so
  // 3 days end two working days after the start.
  h.fine = sposta(h.inizio, static_cast<int64_t>(durata + 0.999) - 1);
  h.cambiato = true;
  std::unordered_map<int64_t, int64_t> grado;
  std::vector<int64_t> pila{testa}, ordine;
  std::unordered_map<int64_t, bool> visto{{testa, true}};
  // The first walk counts, for each task reachable from the head, only the links that come from
  // reachable tasks. Counting links from elsewhere would keep their successors from ever dropping
  // to zero in the second walk.
  while (!pila.empty()) {
    const int64_t t = pila.back();
    pila.pop_back();
    for (std::size_t i : uscenti[t]) {
      ++grado[archi[i].succ];
      if (!visto[archi[i].succ]) {
        visto[archi[i].succ] = true;
        pila.push_back(archi[i].succ);
      }
    }
  }
  // The second walk releases a task when its last counted link is used up, so in ordine it follows
  // all its reachable predecessors.
  pila = {testa};
  while (!pila.empty()) {
    const int64_t t = pila.back();
    pila.pop_back();
    ordine.push_back(t);
    for (std::size_t i : uscenti[t]) {
      if (--grado[archi[i].succ] == 0) pila.push_back(archi[i].succ);
    }
  }
  for (int64_t t : ordine) {
    // The head already has its dates; working them out again from its own incoming links could
    // move its start.
    if (t == testa) continue;
    Nodo& n = nodi[pos.at(t)];
    if (n.riepilogo) continue;
    // A duration of zero still takes one day, so its start and finish coincide.
    const int64_t d = std::max<int64_t>(1, static_cast<int64_t>(n.durata + 0.999));
    int64_t candidato = INT64_MIN;
    // All incoming links count here, including those from tasks outside the walk, whose stored
    // dates still hold this one back.
    for (std::size_t i : entranti[t]) {
      const Arco& a = archi[i];
      const Nodo& p = nodi[pos.at(a.pred)];
      // Minutes become days of 480, rounded to the nearest with halves away from zero: 720 gives
      // 2, -720 gives -2, 200 gives 0.
      const int64_t lag = (a.lag + (a.lag >= 0 ? 240 : -240)) / 480;
      int64_t c = INT64_MIN;
      // FS starts on the first working day after the predecessor's finish: Friday, day 1, leads to
      // Monday, day 4. FF and SF fix the finish, so they step back d - 1 days: a finish on day 8
      // with d = 3 starts on day 6.
      if (a.tipo == "FS") c = sposta(prossimo_feriale(p.fine + 1), lag);
      else if (a.tipo == "SS") c = sposta(p.inizio, lag);
      else if (a.tipo == "FF") c = sposta(sposta(p.fine, lag), -(d - 1));
      else if (a.tipo == "SF") c = sposta(sposta(p.inizio, lag), -(d - 1));
      candidato = std::max(candidato, c);
    }
    // Without a usable link the task keeps its stored dates.
    if (candidato == INT64_MIN) continue;
    const int64_t inizio = prossimo_feriale(candidato);
    const int64_t fine = sposta(inizio, d - 1);
    // The comparison must come before the new dates overwrite the old ones, or no move would be
    // noticed.
    if (inizio != n.inizio || fine != n.fine) n.cambiato = true;
    n.inizio = inizio;
    n.fine = fine;
  }
  // Summaries span their children (one level: the generated plan has one).
  for (Nodo& n : nodi) {
    if (!n.padre) continue;
    Nodo& p = nodi[pos.at(n.padre)];
    if (!n.cambiato) continue;
    p.cambiato = true;
  }
  // The span takes in unchanged children too, since one that did not move may still set the
  // earliest start or latest finish.
  std::unordered_map<int64_t, std::pair<int64_t, int64_t>> campata;
  for (const Nodo& n : nodi) {
    if (!n.padre) continue;
    auto [it, nuovo] = campata.try_emplace(n.padre, n.inizio, n.fine);
    if (!nuovo) {
      it->second.first = std::min(it->second.first, n.inizio);
      it->second.second = std::max(it->second.second, n.fine);
    }
  }
  for (auto& [id, c] : campata) {
    Nodo& p = nodi[pos.at(id)];
    p.inizio = c.first;
    p.fine = c.second;
  }
  sqlite3_stmt* up = prepara(db, "UPDATE task SET start_planned = ?2, finish_planned = ?3 WHERE id = ?1");
  for (const Nodo& n : nodi) {
    if (!n.cambiato) continue;
    const std::string a = testo(n.inizio), b = testo(n.fine);
    sqlite3_bind_int64(up, 1, n.id);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    sqlite3_bind_text(up, 2, a.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(up, 3, b.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(up);
    // A stepped statement must be reset before its parameters can be bound again for the next row.
    sqlite3_reset(up);
  }
  sqlite3_finalize(up);
  st = prepara(db, "UPDATE task SET duration_planned_days = ?2 WHERE id = ?1");
  sqlite3_bind_int64(st, 1, testa);
  sqlite3_bind_double(st, 2, durata);
  sqlite3_step(st);
  sqlite3_finalize(st);
  esegui_sql(db, "COMMIT");
  sqlite3_close(db);
}

// Needs at least one round; an odd count has a true middle, so 7 rounds give the fourth shortest
// time. Whatever f changes carries over into the next round.
double mediana_ms(const std::function<void()>& f, int volte) {
  std::vector<double> t;
  for (int i = 0; i < volte; ++i) {
    const auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t n = argc > 1 ? std::stoll(argv[1]) : 10000;
  const fs::path cartella = fs::temp_directory_path();
  const fs::path modello = cartella / ("orvana-bench-catena-" + std::to_string(n) + ".evmproj");
  int64_t testa = 0;
  {
    // The project is built under a temporary name and renamed only once complete, so an
    // interrupted run never leaves a half-made model to be reused.
    const fs::path parziale = modello.string() + ".parziale";
    const bool nuovo = !fs::exists(modello);
    if (nuovo) {
      fs::remove(parziale);
      std::cerr << "generating " << modello << " (once)...\n";
      auto p = smista_comando_json("nuovo_progetto", Json{{"percorso", parziale.string()}, {"nome", "Catena"}});
      if (!p || !*p) std::exit(1);
    }
    auto c = apri_connessione(nuovo ? parziale.string() : modello.string());
    if (!c) std::exit(1);
    if (nuovo) {
      auto r = genera_progetto_massivo(c->db, c->project_id, OpzioniGenerazione{n, 0, 1, 1});
      if (!r) {
        std::cerr << r.error() << "\n";
        std::exit(1);
      }
      testa = r->testa_catena;
    } else {
      // A reused model has no generator result to ask, so the work task with the lowest id is
      // taken as the head.
      auto st = c->db.prepare("SELECT MIN(id) FROM task WHERE project_id = ?1 AND is_summary = 0");
      if (!st) std::exit(1);
      st->bind_int64(1, c->project_id);
      auto riga = st->step();
      // MIN over no rows still returns one row, holding NULL, hence the check on the column as
      // well.
      if (!riga || !*riga || st->col_is_null(0)) std::exit(1);
      testa = st->col_int64(0);
    }
  }
  if (!fs::exists(modello)) fs::rename(modello.string() + ".parziale", modello);

  // The process id keeps runs going on at the same time from sharing a copy.
  const std::string copia = (cartella / ("orvana-bench-catena-copia-" + std::to_string(::getpid()) + ".evmproj")).string();
  fs::copy_file(modello, copia, fs::copy_options::overwrite_existing);
  double durata = 3;
  const double ms = mediana_ms(
      [&] {
        // Switching between 3 and 4 means no round repeats the duration the previous one wrote, so
        // there is a change to carry down the chain.
        durata = durata == 3 ? 4 : 3;
        auto r = smista_comando_json("task_imposta_durata", Json{{"percorso", copia}, {"id", testa}, {"durata", durata}});
        if (!r || !*r) {
          std::cerr << "task_imposta_durata: " << (r ? r->error() : "unknown") << "\n";
          std::exit(1);
        }
      },
      7);
  // The floor starts again from the model, not from the rows the command has already moved.
  fs::copy_file(modello, copia, fs::copy_options::overwrite_existing);
  const double pav = mediana_ms(
      [&] {
        durata = durata == 3 ? 4 : 3;
        pavimento(copia, testa, durata);
      },
      7);
  fs::remove(copia);
  std::printf("\nrescheduling the head of a chain of %lld work tasks and %lld summaries\n", static_cast<long long>(n),
              static_cast<long long>(n / kTaskPerGruppoGenerato));
  std::printf("%-20s %10s %10s %7s\n", "command", "ms", "floor ms", "ratio");
  std::printf("%-20s %10.1f %10.1f %7.2f\n", "task_imposta_durata", ms, pav, ms / pav);
  return 0;
}
