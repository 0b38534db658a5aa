/*
 * Creates tasks and reads them back as RigaTask or TaskPiano. A new task passes its checks, the
 * calendar and the WBS lookup before the INSERT, and is marked after it. The lists come in two
 * forms with the same order: a vector, sorted by SQL, and a visit, which first asks
 * clausola_ordine_task whether plain id order gives the same result. The readers go by column
 * position, so each needs its own column constant.
 */
#include "evm-db/pianificazione/task.h"

#include <cmath>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/pianificazione/calendario.h"
#include "evm-db/pianificazione/wbs.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// An optional text that is blank counts as not given.
std::optional<std::string_view> dato(const std::optional<std::string>& v) {
  // The view points into v's own string and must not outlive it; a temporary argument would leave
  // it dangling. The text is not trimmed here.
  if (!v || vuoto_dopo_taglio(*v)) return std::nullopt;
  return std::string_view(*v);
}

// A date as the user typed it, normalised; the message quotes the text exactly as received.
Result<std::optional<std::string>> data_facoltativa(const std::optional<std::string>& v, std::string_view messaggio) {
  // Three outcomes: success without a value when nothing was given, success with the normalised
  // date, or an error for text that is not a date.
  auto testo = dato(v);
  if (!testo) return std::optional<std::string>{};
  auto d = interpreta_data(*testo);
  if (!d) return errore(std::string(messaggio) + std::string(*testo));
  return std::optional<std::string>(std::move(*d));
}

// One query for both records. The column list and the reader must be a pair, since the reader goes
// by position. The left join keeps tasks without a WBS node, whose code is then null.
template <class T>
Result<std::vector<T>> elenca(Db& db, int64_t progetto_id, const char* colonne, Result<T> (*leggi)(const Statement&)) {
  auto st = db.prepare(std::string("SELECT ") + colonne +
                       " FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id WHERE t.project_id = ?1 " + kOrdineTask);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi);
}

}  // namespace

Result<RigaTask> leggi_riga_task(const Statement& st) {
  RigaTask t;
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto uid = col_testo_rigoroso(st, 1);
  if (!uid) return errore(uid.error());
  auto nome = col_testo_rigoroso(st, 2);
  if (!nome) return errore(nome.error());
  auto wbs = col_testo_opz(st, 3);
  if (!wbs) return errore(wbs.error());
  auto inizio = col_testo_opz(st, 4);
  if (!inizio) return errore(inizio.error());
  auto fine = col_testo_opz(st, 5);
  if (!fine) return errore(fine.error());
  auto durata = col_reale_opz(st, 6);
  if (!durata) return errore(durata.error());
  auto milestone = col_flag(st, 7);
  if (!milestone) return errore(milestone.error());
  auto riepilogo = col_flag(st, 8);
  if (!riepilogo) return errore(riepilogo.error());
  return RigaTask{*id, std::move(*uid), std::move(*nome), std::move(*wbs), std::move(*inizio), std::move(*fine),
                  *durata, *milestone, *riepilogo};
}

// Columns 9 and 10 come after the nine shared ones: a column added to RigaTask would shift them,
// so both column lists and both readers must change together.
Result<TaskPiano> leggi_task_piano(const Statement& st) {
  // The first nine columns are those of RigaTask, in the same order.
  auto base = leggi_riga_task(st);
  if (!base) return errore(base.error());
  auto critico = col_flag(st, 9);
  if (!critico) return errore(critico.error());
  auto flottante = col_reale_opz(st, 10);
  if (!flottante) return errore(flottante.error());
  return TaskPiano{base->id,     std::move(base->uid),    std::move(base->nome),    std::move(base->wbs),
                   std::move(base->inizio), std::move(base->fine), base->durata_giorni, base->milestone,
                   base->riepilogo, *critico, *flottante};
}

Result<RigaTask> inserisci_task(Db& db, Transaction&, int64_t progetto_id, const NuovoTask& nuovo) {
  const std::string nome(taglia_spazi(nuovo.nome));
  if (nome.empty()) return errore("il nome del task è obbligatorio");
  auto inizio = data_facoltativa(nuovo.inizio, "data di inizio non valida: ");
  if (!inizio) return errore(inizio.error());
  auto fine = data_facoltativa(nuovo.fine, "data di fine non valida: ");
  if (!fine) return errore(fine.error());
  // A comparison of texts, which works because normalised dates sort in date order, as
  // "2024-02-10" before "2024-10-02". Equal dates pass.
  if (*inizio && *fine && **fine < **inizio) return errore("la data di fine precede quella di inizio");
  const auto& durata = nuovo.durata_giorni;
  if (durata && (!std::isfinite(*durata) || *durata < 0)) return errore("la durata deve essere un numero positivo");
  if (durata) {
    auto ammessa = durata_del_task_ammessa(*durata, "durataGiorni");
    if (!ammessa) return errore(ammessa.error());
  }

  auto cal = carica_calendario_progetto(db, progetto_id);
  if (!cal) return errore(cal.error());

  // What is stored follows from what was given: a missing finish comes from the duration, a missing duration from
  // the two dates; all three given are stored as given, even when they disagree.
  std::optional<std::string> fine_salvata = *fine;
  std::optional<double> durata_salvata = durata;
  // The combinations not handled here are stored as given: a start alone gets no finish, and a
  // finish with a duration gets no start.
  if (*inizio && !*fine && durata) {
    auto f = fine_del_task(*cal, **inizio, *durata, "durataGiorni");
    if (!f) return errore(f.error());
    fine_salvata = std::move(*f);
  } else if (*inizio && *fine && !durata) {
    auto a = giorno_da_testo(**inizio), b = giorno_da_testo(**fine);
    if (!a || !b) return errore("date non valide");
    durata_salvata = static_cast<double>(conta_giorni_lavorativi(*cal, *a, *b));
  }

  std::optional<int64_t> wbs_id;
  if (auto codice = dato(nuovo.codice_wbs)) {
    const std::string c(taglia_spazi(*codice));
    auto id = id_wbs_per_codice(db, progetto_id, c);
    if (!id) return errore(id.error());
    if (!*id) return errore("codice WBS «" + c + "» non presente nel progetto");
    wbs_id = *id;
  }

  // Gaps are never reused; UIDs that are not numbers count as 0.
  auto prossimo = db.prepare("SELECT COALESCE(MAX(CAST(uid_source AS INTEGER)), 0) + 1 FROM task WHERE project_id = ?1");
  if (!prossimo) return errore(prossimo.error());
  prossimo->bind_int64(1, progetto_id);
  auto rp = prossimo->step();
  if (!rp) return errore(rp.error());
  // With UIDs "1", "2", "7" and "A3" the highest number is 7 and the new UID is "8"; in a project
  // without tasks it is "1". The aggregate gives exactly one row, so none is tested for.
  const std::string uid = std::to_string(prossimo->col_int64(0));

  auto ins = db.prepare(
      "INSERT INTO task (project_id, wbs_id, uid_source, name, is_milestone, start_planned, finish_planned, "
      "duration_planned_days, global_uid) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_opt_int64(2, wbs_id);
  ins->bind_text(3, uid);
  ins->bind_text(4, nome);
  ins->bind_int64(5, nuovo.milestone ? 1 : 0);
  ins->bind_opt_text(6, *inizio);
  ins->bind_opt_text(7, fine_salvata);
  ins->bind_opt_double(8, durata_salvata);
  ins->bind_text(9, identita::nuovo_global_uid());
  auto ri = ins->execute();
  if (!ri) return errore(ri.error());
  // Taken before the mark, because last_insert_rowid follows the latest INSERT on the connection.
  const int64_t id = db.last_insert_rowid();
  auto m = marca_task(db, id);
  if (!m) return errore(m.error());

  // Built from the values just written, without reading the row again; the dates can be moved out
  // because the INSERT has already run.
  return RigaTask{id,           uid,   nome, nuovo.codice_wbs, std::move(*inizio), std::move(fine_salvata),
                  durata_salvata, nuovo.milestone, false};
}

Result<void> visita_elenco_task(Db& db, int64_t progetto_id, const std::function<void(const RigaTask&)>& f) {
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  auto st = db.prepare(std::string("SELECT ") + kColonneRigaTask +
                       " FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id WHERE t.project_id = ?1 " + *ordine);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return per_ogni_riga(*st, leggi_riga_task, f);
}

Result<std::vector<RigaTask>> elenco_task(Db& db, int64_t progetto_id) {
  return elenca<RigaTask>(db, progetto_id, kColonneRigaTask, leggi_riga_task);
}

Result<void> visita_task_piano(Db& db, int64_t progetto_id, const std::function<void(const TaskPiano&)>& f) {
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  auto st = db.prepare(std::string("SELECT ") + kColonneTaskPiano +
                       " FROM task t LEFT JOIN wbs w ON w.id = t.wbs_id WHERE t.project_id = ?1 " + *ordine);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return per_ogni_riga(*st, leggi_task_piano, f);
}

Result<std::vector<TaskPiano>> elenca_task_piano(Db& db, int64_t progetto_id) {
  return elenca<TaskPiano>(db, progetto_id, kColonneTaskPiano, leggi_task_piano);
}

// A task that exists in another project gets the same answer as an unknown id.
Result<void> richiedi_task(Db& db, int64_t progetto_id, int64_t task_id) {
  auto st = db.prepare("SELECT 1 FROM task WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, task_id);
  st->bind_int64(2, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return errore("task non trovato");
  return {};
}

// elimina_task calls this when the row is already gone, so only the id can be relied on here.
Result<void> marca_task(Db& db, int64_t task_id) { return marca_entita_per_comando(db, "task", task_id); }

Result<int64_t> conta_task_progetto(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT COUNT(*) FROM task WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  return st->col_int64(0);
}

// Walks the tasks in id order and compares each UID with the one before, by number and then by
// text. UIDs "1", "2", "10" allow the id order; "1", "3", "2" stop the walk at the third row and
// keep the sort.
Result<std::string> clausola_ordine_task(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT CAST(uid_source AS INTEGER), uid_source FROM task WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  // The first row has nothing before it. Compared with the initial 0 and empty text, a first UID
  // such as "-5" would count as disorder and force the sort.
  bool primo = true;
  int64_t numero_prima = 0;
  std::string testo_prima;
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    // The rows ran out without disorder, or there were none.
    if (!*r) return std::string(kOrdinePerId);
    // The type is asked before col_text, since reading a value as text may convert it. SQLite
    // sorts other types apart from text, so the string comparison below could not predict their
    // place.
    if (st->col_type(1) != SQLITE_TEXT) return std::string(kOrdineTask);
    const int64_t numero = st->col_int64(0);
    std::string testo = st->col_text(1);
    if (!primo) {
      // Strictly after the one before: with equal keys the sort's own order would decide.
      const bool dopo = numero > numero_prima || (numero == numero_prima && testo > testo_prima);
      if (!dopo) return std::string(kOrdineTask);
    }
    primo = false;
    numero_prima = numero;
    testo_prima = std::move(testo);
  }
}

// The order clause is pasted into the SQL, so it must be one of the task order clauses, written
// for the alias t; only the project and the limit are bound. In SQLite a negative limit means no
// limit.
Result<std::vector<int64_t>> primi_task(Db& db, int64_t progetto_id, std::string_view ordine, int64_t limite) {
  auto st = db.prepare("SELECT t.id FROM task t WHERE t.project_id = ?1 " + std::string(ordine) + " LIMIT ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_int64(2, limite);
  return raccogli_righe(*st, [](const Statement& r) { return col_intero(r, 0); });
}
