/*
 * Stores a project's working calendars in SQLite and derives planned task durations from the
 * default one. A calendar is split over two tables: its name, default flag and weekday mask sit in
 * `calendar`, its holidays in `calendar_exception` rows with `is_working = 0`. The writing
 * functions take a Transaction only as a sign that one is open; when a later statement fails, the
 * earlier ones of the same call are still pending in it. Adding a calendar or changing the default
 * leaves stored durations as they are until `ricalcola_durate_task` runs, and that uses whichever
 * calendar is the default at that moment.
 */
#include "evm-db/pianificazione/calendari.h"

#include <algorithm>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/pianificazione/calendario.h"
#include "evm-db/pianificazione/task.h"
#include "evm-db/sqlite.h"

// Columns are read by position, so the order here must stay in step with `kColonneCalendario`. The
// statement must already stand on a row. Only a stored 1 counts as the default flag.
Result<RigaCalendario> leggi_riga_calendario(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto nome = col_testo_rigoroso(st, 1);
  if (!nome) return errore(nome.error());
  auto predefinito = col_intero(st, 2);
  if (!predefinito) return errore(predefinito.error());
  auto maschera = col_intero(st, 3);
  if (!maschera) return errore(maschera.error());
  return RigaCalendario{*id, std::move(*nome), *predefinito == 1, *maschera, {}};
}

// Works in two passes: the calendar rows are collected first, then one prepared statement is run
// again for the holidays of each. A project without calendars gives an empty list, not an error.
Result<std::vector<RigaCalendario>> elenca_calendari(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneCalendario + " FROM calendar WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  std::vector<RigaCalendario> out;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    // `step` answers on two levels: the outer result is a database error, the inner false is the
    // end of the rows.
    if (!*r) break;
    auto riga = leggi_riga_calendario(*st);
    if (!riga) return errore(riga.error());
    out.push_back(std::move(*riga));
  }
  // Exceptions that turn a day into a working one are left out here, although
  // `carica_calendario_progetto` does count them. The dates are text, so the order is that of the
  // strings.
  auto fe = db.prepare("SELECT date FROM calendar_exception WHERE calendar_id = ?1 AND is_working = 0 ORDER BY date");
  if (!fe) return errore(fe.error());
  for (auto& c : out) {
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the reset
    // comes before the bind on every round.
    fe->reset();
    fe->bind_int64(1, c.id);
    for (;;) {
      auto r = fe->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      auto d = col_testo_rigoroso(*fe, 0);
      if (!d) return errore(d.error());
      c.festivi.push_back(std::move(*d));
    }
  }
  return out;
}

// All input is checked before the first INSERT, so a refused name, mask or holiday leaves nothing
// written.
Result<int64_t> inserisci_calendario(Db& db, Transaction&, int64_t progetto_id, std::string_view nome_dato,
                                     int64_t maschera, const std::vector<std::string>& festivi_dati) {
  // Trimming comes before the empty check, so a name made only of spaces is refused too.
  const std::string nome(taglia_spazi(nome_dato));
  if (nome.empty()) return errore("il nome dello schema è obbligatorio");
  // One bit per weekday: 1 is a single working day, 127 all seven. 0 would leave no working
  // weekday to count, and 128 sets a bit that belongs to no weekday.
  if (maschera < 1 || maschera > 127) return errore("scegli almeno un giorno lavorativo");
  std::vector<std::string> festivi;
  for (const auto& f : festivi_dati) {
    auto d = interpreta_data(f);
    if (!d) return errore("festivo non valido: " + f);
    // Duplicates are looked for on the interpreted date, not on the text as typed; the error above
    // quotes the typed text so the user can find it.
    if (std::find(festivi.begin(), festivi.end(), *d) == festivi.end()) festivi.push_back(std::move(*d));
  }
  std::sort(festivi.begin(), festivi.end());

  // A count without GROUP BY gives one row even when nothing matches, so the column is read below
  // without testing for a row. With one default already present the count is 1 and the new
  // calendar is stored with flag 0; an existing default is never displaced here.
  auto conta = db.prepare("SELECT count(*) FROM calendar WHERE project_id = ?1 AND is_default = 1");
  if (!conta) return errore(conta.error());
  conta->bind_int64(1, progetto_id);
  auto rc = conta->step();
  if (!rc) return errore(rc.error());
  const bool predefinito = conta->col_int64(0) == 0;

  auto ins = db.prepare("INSERT INTO calendar (project_id, name, is_default, working_days_mask) VALUES (?1, ?2, ?3, ?4)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, nome);
  ins->bind_int64(3, predefinito ? 1 : 0);
  ins->bind_int64(4, maschera);
  auto ri = ins->execute();
  if (!ri) return errore(ri.error());
  // Taken before the holidays are inserted, because each of those inserts changes the last rowid.
  const int64_t id = db.last_insert_rowid();

  auto ecc = db.prepare("INSERT INTO calendar_exception (calendar_id, date, is_working) VALUES (?1, ?2, 0)");
  if (!ecc) return errore(ecc.error());
  for (const auto& f : festivi) {
    ecc->reset();
    ecc->bind_int64(1, id);
    ecc->bind_text(2, f);
    auto r = ecc->execute();
    if (!r) return errore(r.error());
  }
  return id;
}

// Moves the default flag in two updates after an ownership check. Once both succeed, exactly one
// calendar of the project carries it, which matters because the table itself does not limit the
// number of defaults.
Result<void> rendi_calendario_predefinito(Db& db, Transaction&, int64_t progetto_id, int64_t calendario_id) {
  // Must come before the updates: with an id from another project, the first would clear this
  // project's default and the second would set the flag elsewhere.
  auto conta = db.prepare("SELECT count(*) FROM calendar WHERE id = ?1 AND project_id = ?2");
  if (!conta) return errore(conta.error());
  conta->bind_int64(1, calendario_id);
  conta->bind_int64(2, progetto_id);
  auto rc = conta->step();
  if (!rc) return errore(rc.error());
  if (conta->col_int64(0) < 1) return errore("lo schema non appartiene a questo progetto");

  // Clearing comes first; in the opposite order this update would also wipe the flag just set.
  auto tutti = db.prepare("UPDATE calendar SET is_default = 0 WHERE project_id = ?1");
  if (!tutti) return errore(tutti.error());
  tutti->bind_int64(1, progetto_id);
  auto r1 = tutti->execute();
  if (!r1) return errore(r1.error());
  // The id alone is enough here, since the check above has tied it to the project.
  auto uno = db.prepare("UPDATE calendar SET is_default = 1 WHERE id = ?1");
  if (!uno) return errore(uno.error());
  uno->bind_int64(1, calendario_id);
  return uno->execute();
}

// Reads all the tasks, computes their durations in memory, then writes them. The answer counts the
// rows written, including those whose duration was already the same.
Result<int64_t> ricalcola_durate_task(Db& db, Transaction&, int64_t progetto_id) {
  // A project with no default calendar is not an error: the loader then answers a
  // default-constructed calendar and the count goes on with that.
  auto cal = carica_calendario_progetto(db, progetto_id);
  if (!cal) return errore(cal.error());
  auto sel = db.prepare(
      "SELECT id, start_planned, finish_planned FROM task WHERE project_id = ?1 "
      "AND is_summary = 0 "
      "AND start_planned IS NOT NULL AND finish_planned IS NOT NULL ORDER BY id");
  if (!sel) return errore(sel.error());
  sel->bind_int64(1, progetto_id);
  struct Durata {
    int64_t id;
    double valore;
  };
  // Results are held back until the SELECT has finished, because SQLite does not define whether a
  // running query sees rows of the same table changed under it.
  std::vector<Durata> durate;
  for (;;) {
    auto r = sel->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto id = col_intero(*sel, 0);
    if (!id) return errore(id.error());
    auto inizio = col_testo_rigoroso(*sel, 1);
    if (!inizio) return errore(inizio.error());
    auto fine = col_testo_rigoroso(*sel, 2);
    if (!fine) return errore(fine.error());
    auto a = giorno_da_testo(*inizio), b = giorno_da_testo(*fine);
    // A task whose date text cannot be read is passed over: it keeps its old duration and is not
    // counted in the answer.
    if (!a || !b) continue;
    // Both ends are included. With mask 31 and no exceptions, a working day to the same weekday
    // one week later spans 8 days: one whole week gives 5 and the day left over gives 1, so 6. A
    // holiday on one of those working days makes it 5. A finish before the start gives 0.
    const auto d = static_cast<double>(conta_giorni_lavorativi(*cal, *a, *b));
    durate.push_back({*id, d});
  }
  auto up = db.prepare("UPDATE task SET duration_planned_days = ?2 WHERE id = ?1");
  if (!up) return errore(up.error());
  for (const auto& d : durate) {
    up->reset();
    up->bind_int64(1, d.id);
    up->bind_double(2, d.valore);
    auto r = up->execute();
    if (!r) return errore(r.error());
  }
  return static_cast<int64_t>(durate.size());
}
