/*
 * Reads and writes a project's resources and their assignments to tasks. The list queries select
 * the column constants of the header and pass their rows to the matching reader, which goes by
 * column position. A write checks the values it is given, runs one INSERT, UPDATE or DELETE, then
 * marks the row through marca_entita_per_comando. The change and its mark are separate steps, so
 * the caller must roll back its transaction when a write answers with an error.
 */
#include "evm-db/pianificazione/risorse.h"

#include <cmath>

#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// Written as the negation of "finite and above zero", so that NaN, infinities, 0 and negative
// values all fail. There is no upper limit: 0.5 (50%) and 2.5 (250%) both pass.
Result<void> unita_valide(double u) {
  if (!(std::isfinite(u) && u > 0)) return errore("le unità devono essere maggiori di zero (1 = 100%)");
  return {};
}

Result<bool> esiste_risorsa(Db& db, int64_t progetto_id, int64_t id) {
  auto st = db.prepare("SELECT 1 FROM resource WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  return st->step();
}

// An UPDATE or DELETE of one row by id, then its mark; `assente` when the statement touched no row.
template <class Lega>
Result<void> scrivi_e_marca(Db& db, const char* sql, const char* entita, int64_t id, const char* assente, Lega lega) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  // The caller binds every parameter, the id included. The id passed to this function serves only
  // for the mark, so both must name the same row.
  lega(*st);
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Read straight after execute, because a later write on the connection would replace the count.
  // An UPDATE that stores the value already there still counts its row, so zero means the WHERE
  // matched nothing: unknown id or another project.
  if (db.changes() == 0) return errore(assente);
  return marca_entita_per_comando(db, entita, id);
}

}  // namespace

// A missing amount passes, and so does 0; -0.01 fails. The isfinite test is needed for NaN too,
// because comparing NaN with 0 gives false.
Result<void> importo_valido(std::optional<double> v, std::string_view etichetta) {
  if (v && (!std::isfinite(*v) || *v < 0)) {
    return errore(std::string(etichetta) + " deve essere un importo positivo o zero");
  }
  return {};
}

// Column numbers follow kColonneRigaRisorsa: a column added or moved there must move here too. The
// first column that cannot be read ends the row with its error.
Result<RigaRisorsa> leggi_riga_risorsa(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto nome = col_testo_rigoroso(st, 1);
  if (!nome) return errore(nome.error());
  auto tipo = col_testo_opz(st, 2);
  if (!tipo) return errore(tipo.error());
  auto tariffa = col_reale_opz(st, 3);
  if (!tariffa) return errore(tariffa.error());
  auto straordinario = col_reale_opz(st, 4);
  if (!straordinario) return errore(straordinario.error());
  auto per_uso = col_reale_opz(st, 5);
  if (!per_uso) return errore(per_uso.error());
  auto reale = col_reale_opz(st, 6);
  if (!reale) return errore(reale.error());
  auto fonte = col_testo_rigoroso(st, 7);
  if (!fonte) return errore(fonte.error());
  auto task = col_intero(st, 8);
  if (!task) return errore(task.error());
  auto unita = col_reale(st, 9);
  if (!unita) return errore(unita.error());
  return RigaRisorsa{*id, std::move(*nome), std::move(*tipo), *tariffa, *straordinario, *per_uso, *reale,
                     std::move(*fonte), *task, *unita};
}

Result<RigaAssegnazione> leggi_riga_assegnazione(const Statement& st) {
  auto id = col_intero(st, 0);
  if (!id) return errore(id.error());
  auto uid = col_testo_rigoroso(st, 1);
  if (!uid) return errore(uid.error());
  auto nome = col_testo_rigoroso(st, 2);
  if (!nome) return errore(nome.error());
  auto rid = col_intero(st, 3);
  if (!rid) return errore(rid.error());
  auto rnome = col_testo_rigoroso(st, 4);
  if (!rnome) return errore(rnome.error());
  auto unita = col_reale(st, 5);
  if (!unita) return errore(unita.error());
  return RigaAssegnazione{*id, std::move(*uid), std::move(*nome), *rid, std::move(*rnome), *unita};
}

Result<std::vector<RigaRisorsa>> elenca_risorse(Db& db, int64_t progetto_id) {
  // The left join keeps resources without assignments, with count 0 and units 0. Grouping by r.id
  // gives one row for each resource: two assignments of 0.5 and 1 units give task = 2 and unita =
  // 1.5.
  auto st = db.prepare(std::string("SELECT ") + kColonneRigaRisorsa +
                       " FROM resource r LEFT JOIN assignment a ON a.resource_id = r.id WHERE r.project_id = ?1 "
                       "GROUP BY r.id ORDER BY r.name");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_risorsa);
}

// Answers the row id of the new resource. All checks run before the INSERT, so a refused value
// writes nothing; a failed mark comes after it and needs the caller's rollback.
Result<int64_t> inserisci_risorsa(Db& db, Transaction&, int64_t progetto_id, std::string_view nome_dato,
                                  const std::optional<std::string>& tipo_dato, std::optional<double> tariffa,
                                  std::optional<double> tariffa_straordinario) {
  // The trimmed name serves the emptiness check, the duplicate lookup and the INSERT alike, so "
  // Gru " is refused when "Gru" exists.
  const std::string nome(taglia_spazi(nome_dato));
  if (nome.empty()) return errore("il nome della risorsa è obbligatorio");
  auto t1 = importo_valido(tariffa, "la tariffa");
  if (!t1) return errore(t1.error());
  auto t2 = importo_valido(tariffa_straordinario, "la tariffa straordinaria");
  if (!t2) return errore(t2.error());

  auto doppio = db.prepare("SELECT 1 FROM resource WHERE project_id = ?1 AND name = ?2");
  if (!doppio) return errore(doppio.error());
  doppio->bind_int64(1, progetto_id);
  doppio->bind_text(2, nome);
  auto rd = doppio->step();
  if (!rd) return errore(rd.error());
  if (*rd) return errore("esiste già una risorsa «" + nome + "»");

  std::optional<std::string> tipo;
  if (tipo_dato && !vuoto_dopo_taglio(*tipo_dato)) tipo = std::string(taglia_spazi(*tipo_dato));

  auto ins = db.prepare(
      "INSERT INTO resource (project_id, name, type, std_rate, overtime_rate, global_uid) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, nome);
  ins->bind_opt_text(3, tipo);
  ins->bind_opt_double(4, tariffa);
  ins->bind_opt_double(5, tariffa_straordinario);
  ins->bind_text(6, identita::nuovo_global_uid());
  auto r = ins->execute();
  if (!r) return errore(r.error());
  // Taken before the mark: another INSERT on this connection would change what last_insert_rowid
  // answers.
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "resource", id);
  if (!m) return errore(m.error());
  return id;
}

Result<void> aggiorna_tariffa(Db& db, Transaction&, int64_t progetto_id, int64_t id, std::optional<double> tariffa) {
  auto v = importo_valido(tariffa, "la tariffa");
  if (!v) return errore(v.error());
  return scrivi_e_marca(db, "UPDATE resource SET std_rate = ?3 WHERE id = ?1 AND project_id = ?2", "resource", id,
                        "risorsa non trovata", [&](Statement& st) {
                          st.bind_int64(1, id);
                          st.bind_int64(2, progetto_id);
                          st.bind_opt_double(3, tariffa);
                        });
}

Result<void> aggiorna_costo_reale(Db& db, Transaction&, int64_t progetto_id, int64_t id, std::optional<double> costo) {
  auto v = importo_valido(costo, "il costo orario reale");
  if (!v) return errore(v.error());
  auto esiste = esiste_risorsa(db, progetto_id, id);
  if (!esiste) return errore(esiste.error());
  if (!*esiste) return errore("risorsa non trovata");
  return scrivi_e_marca(db, "UPDATE resource SET real_hourly_cost = ?3, rate_source = ?4 WHERE id = ?1 AND project_id = ?2",
                        "resource", id, "risorsa non trovata", [&](Statement& st) {
                          st.bind_int64(1, id);
                          st.bind_int64(2, progetto_id);
                          st.bind_opt_double(3, costo);
                          // Tests whether a cost was given, not its value: 0 is a real cost and
                          // stores "costo_reale", while null clears the cost and sets the source
                          // to "importata".
                          st.bind_text(4, costo ? "costo_reale" : "importata");
                        });
}

namespace {

// Shared by the list and the visit, so both give the same rows in the same order. The cast sorts
// UIDs as numbers, "9" before "10", where text order would put "10" first; assignments of one task
// follow by resource name.
Result<Statement> prepara_assegnazioni(Db& db, int64_t progetto_id) {
  auto st = db.prepare(std::string("SELECT ") + kColonneRigaAssegnazione +
                       " FROM assignment a JOIN task t ON t.id = a.task_id JOIN resource r ON r.id = a.resource_id "
                       "WHERE t.project_id = ?1 ORDER BY CAST(t.uid_source AS INTEGER), r.name");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return st;
}

}  // namespace

Result<std::vector<RigaAssegnazione>> elenca_assegnazioni(Db& db, int64_t progetto_id) {
  auto st = prepara_assegnazioni(db, progetto_id);
  if (!st) return errore(st.error());
  return raccogli_righe(*st, leggi_riga_assegnazione);
}

// Rows reach f while the statement is still being read, so an error on a later row can come after
// f has received earlier ones.
Result<void> visita_assegnazioni(Db& db, int64_t progetto_id, const std::function<void(const RigaAssegnazione&)>& f) {
  auto st = prepara_assegnazioni(db, progetto_id);
  if (!st) return errore(st.error());
  return per_ogni_riga(*st, leggi_riga_assegnazione, f);
}

// Takes the task by UID but the resource by row id, and checks both against the same project, so
// an assignment cannot tie a task to another project's resource.
Result<int64_t> inserisci_assegnazione(Db& db, Transaction&, int64_t progetto_id, std::string_view task_uid,
                                       int64_t risorsa_id, double unita) {
  auto u = unita_valide(unita);
  if (!u) return errore(u.error());
  // The query leaves out summary tasks, so they get the same message as an unknown UID. The UID is
  // compared as given, without trimming.
  auto task = db.prepare("SELECT id FROM task WHERE project_id = ?1 AND uid_source = ?2 AND is_summary = 0");
  if (!task) return errore(task.error());
  task->bind_int64(1, progetto_id);
  task->bind_text(2, task_uid);
  auto rt = task->step();
  if (!rt) return errore(rt.error());
  if (!*rt) return errore("task UID " + std::string(task_uid) + " non trovato o di riepilogo");
  const int64_t task_id = task->col_int64(0);
  auto esiste = esiste_risorsa(db, progetto_id, risorsa_id);
  if (!esiste) return errore(esiste.error());
  if (!*esiste) return errore("risorsa non trovata");

  auto ins = db.prepare("INSERT INTO assignment (task_id, resource_id, units, global_uid) VALUES (?1, ?2, ?3, ?4)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, task_id);
  ins->bind_int64(2, risorsa_id);
  ins->bind_double(3, unita);
  ins->bind_text(4, identita::nuovo_global_uid());
  auto r = ins->execute();
  if (!r) return errore(r.error());
  const int64_t id = db.last_insert_rowid();
  auto m = marca_entita_per_comando(db, "assignment", id);
  if (!m) return errore(m.error());
  return id;
}

Result<void> aggiorna_unita_assegnazione(Db& db, Transaction&, int64_t progetto_id, int64_t id, double unita) {
  auto u = unita_valide(unita);
  if (!u) return errore(u.error());
  return scrivi_e_marca(db,
                        "UPDATE assignment SET units = ?3 WHERE id = ?1 AND task_id IN "
                        "(SELECT id FROM task WHERE project_id = ?2)",
                        "assignment", id, "assegnazione non trovata", [&](Statement& st) {
                          st.bind_int64(1, id);
                          st.bind_int64(2, progetto_id);
                          st.bind_double(3, unita);
                        });
}

// The subselect stops an id of another project from matching; the answer is then the same
// "assegnazione non trovata" as for an unknown id.
Result<void> cancella_assegnazione(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  return scrivi_e_marca(db, "DELETE FROM assignment WHERE id = ?1 AND task_id IN (SELECT id FROM task WHERE project_id = ?2)",
                        "assignment", id, "assegnazione non trovata", [&](Statement& st) {
                          st.bind_int64(1, id);
                          st.bind_int64(2, progetto_id);
                        });
}

Result<int64_t> conta_assegnazioni_progetto(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT COUNT(*) FROM assignment a JOIN task t ON t.id = a.task_id WHERE t.project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  // An aggregate without GROUP BY gives exactly one row, so none is tested for; a project without
  // assignments gives 0.
  return st->col_int64(0);
}
