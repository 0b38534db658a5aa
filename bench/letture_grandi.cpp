// The read commands on large projects, each next to its floor: the same rows read with plain SQLite calls and
// written as JSON by a few lines of plain code, in the same run. Both send their text on in pieces of 64 KiB, as
// `invoke` runs a command (the lists written row by row are then never held whole); the time of the reply made whole
// in memory, as the window takes it, is shown beside. Wall and processor times are medians of a few runs: on a
// shared machine the processor's ratio swings less. Peak memory is read off a separate `invoke` process
// per command (its maximum resident set, less that of `apri_progetto`, which opens the same file and answers a few
// lines) and set next to the reply's size. Projects of 10,000 and 50,000 work tasks with 100 weekly status
// snapshots are generated once in bulk into the system's temporary folder and reused.
//
//   letture_grandi [TASK…]     default: 10000 50000
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/comandi/dispatcher.h"
#include "evm-db/apertura.h"
#include "bench/misura.h"
#include "evm-db/generatore/progetto_generato.h"

namespace fs = std::filesystem;

namespace {

// ---- the floor's JSON: plain appends ----------------------------------------------------------------------------

void testo_json(std::string& o, const unsigned char* s, int n) {
  // The loop runs on the byte count, not on a terminator, so a NUL inside the text is escaped like
  // other control bytes. A NULL column, which SQLite gives as a null pointer with zero bytes,
  // comes out as an empty JSON string.
  o.push_back('"');
  for (int i = 0; i < n; ++i) {
    const unsigned char c = s[i];
    if (c == '"' || c == '\\') {
      o.push_back('\\');
      o.push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else {
      o.push_back(static_cast<char>(c));
    }
  }
  o.push_back('"');
}

// SQLite has no boolean storage class, so a column of 0 and 1 needs `flag` to be written as false
// and true. The mark matters for integer values alone: a NULL in a flag column is still written as
// null.
enum class Tipo { automatico, flag };

// Writes the current row of `st` as an object with `chiavi` (one per column).
void riga_json(std::string& o, sqlite3_stmt* st, const std::vector<std::pair<const char*, Tipo>>& chiavi) {
  // The loop follows `chiavi`, not the statement's own column count, so each key list must match
  // its SELECT in number and order. Keys are appended without escaping and must hold no quotes,
  // backslashes or control characters.
  o.push_back('{');
  for (int i = 0; i < static_cast<int>(chiavi.size()); ++i) {
    if (i) o.push_back(',');
    o.push_back('"');
    o += chiavi[static_cast<std::size_t>(i)].first;
    o += "\":";
    // The type is asked per value, since SQLite columns can hold different storage classes from
    // row to row. It is read before the value, because a converting read could change the answer.
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_NULL: o += "null"; break;
      case SQLITE_INTEGER:
        if (chiavi[static_cast<std::size_t>(i)].second == Tipo::flag) {
          o += sqlite3_column_int64(st, i) ? "true" : "false";
        } else {
          o += std::to_string(sqlite3_column_int64(st, i));
        }
        break;
      case SQLITE_FLOAT: {
        char b[32];
        // `to_chars` writes the shortest text that reads back to the same double, so 37.5 stays
        // 37.5 and 100.0 becomes 100. It adds no terminator, hence the append up to `fine`.
        auto [fine, ec] = std::to_chars(b, b + sizeof b, sqlite3_column_double(st, i));
        (void)ec;
        o.append(b, fine);
        break;
      }
      default: testo_json(o, sqlite3_column_text(st, i), sqlite3_column_bytes(st, i));
    }
  }
  o.push_back('}');
}

// The floors send their text on in pieces, as the commands do when run with an output (as `invoke` runs them): once
// the text passes a piece's size after a row, it is counted and dropped.
std::size_t inviati = 0;
// Clearing means nobody may look back into `o` afterwards, so the writers keep their own
// first-element flags instead of testing its last character. The length of a whole reply is
// `inviati` plus what is still in the buffer at the end.
void forse_invia(std::string& o) {
  if (o.size() < ScrittoreJson::kPezzo) return;
  inviati += o.size();
  o.clear();
}

// Every row of `sql` (with ?1 bound to `p1` when given) appended as list elements.
void righe_json(sqlite3* db, std::string& o, const std::string& sql,
                const std::vector<std::pair<const char*, Tipo>>& chiavi, int64_t p1 = -1, bool prima = true) {
  // A statement that does not compile ends the program, so a schema change that breaks a floor's
  // query here shows at once with SQLite's message.
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    std::cerr << sqlite3_errmsg(db) << "\n";
    std::exit(1);
  }
  // A negative `p1` stands for "no parameter", so a negative value cannot be bound through this
  // function.
  if (p1 >= 0) sqlite3_bind_int64(st, 1, p1);
  while (sqlite3_step(st) == SQLITE_ROW) {
    // The comma goes before each element but the first, which needs no knowledge of whether
    // another row follows.
    if (!prima) o.push_back(',');
    prima = false;
    riga_json(o, st, chiavi);
    // Checked after a whole row, so the buffer grows past a piece's size by at most the text of
    // the row that crossed it.
    forse_invia(o);
  }
  sqlite3_finalize(st);
}

// Each call opens and closes its own connection, so that cost is part of the floor's time. The
// returned string is just the tail left after the last dropped piece, so for a long list it is not
// valid JSON on its own.
std::string lista(const std::string& percorso, const std::string& sql,
                  const std::vector<std::pair<const char*, Tipo>>& chiavi) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(percorso.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string o = "[";
  righe_json(db, o, sql, chiavi);
  o.push_back(']');
  sqlite3_close(db);
  return o;
}

constexpr Tipo A = Tipo::automatico, F = Tipo::flag;
// The cast sorts uids as numbers, so 2 comes before 10, where text order would put 10 first. The
// second key settles equal casts, such as 7 and 07, or non-numeric uids, which all cast to 0. It
// is appended to a WHERE clause, hence the leading space, and needs the task table under the alias
// `t`.
constexpr const char* kOrdine = " ORDER BY CAST(t.uid_source AS INTEGER), t.uid_source";

std::string pavimento_elenca_task(const std::string& p) {
  // The left join keeps tasks with no WBS element; their `wbs` is null.
  return lista(p,
               std::string("SELECT t.id, t.uid_source, t.name, w.code, t.start_planned, t.finish_planned, "
                           "t.duration_planned_days, t.is_milestone, t.is_summary FROM task t LEFT JOIN wbs w ON "
                           "w.id = t.wbs_id WHERE t.project_id = 1") + kOrdine,
               {{"id", A}, {"uid", A}, {"nome", A}, {"wbs", A}, {"inizio", A}, {"fine", A}, {"durataGiorni", A},
                {"milestone", F}, {"riepilogo", F}});
}

std::string pavimento_assegnazioni(const std::string& p) {
  // Inner joins suffice here, as a row needs both its task and its resource. Within one task the
  // rows go by resource name.
  return lista(p,
               "SELECT a.id, t.uid_source, t.name, r.id, r.name, a.units FROM assignment a JOIN task t ON t.id = "
               "a.task_id JOIN resource r ON r.id = a.resource_id WHERE t.project_id = 1 ORDER BY "
               "CAST(t.uid_source AS INTEGER), r.name",
               {{"id", A}, {"taskUid", A}, {"taskNome", A}, {"risorsaId", A}, {"risorsaNome", A}, {"unita", A}});
}

std::string pavimento_wbs(const std::string& p) {
  // The subquery counts the tasks attached directly to each element, summaries excluded, without
  // adding those of its children. An element with no tasks gets 0, and one at the top has a null
  // `genitore`.
  return lista(p,
               "SELECT w.id, w.code, w.name, g.code, (SELECT COUNT(*) FROM task t WHERE t.wbs_id = w.id AND "
               "t.is_summary = 0), w.bac "
               "FROM wbs w LEFT JOIN wbs g ON g.id = w.parent_id WHERE w.project_id = 1 ORDER BY w.code",
               {{"id", A}, {"codice", A}, {"nome", A}, {"genitore", A}, {"task", A}, {"budget", A}});
}

// The Gantt rows: task, newest snapshot's progress, the links' text gathered per successor.
std::string pavimento_gantt(const std::string& p) {
  // Literal NULLs and the final 0 fill the keys this query does not compute, so that each value
  // stays under its key. Progress is stored as a fraction: 0.25 is written as 25, and a task
  // absent from the newest snapshot gets 0. `json_group_array` yields text, so the predecessors
  // are written as a quoted string with its inner quotes escaped, and a task without any gets
  // "[]".
  return lista(p,
               std::string("SELECT t.id, t.uid_source, t.name, w.code, t.start_planned, t.finish_planned, NULL, NULL, "
                           "t.duration_planned_days, t.is_critical, t.is_summary, t.is_milestone, "
                           "COALESCE(100.0 * st.pct_complete, 0), "
                           "(SELECT json_group_array(p.uid_source || d.type) FROM dependency d JOIN task p ON p.id = "
                           "d.pred_id WHERE d.succ_id = t.id), 0 "
                           "FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id LEFT JOIN snapshot_task st ON "
                           "st.task_id = t.id AND st.snapshot_id = (SELECT MAX(id) FROM status_snapshot) "
                           "WHERE t.project_id = 1") + kOrdine,
               {{"id", A}, {"uid", A}, {"nome", A}, {"wbs", A}, {"inizio", A}, {"fine", A}, {"inizioBaseline", A},
                {"fineBaseline", A}, {"durataGiorni", A}, {"critico", F}, {"riepilogo", F}, {"milestone", F},
                {"pct", A}, {"predecessori", A}, {"livello", A}});
}

// The task EVM rows: the startup baseline's dates, the latest progress and the predecessor text per task.
std::string pavimento_task_evm(const std::string& p) {
  // Unlike the Gantt query, progress stays a fraction and is null when the snapshot has no row for
  // the task. `group_concat` over no rows is NULL, so a task without predecessors gets null here.
  // The baseline and snapshot conditions sit in the joins, not in WHERE, which would drop the
  // tasks lacking such a row.
  return lista(p,
               std::string("SELECT t.id, t.uid_source, t.name, w.code, NULL, t.ev_method, t.start_planned, "
                           "t.finish_planned, bt.start, bt.finish, st.pct_complete, t.float_days, t.is_critical, "
                           "t.is_summary, t.is_milestone, NULL, NULL, "
                           "(SELECT group_concat(p.uid_source || d.type, ', ') FROM dependency d JOIN task p ON "
                           "p.id = d.pred_id WHERE d.succ_id = t.id), t.duration_planned_days, pt.uid_source "
                           "FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id LEFT JOIN task pt ON pt.id = "
                           "t.parent_task_id LEFT JOIN baseline_task bt ON bt.task_id = t.id AND bt.baseline_id = "
                           "(SELECT MAX(id) FROM baseline WHERE kind = 'startup') LEFT JOIN snapshot_task st ON "
                           "st.task_id = t.id AND st.snapshot_id = (SELECT MAX(id) FROM status_snapshot) "
                           "WHERE t.project_id = 1") + kOrdine,
               {{"id", A}, {"uid", A}, {"nome", A}, {"wbs", A}, {"filone", A}, {"metodoEv", A},
                {"inizioPianificato", A}, {"finePianificata", A}, {"inizioBaseline", A}, {"fineBaseline", A},
                {"pctReale", A}, {"floatDays", A}, {"critico", F}, {"riepilogo", F}, {"milestone", F},
                {"kanbanBoardId", A}, {"kanbanBoardNome", A}, {"predecessori", A}, {"durataGiorni", A},
                {"padreUid", A}});
}

// The monitoring data's first part, up to the snapshots' list: the WBS budgets and the tasks.
std::string inizio_monitoraggio(sqlite3* db) {
  // The text is left open inside the snapshot array, and the caller has to close both array and
  // object. On a large project the early part may already have been counted and dropped by the
  // time this returns.
  std::string o = "{\"wbs\":[";
  righe_json(db, o, "SELECT code, bac FROM wbs WHERE project_id = 1 ORDER BY code", {{"codice", A}, {"budget", A}});
  o += "],\"task\":[";
  righe_json(db, o,
             std::string("SELECT t.uid_source, w.code, NULL, t.is_summary, t.start_planned, t.finish_planned, "
                         "COALESCE(bt.cost, 0) FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id LEFT JOIN baseline_task "
                         "bt ON bt.task_id = t.id AND bt.baseline_id = (SELECT MAX(id) FROM baseline WHERE kind = "
                         "'startup') WHERE t.project_id = 1") + kOrdine,
             {{"uid", A}, {"wbs", A}, {"filone", A}, {"riepilogo", F}, {"inizio", A}, {"fine", A},
              {"costoBaseline", A}});
  o += "],\"snapshot\":[";
  return o;
}

// A snapshot's head from the row of `s` (id, status_date, label, source), up to its rows' key.
void testa_snapshot(std::string& o, sqlite3_stmt* s) {
  // Column 0 is left to the caller, which needs the id both to select the snapshot's rows and to
  // close the object. The brace stays open for them.
  o += "{\"data\":";
  testo_json(o, sqlite3_column_text(s, 1), sqlite3_column_bytes(s, 1));
  o += ",\"etichetta\":";
  testo_json(o, sqlite3_column_text(s, 2), sqlite3_column_bytes(s, 2));
  o += ",\"sorgente\":";
  testo_json(o, sqlite3_column_text(s, 3), sqlite3_column_bytes(s, 3));
}

std::string pavimento_monitoraggio(const std::string& p) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string o = inizio_monitoraggio(db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, status_date, label, source FROM status_snapshot ORDER BY status_date, id", -1,
                     &s, nullptr);
  bool primo = true;
  // `s` stays on its row while `righe_json` runs another statement on the same connection, which
  // SQLite allows. Its columns can therefore still be read after the inner list is written.
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (!primo) o.push_back(',');
    primo = false;
    testa_snapshot(o, s);
    o += ",\"righe\":[";
    // The inner query is prepared again for each snapshot, and its join looks up the uid for each
    // row. The column version below avoids both.
    righe_json(db, o,
               "SELECT t.uid_source, COALESCE(st.pct_complete, 0), COALESCE(st.ac_cost, 0) FROM snapshot_task st "
               "JOIN task t ON t.id = st.task_id WHERE st.snapshot_id = ?1",
               {{"uid", A}, {"pct", A}, {"ac", A}}, sqlite3_column_int64(s, 0));
    o += "],\"id\":" + std::to_string(sqlite3_column_int64(s, 0)) + "}";
  }
  sqlite3_finalize(s);
  o += "],\"checkpoint\":[]}";
  sqlite3_close(db);
  return o;
}

// The same in columns (`colonne`): the task uids read once into a map by id, each snapshot's rows read on their own
// and written as three lists.
std::string pavimento_monitoraggio_colonne(const std::string& p) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::string o = inizio_monitoraggio(db);
  // The map holds uids already quoted and escaped, so this work is done once per task rather than
  // once per task and snapshot.
  std::unordered_map<int64_t, std::string> uid;
  sqlite3_stmt* t = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, uid_source FROM task WHERE project_id = 1", -1, &t, nullptr);
  while (sqlite3_step(t) == SQLITE_ROW) {
    std::string u;
    testo_json(u, sqlite3_column_text(t, 1), sqlite3_column_bytes(t, 1));
    uid.emplace(sqlite3_column_int64(t, 0), std::move(u));
  }
  sqlite3_finalize(t);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, status_date, label, source FROM status_snapshot ORDER BY status_date, id", -1,
                     &s, nullptr);
  sqlite3_stmt* v = nullptr;
  sqlite3_prepare_v2(db, "SELECT task_id, COALESCE(pct_complete, 0), COALESCE(ac_cost, 0) FROM snapshot_task "
                     "WHERE snapshot_id = ?1 ORDER BY task_id", -1, &v, nullptr);
  // The columns arrive together row by row but are written one list after another, so two of the
  // lists wait here while the uids go straight to `o`. Keeping the strings outside the loop lets
  // their storage be used again.
  std::string pct, ac;
  auto numero = [](std::string& o, double x) {
    char b[32];
    auto [fine, ec] = std::to_chars(b, b + sizeof b, x);
    (void)ec;
    o.append(b, fine);
  };
  bool primo = true;
  while (sqlite3_step(s) == SQLITE_ROW) {
    if (!primo) o.push_back(',');
    primo = false;
    testa_snapshot(o, s);
    o += ",\"righe\":{\"uid\":[";
    pct.clear();
    ac.clear();
    // The reset has to come before the bind: SQLite refuses to bind a statement that has been
    // stepped and not reset.
    sqlite3_reset(v);
    sqlite3_bind_int64(v, 1, sqlite3_column_int64(s, 0));
    bool prima = true;
    while (sqlite3_step(v) == SQLITE_ROW) {
      auto u = uid.find(sqlite3_column_int64(v, 0));
      // Rows of tasks outside project 1 are skipped before any of the three lists is touched,
      // which keeps them the same length and the positions matching.
      if (u == uid.end()) continue;
      if (!prima) {
        o.push_back(',');
        pct.push_back(',');
        ac.push_back(',');
      }
      prima = false;
      o += u->second;
      numero(pct, sqlite3_column_double(v, 1));
      numero(ac, sqlite3_column_double(v, 2));
    }
    // Two tasks give, for example, "uid":["1","2"],"pct":[0.5,1],"ac":[10,0]: the second entry of
    // each list belongs to task 2.
    o += "],\"pct\":[" + pct + "],\"ac\":[" + ac + "]},\"id\":" + std::to_string(sqlite3_column_int64(s, 0)) + "}";
    // Called once per snapshot, since the waiting lists must be joined first. The buffer can thus
    // hold a whole snapshot beyond a piece's size.
    forse_invia(o);
  }
  sqlite3_finalize(v);
  sqlite3_finalize(s);
  o += "],\"checkpoint\":[]}";
  sqlite3_close(db);
  return o;
}

// The dashboard's figures: the newest snapshot's rows into a map, then every task once in list order with the counts,
// the mean progress and the anomalies.
std::string pavimento_dashboard(const std::string& p) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(p.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  std::unordered_map<int64_t, std::pair<double, bool>> righe;
  sqlite3_stmt* st = nullptr;
  // The newest snapshot is chosen by status date, then id, whereas the Gantt and task EVM floors
  // take the highest id. The two differ when an older date was inserted later.
  sqlite3_prepare_v2(db, "SELECT task_id, COALESCE(pct_complete, 0), actual_start IS NOT NULL FROM snapshot_task "
                     "WHERE snapshot_id = (SELECT id FROM status_snapshot ORDER BY status_date DESC, id DESC LIMIT 1)",
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    righe.emplace(sqlite3_column_int64(st, 0), std::pair{sqlite3_column_double(st, 1), sqlite3_column_int(st, 2) != 0});
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, (std::string("SELECT t.id, t.uid_source, t.name, t.is_critical, t.is_milestone, "
                                      "t.start_planned IS NULL OR t.finish_planned IS NULL FROM task t WHERE "
                                      "t.project_id = 1 AND t.is_summary = 0") + kOrdine).c_str(),
                     -1, &st, nullptr);
  int64_t n = 0, critici = 0, milestone = 0;
  double somma = 0;
  std::string anomalie;
  // It reads the uid and name from the current row of `st`, so it may be called only while the
  // task loop below stands on a row. The message is inserted without escaping and must need none.
  auto anomalia = [&](const char* m) {
    if (!anomalie.empty()) anomalie.push_back(',');
    anomalie += "{\"uid\":";
    testo_json(anomalie, sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1));
    anomalie += ",\"nome\":";
    testo_json(anomalie, sqlite3_column_text(st, 2), sqlite3_column_bytes(st, 2));
    anomalie += std::string(",\"messaggio\":\"") + m + "\"}";
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++n;
    critici += sqlite3_column_int64(st, 3);
    milestone += sqlite3_column_int64(st, 4);
    // This test comes before the snapshot lookup, so a task with no progress row is still
    // reported. One task can add both anomalies, in this order.
    if (sqlite3_column_int(st, 5)) anomalia("date pianificate mancanti");
    auto r = righe.find(sqlite3_column_int64(st, 0));
    // Such a task is already counted in `n` and adds nothing to the sum, so it weighs on the mean
    // as zero progress.
    if (r == righe.end()) continue;
    somma += r->second.first;
    if (r->second.first > 0 && !r->second.second) anomalia("avanzamento senza data di inizio effettiva");
  }
  sqlite3_finalize(st);
  std::string o = "{\"taskTotali\":" + std::to_string(n) + ",\"taskCritici\":" + std::to_string(critici) +
                  ",\"milestone\":" + std::to_string(milestone) + ",\"bacTotale\":";
  righe_json(db, o, "SELECT bac_total FROM baseline WHERE project_id = 1 AND archiviata = 0 ORDER BY id DESC LIMIT 1",
             {{"bac", A}});
  char b[32];
  // With four tasks, two of them at 0.5 and 1.0 and two without a row, this gives 1.5 / 4 * 100 =
  // 37.5. A project with no tasks gives 0 instead of dividing by zero.
  auto [fine, ec] = std::to_chars(b, b + sizeof b, n ? somma / static_cast<double>(n) * 100.0 : 0.0);
  (void)ec;
  o += ",\"avanzamentoMedioPct\":" + std::string(b, fine) + ",\"dataDiStato\":";
  // An aggregate without GROUP BY gives exactly one row, so with no snapshots this is
  // {"data":null}.
  righe_json(db, o, "SELECT MAX(status_date) FROM status_snapshot WHERE project_id = 1", {{"data", A}});
  o += ",\"anomalie\":[" + anomalie + "]}";
  sqlite3_close(db);
  return o;
}

std::string progetto(int64_t task) {
  // The task count is the only thing that tells the files apart, and an existing file is taken as
  // it is. After a change to the generator or its options, the old files have to be deleted for it
  // to show.
  const fs::path modello = fs::temp_directory_path() / ("orvana-bench-letture-" + std::to_string(task) + ".evmproj");
  if (fs::exists(modello)) return modello.string();
  // The project is built under another name and renamed at the end, so an interrupted or failed
  // generation does not leave a file that later runs would reuse. What it left behind is removed
  // here first.
  const fs::path parziale = modello.string() + ".parziale";
  fs::remove(parziale);
  std::cerr << "generating " << modello << " (once)...\n";
  auto p = smista_comando_json("nuovo_progetto", Json{{"percorso", parziale.string()}, {"nome", "Bench"}});
  if (!p || !*p) std::exit(1);
  {
    // The inner block ends the connection object's life before the file is renamed.
    auto c = apri_connessione(parziale.string());
    if (!c) std::exit(1);
    auto r = genera_progetto_massivo(c->db, c->project_id, OpzioniGenerazione{task, 100, 1});
    if (!r) {
      std::cerr << r.error() << "\n";
      std::exit(1);
    }
  }
  fs::rename(parziale, modello);
  return modello.string();
}

// One line of the printed table. The same command may appear twice with different arguments, in
// which case `nome` tells the lines apart.
struct Lettura {
  const char* comando;
  std::function<std::string(const std::string&)> pavimento;  // empty: no floor written for it
  Json argomenti = Json::object();  // beside `percorso`
  const char* nome = nullptr;       // as printed, when not the command's own
};

// What a command sends is counted and dropped, as `invoke` writing to /dev/null.
class UscitaContata : public UscitaJson {
 public:
  void scrivi(std::string_view pezzo) override { byte += pezzo.size(); }
  std::size_t byte = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> dimensioni{10000, 50000};
  if (argc > 1) {
    // Sizes given on the command line replace the defaults rather than adding to them.
    dimensioni.clear();
    for (int i = 1; i < argc; ++i) dimensioni.push_back(std::stoll(argv[i]));
  }
  // `invoke` is expected one folder above this program's own: build/bench/letture_grandi looks for
  // build/invoke. The lookup goes through /proc and so needs Linux.
  const std::string invoke = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "invoke").string();
  // Built before the first project or reply, so that the forked launcher starts small. It lives
  // until the end of `main`, when closing its pipe lets it finish.
  misura::Lanciatore lanciatore(invoke);
  const std::vector<Lettura> letture{
      {"elenca_task", pavimento_elenca_task},      {"gantt_elenco", pavimento_gantt},
      {"task_evm_elenco", pavimento_task_evm},     {"dati_monitoraggio", pavimento_monitoraggio},
      {"dati_monitoraggio", pavimento_monitoraggio_colonne, {{"colonne", true}}, "dati_mon. colonne"},
      {"assegnazioni_elenco", pavimento_assegnazioni}, {"wbs_elenco", pavimento_wbs},
      {"dashboard", pavimento_dashboard},          {"avanzamento_elenco", {}},
      {"snapshot_elenco", {}},                     {"risorse_elenco", {}},
  };
  for (int64_t n : dimensioni) {
    const std::string p = progetto(n);
    const std::string solo_percorso = Json{{"percorso", p}}.dump();
    // Taken once per project size, on the same file, and subtracted from every command's peak
    // below.
    const int64_t base = lanciatore.picco("apri_progetto", solo_percorso);
    std::printf("\n%lld work tasks, 100 weekly snapshots (%s), load %s\n", static_cast<long long>(n), p.c_str(),
                misura::carico().c_str());
    std::printf("the reply sent in pieces as invoke sends it, the floor likewise; built: the reply made whole in memory\n");
    std::printf("%-20s %9s %9s %9s %9s %6s %6s %9s %8s %9s %6s\n", "command", "ms", "cpu ms", "floor ms", "floor cpu",
                "ratio", "cpu", "built ms", "reply MB", "memory MB", "ratio");
    for (const Lettura& l : letture) {
      // A copy, because the path changes with each project size while the table of readings is
      // shared by all.
      Json a = l.argomenti;
      a["percorso"] = p;
      const std::string args = a.dump();
      const char* nome = l.nome ? l.nome : l.comando;
      // Both counts are odd, so the median is the middle run: the second of three or the third of
      // five.
      const int volte = n > 20000 ? 3 : 5;
      std::size_t risposta = 0;
      const misura::Tempi t = misura::mediane(
          [&] {
            UscitaContata uscita;
            auto r = smista_comando(l.comando, args, &uscita);
            if (!r || !*r) {
              std::cerr << l.comando << ": " << (r ? r->error() : "unknown") << "\n";
              // Returning zero makes `misura::mediane` end the program, so a failing command
              // leaves no figures for its line.
              return std::size_t{0};
            }
            risposta = uscita.byte;
            return risposta;
          },
          volte);
      const double intera = misura::mediana_ms(
          [&] {
            // Without an output the whole reply comes back as the result. Its size serves only to
            // tell success from failure, as the printed size comes from the piecewise run.
            auto r = smista_comando(l.comando, args);
            return r && *r ? (*r)->size() : std::size_t{0};
          },
          volte);
      misura::Tempi pav;
      if (l.pavimento) {
        pav = misura::mediane(
            [&] {
              // The counter is global and would otherwise carry the previous run's bytes into this
              // one.
              inviati = 0;
              return l.pavimento(p).size() + inviati;
            },
            volte);
      }
      const double mb = static_cast<double>(risposta) / 1e6;
      // Both figures are in millions of bytes. A peak of 60,000,000 over a base of 20,000,000
      // gives 40.00, and beside a reply of 8 MB the ratio is 5.00. The subtraction is signed, so a
      // command peaking below the base shows a negative figure.
      const double mem = static_cast<double>(lanciatore.picco(l.comando, args) - base) / 1e6;
      // Without a floor `pav` is still zero, so the ratios are replaced by dashes rather than
      // divided by it.
      if (l.pavimento) {
        std::printf("%-20s %9.1f %9.1f %9.1f %9.1f %6.2f %6.2f %9.1f %8.2f %9.2f %6.2f\n", nome, t.ms, t.cpu,
                    pav.ms, pav.cpu, t.ms / pav.ms, t.cpu / pav.cpu, intera, mb, mem, mem / mb);
      } else {
        std::printf("%-20s %9.1f %9.1f %9s %9s %6s %6s %9.1f %8.2f %9.2f %6.2f\n", nome, t.ms, t.cpu, "-", "-",
                    "-", "-", intera, mb, mem, mem / mb);
      }
      // Output sent to a pipe or a file is buffered in blocks; flushing shows each finished line
      // during a long run.
      std::fflush(stdout);
    }
  }
  return 0;
}
