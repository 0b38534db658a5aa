/*
 * Builds a synthetic project inside one transaction: rows are inserted table by table, scheduled
 * once in memory, then read back to derive the baseline and the weekly snapshots. The vector of
 * work tasks ties the steps together: a task's position in it gives its group and its links, and
 * its ids, duration and assignments feed the costs. Dates exist in final form only after the plan
 * is saved, so baseline and snapshots must come after scheduling. The random choices come from one
 * seeded generator, so adding, removing or moving a draw changes the choices that follow. An error
 * at any step returns before the commit.
 */
#include "evm-db/generatore/progetto_generato.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/data_ora.h"
#include "evm-db/pianificazione/calendario.h"
#include "evm-db/pianificazione/pianificazione.h"
#include "evm-db/sqlite.h"

namespace {

// The snapshot dates count on this being a Monday: they are found by fixed offsets from it.
constexpr const char* kInizio = "2025-01-06";  // a Monday
constexpr int64_t kRisorse = 20;

// What later steps need to know of a work task, kept in memory so that it is not read back from
// the database. The scheduled dates are not here, because scheduling changes them after this is
// filled.
struct TaskGenerato {
  int64_t id = 0;
  int64_t wbs_id = 0;
  double durata = 0;
  // The second number is filled as units times the resource's rate, so half a unit at a rate of 40
  // is held as 20, ready for the cost sum.
  std::vector<std::pair<int64_t, double>> assegnazioni;  // resource id, units
};

// Runs a bound insert or update once and resets it, so that the same prepared statement can be
// bound again for the next row. After a failure it is left as it is, since the callers give up at
// once.
Result<void> esegui(Statement& st) {
  auto r = st.step();
  if (!r) return errore(r.error());
  st.reset();
  return {};
}

// Every row of `tabella` in this project gets its dirty mark, as the command that made it would have left.
Result<void> marca_tutti(Db& db, const char* entita, const std::string& selezione) {
  // Table names and filters cannot be bound as parameters, so they are joined into the text; the
  // callers build them from literals and integer ids. A row already marked is passed over by OR
  // IGNORE rather than failing the insert.
  auto st = db.prepare(std::string("INSERT OR IGNORE INTO dirty_entity (entity, entity_id) SELECT '") + entita +
                       "', id FROM " + selezione);
  if (!st) return errore(st.error());
  return esegui(*st);
}

}  // namespace

// Expects a project without tasks: UIDs and WBS codes are numbered from 1 with no look at existing
// rows, and the scheduling loads the whole project. The counts in the result are raised as the
// rows are written.
Result<EsitoGenerazione> genera_progetto_massivo(Db& db, int64_t progetto_id, const OpzioniGenerazione& o) {
  // With no task there would be no first work task to report as head of the chain.
  if (o.task < 1) return errore("il numero di task deve essere almeno 1");
  std::mt19937_64 rng(o.seme);
  // Gives a number from 0 to n - 1; n must be above zero. The plain remainder is used on a
  // generator whose sequence the C++ standard fixes, while the standard distributions may give
  // different numbers from one library to another.
  auto caso = [&](int64_t n) { return static_cast<int64_t>(rng() % static_cast<uint64_t>(n)); };
  EsitoGenerazione esito;

  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto calendario = carica_calendario_progetto(db, progetto_id);
  if (!calendario) return errore(calendario.error());

  // WBS: an area per ten groups, a leaf per group.
  auto ins_wbs = db.prepare(
      "INSERT INTO wbs (project_id, parent_id, code, name, global_uid) VALUES (?1, ?2, ?3, ?4, uuid_v7())");
  if (!ins_wbs) return errore(ins_wbs.error());
  // Rounds up, so a partly filled last group still gets its leaf: 120 tasks at 50 per group make 3
  // groups.
  const int64_t gruppi = (o.task + kTaskPerGruppoGenerato - 1) / kTaskPerGruppoGenerato;
  std::vector<std::pair<int64_t, std::string>> foglie;  // id, code
  // Id of the area that the next leaves hang from. Group 0 opens the first area, so it is set
  // before any leaf uses it.
  int64_t area = 0;
  for (int64_t g = 0; g < gruppi; ++g) {
    // Group 12, counted from zero, falls in area 2 and gets the leaf code 2.3.
    const std::string alto = std::to_string(g / 10 + 1);
    if (g % 10 == 0) {
      ins_wbs->bind_int64(1, progetto_id);
      ins_wbs->bind_null(2);
      ins_wbs->bind_text(3, alto);
      ins_wbs->bind_text(4, "Area " + alto);
      if (auto r = esegui(*ins_wbs); !r) return errore(r.error());
      area = db.last_insert_rowid();
    }
    const std::string codice = alto + "." + std::to_string(g % 10 + 1);
    ins_wbs->bind_int64(1, progetto_id);
    ins_wbs->bind_int64(2, area);
    ins_wbs->bind_text(3, codice);
    ins_wbs->bind_text(4, "Pacchetto " + codice);
    if (auto r = esegui(*ins_wbs); !r) return errore(r.error());
    foglie.emplace_back(db.last_insert_rowid(), codice);
  }

  // Tasks in list order: each group's summary, then its work tasks, all starting on the first day; the chain moves
  // them afterwards.
  auto ins_task = db.prepare(
      "INSERT INTO task (project_id, wbs_id, uid_source, name, is_summary, is_milestone, start_planned, "
      "finish_planned, duration_planned_days, parent_task_id, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, uuid_v7())");
  if (!ins_task) return errore(ins_task.error());
  std::vector<TaskGenerato> lavori;
  lavori.reserve(static_cast<std::size_t>(o.task));
  // Summaries and work tasks share this counter: the first summary is 1, its fifty tasks are 2 to
  // 51, and the next summary is 52.
  int64_t uid = 0;
  int64_t riepilogo = 0;
  for (int64_t i = 0; i < o.task; ++i) {
    const auto& foglia = foglie[static_cast<std::size_t>(i / kTaskPerGruppoGenerato)];
    // The summary goes in before its tasks because they need its id as parent. Its dates are
    // provisional until the roll-up, and its duration stays null here.
    if (i % kTaskPerGruppoGenerato == 0) {
      ins_task->bind_int64(1, progetto_id);
      ins_task->bind_int64(2, foglia.first);
      ins_task->bind_text(3, std::to_string(++uid));
      ins_task->bind_text(4, "Fase " + foglia.second);
      ins_task->bind_int64(5, 1);
      ins_task->bind_int64(6, 0);
      ins_task->bind_text(7, kInizio);
      ins_task->bind_text(8, kInizio);
      ins_task->bind_null(9);
      ins_task->bind_null(10);
      if (auto r = esegui(*ins_task); !r) return errore(r.error());
      riepilogo = db.last_insert_rowid();
      ++esito.task_riepilogo;
    }
    // Two milestones in a full group, at its 25th and 50th task, so a full group ends with a
    // milestone.
    const bool milestone = i % 25 == 24;
    // A milestone draws nothing. About one task in four gets 0.5, 1.5 or 2.5 days, which exercises
    // half days; the others get 1 to 10 whole days.
    const double durata =
        milestone ? 0.0 : (caso(4) == 0 ? 0.5 + static_cast<double>(caso(3)) : static_cast<double>(1 + caso(10)));
    auto fine = fine_da_durata(*calendario, kInizio, durata);
    if (!fine) return errore(fine.error());
    ins_task->bind_int64(1, progetto_id);
    ins_task->bind_int64(2, foglia.first);
    ins_task->bind_text(3, std::to_string(++uid));
    ins_task->bind_text(4, "Attività " + std::to_string(i + 1));
    ins_task->bind_int64(5, 0);
    ins_task->bind_int64(6, milestone ? 1 : 0);
    ins_task->bind_text(7, kInizio);
    ins_task->bind_text(8, *fine);
    ins_task->bind_double(9, durata);
    ins_task->bind_int64(10, riepilogo);
    if (auto r = esegui(*ins_task); !r) return errore(r.error());
    lavori.push_back({db.last_insert_rowid(), foglia.first, durata, {}});
  }
  esito.task_lavoro = o.task;
  esito.testa_catena = lavori.front().id;

  // Each group is a chain of its work tasks, with a link across it now and then; the groups run in parallel streams,
  // each group following the one a stream before it, so the plan spans a few years whatever its size and weekly
  // status dates find work under way.
  auto ins_legame = db.prepare("INSERT INTO dependency (pred_id, succ_id, type, lag_minutes) VALUES (?1, ?2, ?3, ?4)");
  if (!ins_legame) return errore(ins_legame.error());
  // Adds one link and counts it. The count rises before the insert runs, which does no harm
  // because a failed insert ends the generation and the counts are not returned.
  auto lega = [&](int64_t pred, int64_t succ, const char* tipo, int64_t lag) -> Result<void> {
    ins_legame->bind_int64(1, pred);
    ins_legame->bind_int64(2, succ);
    ins_legame->bind_text(3, tipo);
    ins_legame->bind_int64(4, lag);
    ++esito.legami;
    return esegui(*ins_legame);
  };
  const auto per_gruppo = static_cast<std::size_t>(kTaskPerGruppoGenerato);
  // With no number given, 1000 tasks make 20 groups and get the minimum of 10 streams, while 5000
  // tasks make 100 groups and get 25.
  const std::size_t flussi = static_cast<std::size_t>(o.flussi > 0 ? o.flussi : std::max<int64_t>(10, gruppi / 4));
  for (std::size_t i = 0; i < lavori.size(); ++i) {
    const std::size_t g = i / per_gruppo;
    const std::size_t nel_gruppo = i % per_gruppo;
    const int64_t succ = lavori[i].id;
    Result<void> r;
    if (nel_gruppo == 0) {
      // The first groups, one per stream, have no predecessor. Their first tasks are the points
      // from which the scheduling starts below.
      if (g < flussi) continue;
      // Last task of the group one stream count earlier. With 10 streams, group 12 follows group
      // 2, whose last task is at position 149.
      const std::size_t ultimo = std::min(lavori.size(), (g - flussi + 1) * per_gruppo) - 1;
      r = lega(lavori[ultimo].id, succ, "FS", 0);
    } else {
      const int64_t pred = lavori[i - 1].id;
      // Six links in ten are plain finish-to-start. The others take one chance in ten each: a
      // start-to-start with 480 minutes of lag, a finish-to-finish, and a finish-to-start with 240
      // minutes of overlap or of delay.
      switch (caso(10)) {
        case 0: r = lega(pred, succ, "SS", 480); break;
        case 1: r = lega(pred, succ, "FF", 0); break;
        case 2: r = lega(pred, succ, "FS", -240); break;
        case 3: r = lega(pred, succ, "FS", 240); break;
        default: r = lega(pred, succ, "FS", 0); break;
      }
    }
    if (!r) return errore(r.error());
    // Positions 7, 14 and so on up to 49 get a second predecessor; the lower bound keeps out
    // position 0, which has no earlier task in its group.
    if (nel_gruppo % 7 == 0 && nel_gruppo >= 5) {
      // Two to four places back, so it stays within the group and never repeats the pair already
      // linked by the chain.
      const int64_t altro = lavori[i - 2 - static_cast<std::size_t>(caso(3))].id;
      if (auto x = lega(altro, succ, "SS", 0); !x) return errore(x.error());
    }
  }

  // Resources and assignments.
  auto ins_risorsa = db.prepare(
      "INSERT INTO resource (project_id, name, type, std_rate, overtime_rate, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, 60, uuid_v7())");
  if (!ins_risorsa) return errore(ins_risorsa.error());
  // The types are dealt in turn, so the 20 resources are 7, 7 and 6 of them in this order.
  const char* tipi[] = {"lavoro", "materiale", "costo"};
  std::vector<std::pair<int64_t, double>> risorse;  // id, rate
  for (int64_t r = 0; r < kRisorse; ++r) {
    const double tariffa = 30.0 + static_cast<double>(caso(50));
    ins_risorsa->bind_int64(1, progetto_id);
    ins_risorsa->bind_text(2, "Risorsa " + std::to_string(r + 1));
    ins_risorsa->bind_text(3, tipi[r % 3]);
    ins_risorsa->bind_double(4, tariffa);
    if (auto x = esegui(*ins_risorsa); !x) return errore(x.error());
    risorse.emplace_back(db.last_insert_rowid(), tariffa);
  }
  auto ins_ass = db.prepare("INSERT INTO assignment (task_id, resource_id, units, global_uid) VALUES (?1, ?2, ?3, uuid_v7())");
  if (!ins_ass) return errore(ins_ass.error());
  for (TaskGenerato& t : lavori) {
    // One or two assignments per task, the first at full units and the second at half.
    const int64_t quante = 1 + caso(2);
    for (int64_t k = 0; k < quante; ++k) {
      const auto& ris = risorse[static_cast<std::size_t>(caso(kRisorse))];
      const double unita = k == 0 ? 1.0 : 0.5;
      ins_ass->bind_int64(1, t.id);
      ins_ass->bind_int64(2, ris.first);
      ins_ass->bind_double(3, unita);
      if (auto x = esegui(*ins_ass); !x) return errore(x.error());
      t.assegnazioni.emplace_back(ris.first, unita * ris.second);
      ++esito.assegnazioni;
    }
  }

  // One scheduling pass over the whole chain and one roll-up: linear in the tasks and links.
  {
    // Loaded only now, because the model must see all the tasks and links just inserted. The moves
    // are then made in memory and written once.
    auto piano = carica_piano(db, progetto_id);
    if (!piano) return errore(piano.error());
    // One propagation from the head of each stream reaches the groups that follow it. The second
    // condition stops at the last group when there are fewer groups than streams: 120 tasks with
    // 10 streams give three calls.
    for (std::size_t g = 0; g < flussi && g * per_gruppo < lavori.size(); ++g) {
      auto mosso = piano->propaga(lavori[g * per_gruppo].id, true);
      if (!mosso) return errore(mosso.error());
    }
    // Must follow the propagation, since the summaries take their dates from tasks that have just
    // been moved.
    if (auto r = piano->ricalcola_riepiloghi(); !r) return errore(r.error());
    if (auto r = salva_piano(db, *piano); !r) return errore(r.error());
  }

  // Assignments are selected through their tasks' project. The baseline does not exist yet and
  // gets its own mark further down.
  for (const auto& [entita, selezione] :
       std::initializer_list<std::pair<const char*, std::string>>{
           {"wbs", "wbs WHERE project_id = " + std::to_string(progetto_id)},
           {"task", "task WHERE project_id = " + std::to_string(progetto_id)},
           {"resource", "resource WHERE project_id = " + std::to_string(progetto_id)},
           {"assignment", "assignment WHERE task_id IN (SELECT id FROM task WHERE project_id = " +
                              std::to_string(progetto_id) + ")"}}) {
    if (auto r = marca_tutti(db, entita, selezione); !r) return errore(r.error());
  }

  // The planned dates as scheduled, for the baseline and the progress.
  struct Date {
    // The day numbers serve the progress arithmetic; the texts are copied unchanged into the
    // baseline and snapshot rows.
    NumeroGiorno inizio = 0;
    NumeroGiorno fine = 0;
    std::string inizio_testo, fine_testo;
  };
  std::unordered_map<int64_t, Date> date;
  {
    // Read after the plan is saved, so these are the scheduled dates and not the common first day.
    // Summaries are left out because only work tasks get baseline and snapshot rows here.
    auto st = db.prepare("SELECT id, start_planned, finish_planned FROM task WHERE project_id = ?1 AND is_summary = 0");
    if (!st) return errore(st.error());
    st->bind_int64(1, progetto_id);
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      Date d;
      d.inizio_testo = st->col_text(1);
      d.fine_testo = st->col_text(2);
      auto a = giorno_da_testo(d.inizio_testo);
      auto b = giorno_da_testo(d.fine_testo);
      if (!a || !b) return errore("data non valida: " + d.inizio_testo);
      d.inizio = *a;
      d.fine = *b;
      date.emplace(st->col_int64(0), std::move(d));
    }
  }

  // A locked startup baseline: each task's cost is its hours at its resources' rates.
  std::unordered_map<int64_t, double> costi;
  double bac = 0;
  for (const TaskGenerato& t : lavori) {
    double costo = 0;
    // Days times 8 hours times the rate for the units: 3 days at 40 cost 960. A milestone is
    // costed as half a day, 160 at the same rate, so its cost is not zero.
    for (const auto& [ris, tariffa_unita] : t.assegnazioni) costo += std::max(t.durata, 0.5) * 8.0 * tariffa_unita;
    costi[t.id] = costo;
    bac += costo;
  }
  // Direct and total budget share one parameter because indirect costs and contingency are zero.
  // The baseline is created open and locked below, once its task rows are in.
  auto ins_bl = db.prepare(
      "INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_direct, bac_indirect, bac_contingency, "
      "bac_total, created_by, global_uid) VALUES (?1, 'Baseline iniziale', 'startup', ?2, 0, ?3, 0, 0, ?3, 'admin', "
      "uuid_v7())");
  if (!ins_bl) return errore(ins_bl.error());
  ins_bl->bind_int64(1, progetto_id);
  ins_bl->bind_text(2, std::string(kInizio) + "T08:00:00Z");
  ins_bl->bind_double(3, bac);
  if (auto r = esegui(*ins_bl); !r) return errore(r.error());
  const int64_t baseline = db.last_insert_rowid();
  // Each leaf node's budget is its tasks' baseline cost, as a controller budgeting the WBS from the plan would set it:
  // the EVM figures of the screens then carry money, not zeros.
  {
    std::unordered_map<int64_t, double> budget_foglia;
    for (const TaskGenerato& t : lavori) budget_foglia[t.wbs_id] += costi.at(t.id);
    auto budget = db.prepare("UPDATE wbs SET bac = ?1 WHERE id = ?2");
    if (!budget) return errore(budget.error());
    for (const auto& [wbs, importo] : budget_foglia) {
      budget->bind_double(1, importo);
      budget->bind_int64(2, wbs);
      if (auto r = esegui(*budget); !r) return errore(r.error());
    }
  }
  auto ins_bt = db.prepare(
      "INSERT INTO baseline_task (baseline_id, task_id, start, finish, duration, work, cost, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, uuid_v7())");
  if (!ins_bt) return errore(ins_bt.error());
  for (const TaskGenerato& t : lavori) {
    // The lookup throws if the task is missing; it cannot be, since both lists hold the work tasks
    // inserted in this transaction.
    const Date& d = date.at(t.id);
    ins_bt->bind_int64(1, baseline);
    ins_bt->bind_int64(2, t.id);
    ins_bt->bind_text(3, d.inizio_testo);
    ins_bt->bind_text(4, d.fine_testo);
    ins_bt->bind_double(5, t.durata);
    // Work follows the real duration, so a milestone has zero hours here even though its cost is
    // counted on half a day.
    ins_bt->bind_double(6, t.durata * 8.0);
    ins_bt->bind_double(7, costi.at(t.id));
    if (auto r = esegui(*ins_bt); !r) return errore(r.error());
  }
  {
    auto blocca = db.prepare("UPDATE baseline SET locked = 1 WHERE id = ?1");
    if (!blocca) return errore(blocca.error());
    blocca->bind_int64(1, baseline);
    if (auto r = esegui(*blocca); !r) return errore(r.error());
    if (auto r = marca_tutti(db, "baseline", "baseline WHERE id = " + std::to_string(baseline)); !r) {
      return errore(r.error());
    }
  }

  // Weekly snapshots: every task that has started by the status date, with its progress a little off the plan and
  // its actual cost a little off its earned value.
  if (o.snapshot > 0) {
    // One pace and one spending factor per task, about 0.8 to 1.1 and 0.9 to 1.2. They are drawn
    // once, outside the weekly loop, so a task's progress and cost never go down from one week to
    // the next.
    std::vector<double> ritmo(lavori.size()), spesa(lavori.size());
    for (std::size_t i = 0; i < lavori.size(); ++i) {
      ritmo[i] = 0.8 + 0.3 * static_cast<double>(caso(1000)) / 1000.0;
      spesa[i] = 0.9 + 0.3 * static_cast<double>(caso(1000)) / 1000.0;
    }
    auto ins_snap = db.prepare(
        "INSERT INTO status_snapshot (project_id, status_date, label, source, state) "
        "VALUES (?1, ?2, ?3, 'manuale', 'provvisorio')");
    if (!ins_snap) return errore(ins_snap.error());
    auto ins_riga = db.prepare(
        "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, actual_finish, pct_complete, ac_cost) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    if (!ins_riga) return errore(ins_riga.error());
    auto primo = giorno_da_testo(kInizio);
    if (!primo) return errore("data non valida");
    for (int64_t k = 1; k <= o.snapshot; ++k) {
      // The first week gives the start plus 4 days, 10 January 2025, and each later one adds 7.
      const NumeroGiorno giorno = *primo + 7 * k - 3;  // Fridays
      ins_snap->bind_int64(1, progetto_id);
      ins_snap->bind_text(2, testo_da_giorno(giorno));
      ins_snap->bind_text(3, "Settimana " + std::to_string(k));
      if (auto r = esegui(*ins_snap); !r) return errore(r.error());
      const int64_t snap = db.last_insert_rowid();
      for (std::size_t i = 0; i < lavori.size(); ++i) {
        const Date& d = date.at(lavori[i].id);
        if (d.inizio > giorno) continue;
        // Calendar days with both ends counted, so a task that starts and ends on the same day has
        // a span of 1 and the division below is never by zero for it.
        const double span = static_cast<double>(d.fine - d.inizio + 1);
        // From Monday 6 to Friday 17 January the span is 12; on Friday 10 five days have passed,
        // and with a pace of 0.9 progress is 5 / 12 * 0.9 = 0.375. A pace of 0.8 reaches the cap
        // only after 1.25 times the span.
        const double pct = std::clamp(static_cast<double>(giorno - d.inizio + 1) / span * ritmo[i], 0.0, 1.0);
        ins_riga->bind_int64(1, snap);
        ins_riga->bind_int64(2, lavori[i].id);
        ins_riga->bind_text(3, d.inizio_testo);
        // An actual finish is written only at full progress, and it is the planned one.
        if (pct >= 1.0) ins_riga->bind_text(4, d.fine_testo);
        else ins_riga->bind_null(4);
        // Stored as a fraction of one, to three decimals.
        ins_riga->bind_double(5, std::round(pct * 1000.0) / 1000.0);
        // Earned value times the spending factor, rounded to cents: 0.375 of 960 at 1.1 is 396.00.
        ins_riga->bind_double(6, std::round(pct * costi.at(lavori[i].id) * spesa[i] * 100.0) / 100.0);
        if (auto r = esegui(*ins_riga); !r) return errore(r.error());
        ++esito.righe_snapshot;
      }
    }
  }

  // Until this succeeds nothing of the project is kept as done; a failed commit returns the error
  // in place of the counts.
  if (auto r = tx->commit(); !r) return errore(r.error());
  return esito;
}
