/*
 * Moves a project's workbook inputs between a DatiWorkbook and its tables, in both directions.
 * Loading queries table by table, turns rows into structs through the small readers at the top,
 * and gives up at the first failure without a partial result. Saving updates the parameter row and
 * replaces the other tables by delete and insert, numbering activities and checkpoints by their
 * place in the vector so that the order can be restored. The parameter row must exist beforehand:
 * loading reports an error without it, and the save's UPDATE creates none.
 */
#include "evm-db/workbook/archivio.h"

#include "base/workbook/etichetta.h"
#include "evm-db/colonne.h"
#include "evm-db/evm/monitoraggio.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

namespace {

// Shared by the SELECT and the INSERT on wbs_attivita, so the order here is a contract:
// leggi_attivita reads by position from 0, and the save binds the same columns from ?3 on. For
// example, fase is column 2 when read and ?5 when written. A column added or moved here needs both
// places changed.
constexpr const char* kColonneAttivita =
    "id_attivita, attivita, fase, risorsa, costo_orario, o, m, p, ore_giorno, materiali, servizi_esterni, "
    "data_inizio, filone";

// Reads the column, or keeps the first failure in `motivo`.
template <class T>
bool prendi_col(T& destinazione, Result<T> r, std::string& motivo) {
  if (!r) {
    if (motivo.empty()) motivo = std::move(r.error());
    return false;
  }
  destinazione = std::move(*r);
  return true;
}

Result<AttivitaWorkbook> leggi_attivita(const Statement& st) {
  AttivitaWorkbook a;
  std::string m;
  // The && chain stops at the first column that fails, so the later ones are not read and `m`
  // holds that column's message. The half-filled struct is then dropped in favour of the error.
  // Only the id is read as a required text; the other columns may be none.
  bool ok = prendi_col(a.id, col_testo_rigoroso(st, 0), m) && prendi_col(a.attivita, col_testo_opz(st, 1), m) &&
            prendi_col(a.fase, col_testo_opz(st, 2), m) && prendi_col(a.risorsa, col_testo_opz(st, 3), m) &&
            prendi_col(a.costo_orario, col_reale_opz(st, 4), m) && prendi_col(a.o, col_reale_opz(st, 5), m) &&
            prendi_col(a.m, col_reale_opz(st, 6), m) && prendi_col(a.p, col_reale_opz(st, 7), m) &&
            prendi_col(a.ore_giorno, col_reale_opz(st, 8), m) && prendi_col(a.materiali, col_reale_opz(st, 9), m) &&
            prendi_col(a.servizi_esterni, col_reale_opz(st, 10), m) &&
            prendi_col(a.data_inizio, col_testo_opz(st, 11), m) && prendi_col(a.filone, col_testo_opz(st, 12), m);
  if (!ok) return errore(m);
  return a;
}

Result<RischioWorkbook> leggi_rischio(const Statement& st) {
  RischioWorkbook r;
  std::string m;
  // Positions follow the SELECT on risk in carica_dati_workbook, which has its own column list: a
  // column inserted there shifts every index after it.
  bool ok =
      prendi_col(r.descrizione, col_testo_rigoroso(st, 0), m) && prendi_col(r.probabilita, col_reale_opz(st, 1), m) &&
      prendi_col(r.impatto, col_reale_opz(st, 2), m) && prendi_col(r.contingenza, col_reale_opz(st, 3), m) &&
      prendi_col(r.data_utilizzo, col_testo_opz(st, 4), m) && prendi_col(r.importo_utilizzato, col_reale_opz(st, 5), m);
  if (!ok) return errore(m);
  return r;
}

Result<ParametriWorkbook> leggi_parametri(const Statement& st) {
  ParametriWorkbook p;
  std::string m;
  std::string modo;
  // Same positional contract with the project_params SELECT, from overhead_pct at 0 to
  // ev_base_mode at 8. Every member is optional, so a NULL parameter does not by itself make the
  // load fail.
  bool ok = prendi_col(p.overhead, col_reale_opz(st, 0), m) && prendi_col(p.contingency, col_reale_opz(st, 1), m) &&
            prendi_col(p.riserva_gestione, col_reale_opz(st, 2), m) &&
            prendi_col(p.soglia_verde, col_reale_opz(st, 3), m) &&
            prendi_col(p.soglia_gialla, col_reale_opz(st, 4), m) && prendi_col(p.inizio, col_testo_opz(st, 5), m) &&
            prendi_col(p.fine, col_testo_opz(st, 6), m) && prendi_col(p.buffer_giorni, col_reale_opz(st, 7), m) &&
            prendi_col(p.base_ev, col_testo_opz(st, 8), m);
  if (!ok) return errore(m);
  return p;
}

// 'bac_senza_contingency' when the label says "senza" in any spelling, otherwise (absent included) with.
std::string modo_base_ev(const std::optional<std::string>& base_ev) {
  // The test is a substring search on the normalised label, so any text containing "senza" selects
  // the first mode. Unknown text is not refused: it falls to the second mode, exactly as a missing
  // label does.
  if (base_ev && normalizza_etichetta(*base_ev).find("senza") != std::string::npos) return "bac_senza_contingency";
  return "bac_con_contingency";
}

// Runs a statement whose only parameter is the project id, at ?1. The callers use it for the
// deletes that come before the inserts.
Result<void> esegui_con_progetto(Db& db, const char* sql, int64_t progetto_id) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return st->execute();
}

}  // namespace

Result<DatiWorkbook> carica_dati_workbook(Db& db, int64_t progetto_id) {
  DatiWorkbook d;

  auto par = db.prepare(
      "SELECT overhead_pct, contingency_pct, mgmt_reserve_pct, green_threshold, yellow_threshold, start_date, "
      "planned_end_date, time_buffer_days, ev_base_mode FROM project_params WHERE project_id = ?1");
  if (!par) return errore(par.error());
  par->bind_int64(1, progetto_id);
  auto riga = par->step();
  if (!riga) return errore(riga.error());
  // No parameter row is an error, not a set of empty inputs. The other tables may be empty: a
  // project without activities or risks still loads.
  if (!*riga) return errore(std::string(kNessunaRiga));
  auto p = leggi_parametri(*par);
  if (!p) return errore(p.error());
  d.parametri = std::move(*p);

  auto att = db.prepare(std::string("SELECT ") + kColonneAttivita +
                        " FROM wbs_attivita WHERE project_id = ?1 ORDER BY ordine");
  if (!att) return errore(att.error());
  att->bind_int64(1, progetto_id);
  auto attivita = raccogli_righe(*att, leggi_attivita);
  if (!attivita) return errore(attivita.error());
  d.attivita = std::move(*attivita);

  auto cp = raccogli_checkpoint_progetto(db, progetto_id);
  if (!cp) return errore(cp.error());
  d.checkpoint = std::move(*cp);

  // Risks are saved without an `ordine`, unlike activities and checkpoints, so their id gives the
  // order.
  auto ri = db.prepare(
      "SELECT description, probability_pct, impact_estimated, contingency_allocated, usage_date, usage_amount "
      "FROM risk WHERE project_id = ?1 ORDER BY id");
  if (!ri) return errore(ri.error());
  ri->bind_int64(1, progetto_id);
  auto rischi = raccogli_righe(*ri, leggi_rischio);
  if (!rischi) return errore(rischi.error());
  d.rischi = std::move(*rischi);
  return d;
}

Result<void> salva_dati_workbook(Db& db, int64_t progetto_id, const DatiWorkbook& dati) {
  const ParametriWorkbook& p = dati.parametri;
  auto up = db.prepare(
      "UPDATE project_params SET overhead_pct = ?2, contingency_pct = ?3, mgmt_reserve_pct = ?4, green_threshold = "
      "?5, yellow_threshold = ?6, start_date = ?7, planned_end_date = ?8, time_buffer_days = ?9, ev_base_mode = ?10 "
      "WHERE project_id = ?1");
  if (!up) return errore(up.error());
  up->bind_int64(1, progetto_id);
  // Missing numbers are stored as defaults: 0, or 95 and 85 for the two thresholds. A missing
  // overhead therefore comes back from a later load as 0, not as none. The two dates stay
  // optional.
  up->bind_double(2, p.overhead.value_or(0));
  up->bind_double(3, p.contingency.value_or(0));
  up->bind_double(4, p.riserva_gestione.value_or(0));
  up->bind_double(5, p.soglia_verde.value_or(95));
  up->bind_double(6, p.soglia_gialla.value_or(85));
  up->bind_opt_text(7, p.inizio);
  up->bind_opt_text(8, p.fine);
  up->bind_double(9, p.buffer_giorni.value_or(0));
  up->bind_text(10, modo_base_ev(p.base_ev));
  if (auto r = up->execute(); !r) return r;

  // The old rows must go before the inserts below, or each save would add a second set beside the
  // first. From here until the last insert the tables are incomplete, which is why a failure needs
  // the caller's rollback.
  if (auto r = esegui_con_progetto(db, "DELETE FROM wbs_attivita WHERE project_id = ?1", progetto_id); !r) return r;
  if (auto r = esegui_con_progetto(db, "DELETE FROM project_checkpoint WHERE project_id = ?1", progetto_id); !r) {
    return r;
  }
  if (dati.ha_rischi) {
    if (auto r = esegui_con_progetto(db, "DELETE FROM risk WHERE project_id = ?1", progetto_id); !r) return r;
  }

  // The project id and `ordine` take ?1 and ?2, and the 13 shared columns take ?3 to ?15.
  auto ia = db.prepare(std::string("INSERT INTO wbs_attivita (project_id, ordine, ") + kColonneAttivita +
                       ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  if (!ia) return errore(ia.error());
  for (std::size_t i = 0; i < dati.attivita.size(); ++i) {
    const AttivitaWorkbook& a = dati.attivita[i];
    // SQLite needs a statement reset before it is bound and run again. Each pass also binds every
    // parameter, so no value from the previous activity can linger where this one has none.
    ia->reset();
    ia->bind_int64(1, progetto_id);
    // `ordine` is the zero-based place in the vector: the third activity gets 2, and the load
    // sorts on it.
    ia->bind_int64(2, static_cast<int64_t>(i));
    ia->bind_text(3, a.id);
    ia->bind_opt_text(4, a.attivita);
    ia->bind_opt_text(5, a.fase);
    ia->bind_opt_text(6, a.risorsa);
    ia->bind_opt_double(7, a.costo_orario);
    ia->bind_opt_double(8, a.o);
    ia->bind_opt_double(9, a.m);
    ia->bind_opt_double(10, a.p);
    ia->bind_opt_double(11, a.ore_giorno);
    ia->bind_opt_double(12, a.materiali);
    ia->bind_opt_double(13, a.servizi_esterni);
    ia->bind_opt_text(14, a.data_inizio);
    ia->bind_opt_text(15, a.filone);
    if (auto r = ia->execute(); !r) return r;
  }

  auto ic = db.prepare(
      "INSERT INTO project_checkpoint (project_id, ordine, date, note, pct_planned, pct_actual, ac) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!ic) return errore(ic.error());
  for (std::size_t i = 0; i < dati.checkpoint.size(); ++i) {
    const CheckpointProgetto& c = dati.checkpoint[i];
    ic->reset();
    ic->bind_int64(1, progetto_id);
    ic->bind_int64(2, static_cast<int64_t>(i));
    ic->bind_text(3, c.date);
    ic->bind_opt_text(4, c.note);
    ic->bind_opt_double(5, c.pct_planned);
    ic->bind_opt_double(6, c.pct_actual);
    ic->bind_opt_double(7, c.ac);
    if (auto r = ic->execute(); !r) return r;
  }

  // Must stay paired with the condition on the DELETE above: deleting without inserting would lose
  // the stored risks, and inserting without deleting would double them. With `ha_rischi` set and
  // an empty list, the old risks are removed and none replace them.
  if (!dati.ha_rischi) return {};
  auto ir = db.prepare(
      "INSERT INTO risk (project_id, description, probability_pct, impact_estimated, contingency_allocated, "
      "usage_date, usage_amount) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  if (!ir) return errore(ir.error());
  for (const RischioWorkbook& r : dati.rischi) {
    ir->reset();
    ir->bind_int64(1, progetto_id);
    ir->bind_text(2, r.descrizione);
    ir->bind_opt_double(3, r.probabilita);
    ir->bind_opt_double(4, r.impatto);
    ir->bind_opt_double(5, r.contingenza);
    ir->bind_opt_text(6, r.data_utilizzo);
    ir->bind_opt_double(7, r.importo_utilizzato);
    if (auto e = ir->execute(); !e) return e;
  }
  return {};
}

Result<std::optional<std::string>> leggi_uid_progetto(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT sync_fingerprint FROM project WHERE id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  // The row check comes first because a column can be read only once a row is there. A missing
  // project and a NULL value both answer none, while a failing query is an error.
  if (!*r || st->col_type(0) != SQLITE_TEXT) return std::optional<std::string>{};
  return std::optional<std::string>(st->col_text(0));
}
