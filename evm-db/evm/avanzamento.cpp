/*
 * Carries a progress proposal from entry to decision: an insert stores it as 'inviato' against a
 * manual snapshot, approval copies its values into that snapshot's row and turns it 'applicato',
 * and rejection turns it 'respinto' with a reason. Only approval touches the figures of a snapshot
 * that already exists; an insert at most creates a new one filled by copying. Percentages are
 * stored as fractions and cross the interface as 0..100, so the insert divides by 100 and the two
 * row readers multiply back. The grid reads the newest snapshot while the approval queue reads
 * each entry's own, so approving an older proposal need not change the grid.
 */
#include "evm-db/evm/avanzamento.h"

#include <cmath>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/evm/snapshot.h"
#include "evm-db/identita.h"
#include "evm-db/pianificazione/task.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// The finite test matters for infinity, which would pass `v >= 0` alone; NaN fails both tests.
bool positivo_o_zero(double v) { return std::isfinite(v) && v >= 0; }

// An absent date or an empty text is no date; anything else must read as one, and is stored normalised.
Result<std::optional<std::string>> normalizza_data(const std::optional<std::string>& testo) {
  // Absent and empty both give a successful result holding none, so callers can tell "no date
  // given" from an unreadable one, which is an error.
  if (!testo || testo->empty()) return std::optional<std::string>{};
  auto d = interpreta_data(*testo);
  if (!d) return errore("data non valida: " + *testo);
  return d;
}

// Takes the first column of the first row as an id. No row is a success holding none, which leaves
// the caller to decide whether that is an error (an unknown task) or a normal case (no snapshot
// yet, no daily report).
Result<std::optional<int64_t>> primo_id(Statement& st) {
  auto riga = st.step();
  if (!riga) return errore(riga.error());
  if (!*riga) return std::optional<int64_t>{};
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  return std::optional<int64_t>(*id);
}

// The newest snapshot dated on or before `giorno`: what a status date in the past starts from, so that progress
// recorded later for an earlier date never inherits figures of a later one.
Result<std::optional<int64_t>> ultimo_snapshot_fino_a(Db& db, int64_t progetto_id, const std::string& giorno) {
  // Among snapshots of the same date the highest id wins. With ids 3 and 5 dated 2024-03-08 and id
  // 6 dated 2024-03-15, asking for 2024-03-10 gives 5. The dates are compared as SQL values, which
  // is why `giorno` has to arrive in the normalised form.
  auto st = db.prepare(
      "SELECT id FROM status_snapshot WHERE project_id = ?1 AND status_date <= ?2 "
      "ORDER BY status_date DESC, id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, giorno);
  return primo_id(*st);
}

// The manual snapshot of a status date, created on the first registration for that date as a copy of the newest
// snapshot (of the newest one up to that date, when the date was chosen). The source is looked up before the
// insert, or the new snapshot would be copied onto itself.
Result<int64_t> snapshot_manuale_del_giorno(Db& db, Transaction& tx, int64_t progetto_id, const std::string& giorno,
                                            bool data_scelta) {
  // Only a 'manuale' snapshot counts as a match: one of the same date with another source is not
  // reused, and a manual one is created beside it. If several match, the lowest id is taken, so
  // repeated registrations keep landing on the same one.
  auto cerca = db.prepare(
      "SELECT id FROM status_snapshot WHERE project_id = ?1 AND source = 'manuale' AND status_date = ?2 "
      "ORDER BY id LIMIT 1");
  if (!cerca) return errore(cerca.error());
  cerca->bind_int64(1, progetto_id);
  cerca->bind_text(2, giorno);
  auto esistente = primo_id(*cerca);
  if (!esistente) return errore(esistente.error());
  // An existing snapshot is returned as it stands. Copying into it again would bring older figures
  // back over values already approved for that date.
  if (*esistente) return **esistente;

  // With snapshots of 2024-03-08 and 2024-03-15, a chosen date of 2024-03-10 starts from the one
  // of the 8th; without a chosen date the newest is the source, whatever its date.
  auto ultimo = data_scelta ? ultimo_snapshot_fino_a(db, progetto_id, giorno) : ultimo_snapshot_id(db, progetto_id);
  if (!ultimo) return errore(ultimo.error());
  auto nuovo = crea_snapshot(db, tx, progetto_id, giorno, kSnapshotManuale);
  if (!nuovo) return errore(nuovo.error());
  // A project's first snapshot has no source and starts without rows. Approval copes with that,
  // because its upsert inserts the task's row when it is missing.
  if (*ultimo) {
    auto c = copia_righe_snapshot(db, tx, **ultimo, *nuovo);
    if (!c) return errore(c.error());
  }
  return *nuovo;
}

}  // namespace

// Matches the exact day, so `giorno` must be spelled as `report_date` is stored. Finding no report
// is a success holding none, and the insert below then stores the entry without a link.
Result<std::optional<int64_t>> daily_report_del_giorno(Db& db, int64_t progetto_id, std::string_view giorno) {
  auto st = db.prepare("SELECT id FROM daily_report WHERE project_id = ?1 AND report_date = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, giorno);
  return primo_id(*st);
}

// All checks on the values themselves come before the transaction, so a malformed proposal is
// refused without touching the database. The steps after it depend on each other: task, then
// snapshot, then the entry that refers to both, then the change mark, and the commit last.
Result<int64_t> inserisci_voce_avanzamento(Db& db, int64_t progetto_id, const NuovaVoceAvanzamento& voce) {
  if (voce.ore && !positivo_o_zero(*voce.ore)) {
    return errore("le ore consuntive devono essere un numero positivo o zero");
  }
  // Written as a negated range so that NaN is refused too: every comparison with NaN is false, and
  // `pct < 0 || pct > 100` would let it through.
  if (!(voce.pct >= 0 && voce.pct <= 100)) return errore("l'avanzamento deve essere tra 0 e 100");
  if (voce.ac && !positivo_o_zero(*voce.ac)) {
    return errore("il costo consuntivo (AC) deve essere un importo positivo o zero");
  }
  auto inizio = normalizza_data(voce.inizio);
  if (!inizio) return errore(inizio.error());
  auto fine = normalizza_data(voce.fine);
  if (!fine) return errore(fine.error());
  auto data_di_stato = normalizza_data(voce.data_di_stato);
  // Dereferencing the input is sound here, since normalizza_data fails only for a date that is
  // present and not empty. The message replaces the generic one to say which of the three dates
  // was wrong.
  if (!data_di_stato) return errore("data di stato non valida: " + *voce.data_di_stato);

  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());

  // The uid is looked up within the project, and summary tasks are left out, so progress can be
  // recorded on non-summary tasks only. Both failures share one message.
  auto cerca_task = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2 AND is_summary = 0");
  if (!cerca_task) return errore(cerca_task.error());
  cerca_task->bind_int64(1, progetto_id);
  cerca_task->bind_text(2, voce.uid);
  auto task = primo_id(*cerca_task);
  if (!task) return errore(task.error());
  if (!*task) return errore("task UID " + voce.uid + " non trovato o di riepilogo");

  // Read once and used for both the default status date and the daily report, so the two cannot
  // fall on different days when the call runs across midnight UTC.
  const std::string oggi = oggi_utc();
  // `has_value()` tells an explicit date from the default, even when the explicit one is today:
  // that choice decides which snapshot a new one is copied from.
  auto snapshot = snapshot_manuale_del_giorno(db, *tx, progetto_id, data_di_stato->value_or(oggi),
                                              data_di_stato->has_value());
  if (!snapshot) return errore(snapshot.error());

  // A note of blanks only is stored as NULL; any other note is kept exactly as written,
  // surrounding spaces included.
  std::optional<std::string> nota;
  if (voce.nota && !vuoto_dopo_taglio(*voce.nota)) nota = voce.nota;

  // The report is the one of today, the day the entry is made, not of the status date: progress
  // entered today for last week is linked to today's report.
  auto report = daily_report_del_giorno(db, progetto_id, oggi);
  if (!report) return errore(report.error());

  auto ins = db.prepare(
      "INSERT INTO progress_entry (snapshot_id, task_id, entered_at, pct_complete, actual_start, actual_finish, "
      "actual_cost, actual_work_h, author_note, state, global_uid, daily_report_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 'inviato', ?10, ?11)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, *snapshot);
  ins->bind_int64(2, **task);
  ins->bind_text(3, adesso_iso());
  // Percent to fraction: 45 is stored as 0.45. Approval passes the fraction on unchanged, so
  // scaling it there as well would shrink it twice.
  ins->bind_double(4, voce.pct / 100.0);
  ins->bind_opt_text(5, *inizio);
  ins->bind_opt_text(6, *fine);
  ins->bind_opt_double(7, voce.ac);
  ins->bind_opt_double(8, voce.ore);
  ins->bind_opt_text(9, nota);
  ins->bind_text(10, identita::nuovo_global_uid());
  ins->bind_opt_int64(11, *report);
  auto r = ins->execute();
  if (!r) return errore(r.error());
  // Read straight after the insert, because a later insert on the same connection would replace
  // the value.
  const int64_t id = db.last_insert_rowid();

  auto m = marca_entita_per_comando(db, "progress_entry", id);
  if (!m) return errore(m.error());
  auto c = tx->commit();
  if (!c) return errore(c.error());
  return id;
}

// Reading the state, writing the snapshot row and changing the state share one transaction, so the
// figures and the 'applicato' mark are committed together or not at all.
Result<void> approva_voce_avanzamento(Db& db, int64_t voce_id) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());

  auto st = db.prepare(
      "SELECT state, snapshot_id, task_id, pct_complete, actual_start, actual_finish, actual_cost "
      "FROM progress_entry WHERE id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, voce_id);
  auto riga = st->step();
  if (!riga) return errore(riga.error());
  if (!*riga) return errore(std::string(kNessunaRiga));
  auto stato = col_testo_rigoroso(*st, 0);
  if (!stato) return errore(stato.error());
  auto snapshot = col_intero(*st, 1);
  if (!snapshot) return errore(snapshot.error());
  auto task = col_intero(*st, 2);
  if (!task) return errore(task.error());
  auto pct = col_reale_opz(*st, 3);
  if (!pct) return errore(pct.error());
  auto inizio = col_testo_opz(*st, 4);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(*st, 5);
  if (!fine) return errore(fine.error());
  auto ac = col_reale_opz(*st, 6);
  if (!ac) return errore(ac.error());
  // This keeps an entry from being applied twice: a second approval finds 'applicato' and stops
  // before the upsert, and a rejected entry stops here as well.
  if (*stato != "inviato") return errore("la voce è in stato «" + *stato + "», non può essere approvata");

  // The entry's own snapshot, not the newest: a proposal describes the day it was made. A date or AC left empty
  // in the proposal keeps what the row already holds; the percent always replaces it.
  auto up = db.prepare(
      "INSERT INTO snapshot_task (snapshot_id, task_id, actual_start, actual_finish, pct_complete, ac_cost) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (snapshot_id, task_id) DO UPDATE SET "
      "pct_complete = excluded.pct_complete, "
      "actual_start = COALESCE(excluded.actual_start, snapshot_task.actual_start), "
      "actual_finish = COALESCE(excluded.actual_finish, snapshot_task.actual_finish), "
      "ac_cost = COALESCE(excluded.ac_cost, snapshot_task.ac_cost)");
  if (!up) return errore(up.error());
  up->bind_int64(1, *snapshot);
  up->bind_int64(2, *task);
  // Take a row holding start 2024-03-01 and AC 500, and a proposal of 0.6 with no start and AC
  // 800: the row ends with 0.6, 2024-03-01 and 800. An AC of 0 is a value, not a gap, and does
  // overwrite the 500.
  up->bind_opt_text(3, *inizio);
  up->bind_opt_text(4, *fine);
  up->bind_opt_double(5, *pct);
  up->bind_opt_double(6, *ac);
  auto u = up->execute();
  if (!u) return errore(u.error());

  auto stato_nuovo = db.prepare("UPDATE progress_entry SET state = 'applicato' WHERE id = ?1");
  if (!stato_nuovo) return errore(stato_nuovo.error());
  stato_nuovo->bind_int64(1, voce_id);
  auto s = stato_nuovo->execute();
  if (!s) return errore(s.error());
  auto m = marca_entita_per_comando(db, "progress_entry", voce_id);
  if (!m) return errore(m.error());
  return tx->commit();
}

// The reason is required and trimmed before the database is touched, so a text of blanks counts as
// no reason. It goes into `note`, the column the grid shows, and leaves the proposer's
// `author_note` intact.
Result<void> respingi(Db& db, int64_t voce_id, std::string_view motivo) {
  const std::string_view ragione = taglia_spazi(motivo);
  if (ragione.empty()) return errore("indica il motivo del rifiuto");
  // One guarded statement: of two decisions on the same entry only one can find it still 'inviato'.
  auto st = db.prepare("UPDATE progress_entry SET state = 'respinto', note = ?2 WHERE id = ?1 AND state = 'inviato'");
  if (!st) return errore(st.error());
  st->bind_int64(1, voce_id);
  st->bind_text(2, ragione);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Zero changed rows covers both an id that names no entry and an entry already decided. The
  // count belongs to the latest change on the connection, so it must be read before the marking
  // call.
  if (db.changes() == 0) return errore("la voce non è più in attesa di approvazione");
  return marca_entita_per_comando(db, "progress_entry", voce_id);
}

// The filter must stay the same as in visita_avanzamento, or the count would disagree with the
// rows listed.
Result<int64_t> conta_righe_avanzamento(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT COUNT(*) FROM task WHERE project_id = ?1 AND is_summary = 0");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  // No test for a missing row is needed: COUNT(*) without GROUP BY answers exactly one row, 0 for
  // a project without tasks.
  return st->col_int64(0);
}

namespace {

// Reads by position: uid and name at 0 and 1, the five snapshot values at 2 to 6, the latest
// entry's state and note at 7 and 8. Any change to the SELECT in visita_avanzamento has to be
// matched here.
Result<RigaAvanzamento> leggi_riga_avanzamento(const Statement& st) {
  auto uid = col_testo_rigoroso(st, 0);
  if (!uid) return errore(uid.error());
  auto nome = col_testo_rigoroso(st, 1);
  if (!nome) return errore(nome.error());
  RigaAvanzamento r{std::move(*uid), std::move(*nome), 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0};
  constexpr int kValori = 2;  // the snapshot's row, as kColonneValoriSnapshot, NULL where the task has none
  // The joined row's task_id serves as the presence test, because percent and AC pass through
  // COALESCE and read 0 even when there is no row.
  if (!st.col_is_null(kValori)) {
    auto v = leggi_riga_valori_snapshot_da(st, kValori);
    if (!v) return errore(v.error());
    r.pct = v->second.pct * 100.0;
    r.inizio_effettivo = std::move(v->second.actual_start);
    r.fine_effettiva = std::move(v->second.actual_finish);
    r.ac = v->second.ac;
  }
  constexpr int kUltimaVoce = kValori + 5;
  // 2 + 5 = 7 is the entry's state, NULL when the task has no entry; both fields then stay none.
  if (!st.col_is_null(kUltimaVoce)) {
    auto stato = col_testo_rigoroso(st, kUltimaVoce);
    if (!stato) return errore(stato.error());
    auto nota = col_testo_opz(st, kUltimaVoce + 1);
    if (!nota) return errore(nota.error());
    r.stato_ultima_voce = std::move(*stato);
    r.nota_ultima_voce = std::move(*nota);
  }
  return r;
}

}  // namespace

// Summary tasks are skipped, but tasks without a snapshot row or an entry still appear, thanks to
// the two left joins. The highest entry id counts as the latest, whatever its status date or
// state.
Result<void> visita_avanzamento(Db& db, int64_t progetto_id, const std::function<void(const RigaAvanzamento&)>& f,
                                std::optional<int64_t> limite) {
  auto ultimo = ultimo_snapshot_id(db, progetto_id);
  if (!ultimo) return errore(ultimo.error());
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  // One statement for the whole grid: the newest snapshot's row on its primary key, the latest entry on the
  // task_id index. Only the columns the grid shows are read, and a first page stops at its last row.
  auto st = db.prepare(
      "SELECT t.uid_source, t.name, st.task_id, COALESCE(st.pct_complete, 0), st.actual_start, st.actual_finish, "
      "COALESCE(st.ac_cost, 0), pe.state, pe.note FROM task t "
      "LEFT JOIN snapshot_task st ON st.snapshot_id = ?2 AND st.task_id = t.id "
      "LEFT JOIN progress_entry pe ON pe.id = "
      "(SELECT u.id FROM progress_entry u WHERE u.task_id = t.id ORDER BY u.id DESC LIMIT 1) "
      "WHERE t.project_id = ?1 AND t.is_summary = 0 " + *ordine + (limite ? " LIMIT ?3" : ""));
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  // Without any snapshot ?2 is NULL, and since nothing equals NULL the join matches no row: the
  // grid still lists every task, with zeros and no dates.
  if (*ultimo) st->bind_int64(2, **ultimo);
  else st->bind_null(2);
  // ?3 is in the SQL only when a limit is given, so it is bound under the same condition.
  if (limite) st->bind_int64(3, *limite);
  return per_ogni_riga(*st, leggi_riga_avanzamento, f);
}

// Each row is copied, since the visitor only lends it. If the walk fails midway, the rows gathered
// so far are dropped and only the error is returned.
Result<std::vector<RigaAvanzamento>> elenca_avanzamento(Db& db, int64_t progetto_id) {
  std::vector<RigaAvanzamento> out;
  auto r = visita_avanzamento(db, progetto_id, [&](const RigaAvanzamento& riga) { out.push_back(riga); });
  if (!r) return errore(r.error());
  return out;
}

// Positions follow kColonneApprovazione, so the two must change together. A NULL percent is shown
// as 0, while a missing AC stays none, so the approver can tell "not given" from a cost of zero.
Result<VoceInAttesa> leggi_riga_approvazione(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto uid = col_testo_rigoroso(st, 1);
  if (!uid) return errore(uid.error());
  auto nome = col_testo_rigoroso(st, 2);
  if (!nome) return errore(nome.error());
  auto pct = col_reale_opz(st, 3);
  if (!pct) return errore(pct.error());
  auto inizio = col_testo_opz(st, 4);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(st, 5);
  if (!fine) return errore(fine.error());
  auto il = col_testo_rigoroso(st, 6);
  if (!il) return errore(il.error());
  auto ac = col_reale_opz(st, 7);
  if (!ac) return errore(ac.error());
  auto data = col_testo_rigoroso(st, 8);
  if (!data) return errore(data.error());
  return VoceInAttesa{*id,           std::move(*uid),  std::move(*nome), pct->value_or(0) * 100.0,
                      std::move(*inizio), std::move(*fine), std::move(*il),   *ac, std::move(*data)};
}

// The project is taken from the entry's snapshot. The aliases pe, t and s are fixed by
// kColonneApprovazione, and ids ascend with insertion, which puts the oldest proposal first.
Result<std::vector<VoceInAttesa>> elenca_approvazioni(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneApprovazione +
                       " FROM progress_entry pe JOIN task t ON t.id = pe.task_id "
                       "JOIN status_snapshot s ON s.id = pe.snapshot_id "
                       "WHERE s.project_id = ?1 AND pe.state = 'inviato' ORDER BY pe.id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_approvazione);
}
