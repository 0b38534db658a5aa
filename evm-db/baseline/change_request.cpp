/*
 * Records change requests on a project's baselines and settles each one once. A request enters
 * with the id of the baseline it starts from; approval reads that id back, inserts a new locked
 * baseline with the cost delta added, then links it to the request, while rejection only updates
 * the request. The pending status in the WHERE clauses is what prevents a second decision.
 * Approval spans several writes, so the caller must roll back its transaction on error, or a
 * baseline without its approved request would remain.
 */
#include "evm-db/baseline/change_request.h"

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/identita.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// One answer for an unknown id, a request of another project and one already decided: approval and
// rejection do not tell these cases apart.
constexpr const char* kNonDecidibile = "richiesta non trovata o già decisa";

}  // namespace

Result<RigaChangeRequest> leggi_riga_change_request(const Statement& st) {
  RigaChangeRequest r;
  auto letta = leggi_colonne(st, 0, r.id, r.richiesta_il, r.richiesta_da, r.motivo, r.delta_costo, r.delta_durata,
                             r.delta_scope, r.stato, r.approvata_il, r.approvata_da, r.baseline_da_id, r.baseline_a_id);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<RigaChangeRequest>> raccogli_change_request(Db& db, int64_t progetto_id) {
  auto st = db.prepare(
      "SELECT id, requested_at, requested_by, reason, delta_cost, delta_duration_days, delta_scope_note, status, "
      "approved_at, approved_by, baseline_from_id, baseline_to_id FROM change_request WHERE project_id = ?1 "
      "ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_change_request);
}

Result<int64_t> inserisci_change_request(Db& db, Transaction&, int64_t progetto_id, const NuovaChangeRequest& cr) {
  const std::string richiedente(taglia_spazi(cr.richiedente)), motivo(taglia_spazi(cr.motivo));
  if (richiedente.empty()) return errore("il richiedente della variazione è obbligatorio");
  if (motivo.empty()) return errore("il motivo della variazione è obbligatorio");
  constexpr const char* kNessunaBase =
      "nessuna baseline bloccata da cui partire: blocca prima una baseline di budget";
  // The highest id wins among locked, active baselines, whatever their kind: with 3 and 4 active
  // and 5 archived, the request starts from 4. The id is stored now, so baselines created later do
  // not move the starting point.
  auto base = db.prepare(
      "SELECT id FROM baseline WHERE project_id = ?1 AND locked = 1 AND archiviata = 0 ORDER BY id DESC LIMIT 1");
  if (!base) return errore(kNessunaBase);
  base->bind_int64(1, progetto_id);
  auto rb = base->step();
  if (!rb || !*rb) return errore(kNessunaBase);
  const int64_t da = base->col_int64(0);

  std::optional<std::string> scope;
  // A note made only of blanks is stored as NULL, the same as no note.
  if (cr.delta_scope && !vuoto_dopo_taglio(*cr.delta_scope)) scope = std::string(taglia_spazi(*cr.delta_scope));
  // The status is not written here but left to the table; the decisions below find only rows whose
  // status is 'pending'.
  auto ins = db.prepare(
      "INSERT INTO change_request (project_id, baseline_from_id, requested_at, requested_by, reason, delta_cost, "
      "delta_duration_days, delta_scope_note) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_int64(2, da);
  ins->bind_text(3, adesso_iso());
  ins->bind_text(4, richiedente);
  ins->bind_text(5, motivo);
  ins->bind_opt_double(6, cr.delta_costo);
  ins->bind_opt_double(7, cr.delta_durata);
  ins->bind_opt_text(8, scope);
  auto e = ins->execute();
  if (!e) return errore(e.error());
  return db.last_insert_rowid();
}

// Works in a fixed order: pending request, starting baseline, new baseline, decision, mark. The
// new row must exist before the request can point to it through baseline_to_id.
Result<int64_t> approva_change_request_db(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                                          std::string_view approvatore) {
  auto cr = db.prepare(
      "SELECT baseline_from_id, delta_cost FROM change_request WHERE id = ?1 AND project_id = ?2 AND status = 'pending'");
  if (!cr) return errore(kNonDecidibile);
  cr->bind_int64(1, id);
  cr->bind_int64(2, progetto_id);
  auto rc = cr->step();
  if (!rc || !*rc) return errore(kNonDecidibile);
  const std::optional<int64_t> da = cr->col_opt_int64(0);
  // A request about duration or scope alone may carry no cost; it counts as 0 and the new baseline
  // repeats the old amounts.
  const double delta = cr->col_opt_double(1).value_or(0.0);
  if (!da) return errore("la richiesta non ha una baseline di partenza registrata");

  // The figures come from the baseline recorded in the request, even if it has been archived or
  // followed by newer ones since. Missing amounts count as 0.
  auto base = db.prepare(
      "SELECT name, COALESCE(bac_direct, 0), COALESCE(bac_indirect, 0), COALESCE(bac_contingency, 0) "
      "FROM baseline WHERE id = ?1");
  if (!base) return errore(base.error());
  base->bind_int64(1, *da);
  auto rb = base->step();
  if (!rb) return errore(rb.error());
  if (!*rb) return errore(std::string(kNessunaRiga));
  // The suffix ties the baseline to its request: "Iniziale" approved through request 12 becomes
  // "Iniziale — CR #12". A later request on that baseline appends its own suffix.
  const std::string nome = base->col_text(0) + " \u2014 CR #" + std::to_string(id);
  // Only the direct part moves. From 1000 direct, 100 indirect and 50 contingency, a delta of 200
  // gives 1200 direct and a total of 1350; a negative delta lowers both.
  const double diretto = base->col_double(1) + delta;
  const double indiretto = base->col_double(2);
  const double contingency = base->col_double(3);
  const double totale = diretto + indiretto + contingency;
  // Taken once, so the baseline's creation and the request's approval carry the same instant.
  const std::string adesso = adesso_iso();

  auto ins = db.prepare(
      "INSERT INTO baseline (project_id, name, kind, created_at, locked, bac_direct, bac_indirect, bac_contingency, "
      "bac_total, created_by, global_uid) VALUES (?1, ?2, 'altra', ?3, 1, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!ins) return errore(ins.error());
  ins->bind_int64(1, progetto_id);
  ins->bind_text(2, nome);
  ins->bind_text(3, adesso);
  ins->bind_double(4, diretto);
  ins->bind_double(5, indiretto);
  ins->bind_double(6, contingency);
  ins->bind_double(7, totale);
  ins->bind_text(8, approvatore);
  ins->bind_text(9, identita::nuovo_global_uid());
  auto e = ins->execute();
  if (!e) return errore(e.error());
  const int64_t nuova = db.last_insert_rowid();

  // The status is tested again in the write itself, so the request changes only if it is still
  // pending at this point.
  auto upd = db.prepare(
      "UPDATE change_request SET status = 'approved', approved_at = ?3, approved_by = ?4, baseline_to_id = ?5 "
      "WHERE id = ?1 AND project_id = ?2 AND status = 'pending'");
  if (!upd) return errore(upd.error());
  upd->bind_int64(1, id);
  upd->bind_int64(2, progetto_id);
  upd->bind_text(3, adesso);
  upd->bind_text(4, approvatore);
  upd->bind_int64(5, nuova);
  auto eu = upd->execute();
  if (!eu) return errore(eu.error());
  // By now the new baseline is already inserted, so this error relies on the caller's rollback to
  // remove it. The check comes before the mark, whose own writes could replace the change count.
  if (db.changes() == 0) return errore(kNonDecidibile);
  auto m = marca_entita_per_comando(db, "baseline", nuova);
  if (!m) return errore(m.error());
  return nuova;
}

// Rejection shares the columns approved_at and approved_by, which therefore hold the time and
// author of either decision; only the status tells which it was. No baseline is created, so
// baseline_to_id stays untouched and nothing is marked.
Result<void> rifiuta_change_request_db(Db& db, Transaction&, int64_t progetto_id, int64_t id,
                                       std::string_view decisore) {
  auto upd = db.prepare(
      "UPDATE change_request SET status = 'rejected', approved_at = ?3, approved_by = ?4 "
      "WHERE id = ?1 AND project_id = ?2 AND status = 'pending'");
  if (!upd) return errore(upd.error());
  upd->bind_int64(1, id);
  upd->bind_int64(2, progetto_id);
  upd->bind_text(3, adesso_iso());
  upd->bind_text(4, decisore);
  auto e = upd->execute();
  if (!e) return errore(e.error());
  if (db.changes() == 0) return errore(kNonDecidibile);
  return {};
}
