#include "evm-db/pianificazione/task_modifica.h"

#include <cmath>
#include <unordered_set>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/pianificazione/calendario.h"
#include "evm-db/pianificazione/pianificazione.h"
#include "evm-db/pianificazione/task.h"
#include "evm-db/pianificazione/wbs.h"
#include "evm-db/sqlite.h"

namespace {

std::optional<std::string> dato_tagliato(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  auto t = taglia_spazi(*v);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

// The single-column road of the simple setters: the UPDATE, "task non trovato" when it matched no row, the mark.
// Writing the value already stored counts as a change (the row matched).
template <class Lega>
Result<void> aggiorna_e_marca(Db& db, int64_t progetto_id, int64_t id, const char* sql, Lega lega) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  lega(*st);
  auto r = st->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore("task non trovato");
  return marca_task(db, id);
}

Result<std::optional<std::string>> data_facoltativa(const std::optional<std::string>& v, const char* messaggio) {
  if (!v || vuoto_dopo_taglio(*v)) return std::optional<std::string>{};
  auto d = interpreta_data(*v);
  if (!d) return errore(messaggio + *v);
  return std::optional<std::string>(std::move(*d));
}

}  // namespace

bool metodo_ev_valido(std::string_view m) {
  for (std::string_view v : {"0_100", "50_50", "20_80", "loe", "unita_fisiche", "pct_soggettiva", "milestone_pesate"}) {
    if (m == v) return true;
  }
  return false;
}

Result<void> imposta_nome_task(Db& db, Transaction&, int64_t progetto_id, int64_t id, std::string_view nome) {
  const std::string n(taglia_spazi(nome));
  if (n.empty()) return errore("il nome del task è obbligatorio");
  return aggiorna_e_marca(db, progetto_id, id, "UPDATE task SET name = ?3 WHERE id = ?1 AND project_id = ?2",
                          [&](Statement& st) { st.bind_text(3, n); });
}

Result<void> imposta_wbs_task(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                              const std::optional<std::string>& codice_wbs) {
  // The code is looked up before the task, so an unknown code is reported even for a task that does not exist.
  std::optional<int64_t> wbs_id;
  if (auto codice = dato_tagliato(codice_wbs)) {
    auto w = id_wbs_per_codice(db, progetto_id, *codice);
    if (!w) return errore(w.error());
    if (!*w) return errore("codice WBS «" + *codice + "» non presente nel progetto");
    wbs_id = *w;
  }
  return aggiorna_e_marca(db, progetto_id, id, "UPDATE task SET wbs_id = ?3 WHERE id = ?1 AND project_id = ?2",
                          [&](Statement& st) { st.bind_opt_int64(3, wbs_id); });
}

Result<void> imposta_metodo_ev_task(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                                    const std::optional<std::string>& metodo) {
  if (metodo && !metodo_ev_valido(*metodo)) return errore("metodo EV non valido: " + *metodo);
  return aggiorna_e_marca(db, progetto_id, id, "UPDATE task SET ev_method = ?3 WHERE id = ?1 AND project_id = ?2",
                          [&](Statement& st) { st.bind_opt_text(3, metodo); });
}

Result<void> imposta_critico_task(Db& db, Transaction&, int64_t progetto_id, int64_t id, bool critico) {
  return aggiorna_e_marca(db, progetto_id, id, "UPDATE task SET is_critical = ?3 WHERE id = ?1 AND project_id = ?2",
                          [&](Statement& st) { st.bind_int64(3, critico ? 1 : 0); });
}

Result<void> imposta_milestone_task(Db& db, Transaction&, int64_t progetto_id, int64_t id, bool milestone) {
  return aggiorna_e_marca(db, progetto_id, id, "UPDATE task SET is_milestone = ?3 WHERE id = ?1 AND project_id = ?2",
                          [&](Statement& st) { st.bind_int64(3, milestone ? 1 : 0); });
}

Result<void> imposta_padre_task(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                                const std::optional<std::string>& padre_uid) {
  auto attuale = db.prepare("SELECT parent_task_id FROM task WHERE id = ?1 AND project_id = ?2");
  if (!attuale) return errore(attuale.error());
  attuale->bind_int64(1, id);
  attuale->bind_int64(2, progetto_id);
  auto ra = attuale->step();
  if (!ra) return errore(ra.error());
  if (!*ra) return errore("task non trovato");
  auto vecchio = col_intero_opz(*attuale, 0);
  if (!vecchio) return errore(vecchio.error());

  std::optional<int64_t> nuovo;
  if (auto uid = dato_tagliato(padre_uid)) {
    auto st = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2");
    if (!st) return errore(st.error());
    st->bind_int64(1, progetto_id);
    st->bind_text(2, *uid);
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) return errore("task padre " + *uid + " non presente nel progetto");
    nuovo = st->col_int64(0);

    // Up from the new parent: meeting the task means the new parent is the task or one of its descendants. The
    // visited set ends the walk on a cycle of parents that a file may already hold (one that does not pass
    // through the task, which this edit then does not make worse).
    auto su = db.prepare("SELECT parent_task_id FROM task WHERE id = ?1");
    if (!su) return errore(su.error());
    std::unordered_set<int64_t> visti;
    std::optional<int64_t> corrente = nuovo;
    while (corrente) {
      if (*corrente == id) return errore("un task non può essere padre di se stesso o di un suo antenato");
      if (!visti.insert(*corrente).second) break;
      su->reset();
      su->bind_int64(1, *corrente);
      auto rs = su->step();
      if (!rs) return errore(rs.error());
      if (!*rs) break;
      auto p = col_intero_opz(*su, 0);
      if (!p) return errore(p.error());
      corrente = *p;
    }
  }

  auto up = db.prepare("UPDATE task SET parent_task_id = ?2 WHERE id = ?1");
  if (!up) return errore(up.error());
  up->bind_int64(1, id);
  up->bind_opt_int64(2, nuovo);
  auto ru = up->execute();
  if (!ru) return errore(ru.error());
  auto m = marca_task(db, id);
  if (!m) return errore(m.error());

  if (*vecchio && *vecchio != nuovo) {
    auto figli = conta_figli(db, **vecchio);
    if (!figli) return errore(figli.error());
    if (*figli == 0) {
      // Its dates stay as the last roll-up left them; only the flag goes. Like the roll-up's own writes, this is a
      // consequence of the edit and leaves no mark: only the task the user moved is marked.
      auto reset = db.prepare("UPDATE task SET is_summary = 0 WHERE id = ?1");
      if (!reset) return errore(reset.error());
      reset->bind_int64(1, **vecchio);
      auto rr = reset->execute();
      if (!rr) return errore(rr.error());
    }
  }
  return ricalcola_riepiloghi(db, progetto_id);
}

Result<void> imposta_pianificazione_task(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                                         const std::optional<std::string>& inizio_dato,
                                         const std::optional<std::string>& fine_dato) {
  auto guardia = rifiuta_task_riepilogo(db, id);
  if (!guardia) return errore(guardia.error());
  auto inizio = data_facoltativa(inizio_dato, "data di inizio non valida: ");
  if (!inizio) return errore(inizio.error());
  auto fine = data_facoltativa(fine_dato, "data di fine non valida: ");
  if (!fine) return errore(fine.error());
  if (*inizio && *fine && **fine < **inizio) return errore("la data di fine precede quella di inizio");
  auto esiste = richiedi_task(db, progetto_id, id);
  if (!esiste) return errore(esiste.error());

  Result<Statement> up = errore("");
  if (*inizio && *fine) {
    auto cal = carica_calendario_progetto(db, progetto_id);
    if (!cal) return errore(cal.error());
    auto a = giorno_da_testo(**inizio), b = giorno_da_testo(**fine);
    if (!a || !b) return errore("date non valide");
    up = db.prepare(
        "UPDATE task SET start_planned = ?3, finish_planned = ?4, duration_planned_days = ?5 "
        "WHERE id = ?1 AND project_id = ?2");
    if (!up) return errore(up.error());
    up->bind_double(5, static_cast<double>(conta_giorni_lavorativi(*cal, *a, *b)));
  } else {
    // A date not given is cleared; the duration keeps its value.
    up = db.prepare("UPDATE task SET start_planned = ?3, finish_planned = ?4 WHERE id = ?1 AND project_id = ?2");
    if (!up) return errore(up.error());
  }
  up->bind_int64(1, id);
  up->bind_int64(2, progetto_id);
  up->bind_opt_text(3, *inizio);
  up->bind_opt_text(4, *fine);
  auto r = up->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore("task non trovato");
  auto m = marca_task(db, id);
  if (!m) return errore(m.error());
  // Dates set by hand stay as set, even against a predecessor's link: only the successors move.
  return ripianifica(db, progetto_id, id, false);
}

Result<void> imposta_durata_task(Db& db, Transaction&, int64_t progetto_id, int64_t id, std::optional<double> durata) {
  auto guardia = rifiuta_task_riepilogo(db, id);
  if (!guardia) return errore(guardia.error());
  if (durata && (!std::isfinite(*durata) || *durata < 0)) return errore("la durata deve essere un numero non negativo");
  if (durata) {
    auto ammessa = durata_del_task_ammessa(*durata, "durata");
    if (!ammessa) return errore(ammessa.error());
  }

  auto sel = db.prepare("SELECT start_planned FROM task WHERE id = ?1 AND project_id = ?2");
  if (!sel) return errore(sel.error());
  sel->bind_int64(1, id);
  sel->bind_int64(2, progetto_id);
  auto rs = sel->step();
  if (!rs) return errore(rs.error());
  std::optional<std::string> inizio;
  if (*rs) {
    auto v = col_testo_opz(*sel, 0);
    if (!v) return errore(v.error());
    inizio = std::move(*v);
  }
  auto esiste = richiedi_task(db, progetto_id, id);
  if (!esiste) return errore(esiste.error());

  std::optional<std::string> fine;
  if (inizio && durata) {
    auto cal = carica_calendario_progetto(db, progetto_id);
    if (!cal) return errore(cal.error());
    // A finish past 9999 would be written ("3835094-10-26") and then served by every screen.
    auto f = fine_del_task(*cal, *inizio, *durata, "durata");
    if (!f) return errore(f.error());
    fine = std::move(*f);
  }

  auto up = fine ? db.prepare(
                       "UPDATE task SET duration_planned_days = ?3, finish_planned = ?4 "
                       "WHERE id = ?1 AND project_id = ?2")
                 : db.prepare("UPDATE task SET duration_planned_days = ?3 WHERE id = ?1 AND project_id = ?2");
  if (!up) return errore(up.error());
  up->bind_int64(1, id);
  up->bind_int64(2, progetto_id);
  up->bind_opt_double(3, durata);
  if (fine) up->bind_text(4, *fine);
  auto r = up->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore("task non trovato");
  auto m = marca_task(db, id);
  if (!m) return errore(m.error());
  // The task itself is rescheduled too: with predecessors its start comes from them and its finish from the new
  // duration, so the finish just written may move again.
  return ripianifica(db, progetto_id, id, true);
}

Result<void> elimina_task(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  // Archived baselines count too; the schema's trigger would refuse the cascade anyway, with a worse sentence.
  auto bl = db.prepare(
      "SELECT count(*) FROM baseline_task bt JOIN baseline b ON b.id = bt.baseline_id "
      "WHERE bt.task_id = ?1 AND b.locked = 1");
  if (!bl) return errore(bl.error());
  bl->bind_int64(1, id);
  auto rb = bl->step();
  if (!rb) return errore(rb.error());
  if (*rb && bl->col_int64(0) > 0) return errore("il task fa parte di una baseline bloccata: non può essere eliminato");
  auto esiste = richiedi_task(db, progetto_id, id);
  if (!esiste) return errore(esiste.error());

  auto del = db.prepare("DELETE FROM task WHERE id = ?1 AND project_id = ?2");
  if (!del) return errore(del.error());
  del->bind_int64(1, id);
  del->bind_int64(2, progetto_id);
  auto r = del->execute();
  if (!r) return errore(r.error());
  if (db.changes() == 0) return errore("task non trovato");
  auto m = marca_task(db, id);
  if (!m) return errore(m.error());
  // A former parent left without children keeps its summary flag: only the parent setter clears it.
  return ricalcola_riepiloghi(db, progetto_id);
}
