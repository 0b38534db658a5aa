// The two decisions on the register that need a role: accepting an issue and forcing a snapshot final.
#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/auth/ruoli.h"
#include "evm-db/colonne.h"
#include "evm-db/evm/problemi.h"
#include "evm-db/sqlite.h"

// A single UPDATE tests the id, the project and the open state while it writes, so the issue is
// not read beforehand and no transaction is opened here. The name that the role check returns is
// what ends up in accepted_by.
Result<void> accetta_anomalia(Db& db, int64_t progetto_id, std::optional<int64_t> attore_id, int64_t problema_id,
                              std::string_view motivo) {
  // The role comes first: an actor who may not accept learns that before being asked for a reason.
  auto nome = auth::richiedi_ruoli(db, attore_id, {RuoloUtente::supervisore, RuoloUtente::coordinatore_piano});
  if (!nome) return errore(nome.error());
  const std::string_view ragione = taglia_spazi(motivo);
  if (ragione.empty()) return errore("il motivo dell'accettazione è obbligatorio");
  auto st = db.prepare(
      "UPDATE data_quality_issue SET state = 'accettata', accepted_by = ?3, accepted_reason = ?4, accepted_at = ?5 "
      "WHERE id = ?1 AND project_id = ?2 AND state = 'aperta'");
  if (!st) return errore(st.error());
  st->bind_int64(1, problema_id);
  st->bind_int64(2, progetto_id);
  st->bind_text(3, *nome);
  st->bind_text(4, ragione);
  st->bind_text(5, adesso_iso());
  auto r = st->execute();
  if (!r) return errore(r.error());
  // Zero changed rows covers three cases with one message: an unknown id, an issue of another
  // project, and one already accepted or resolved. A second acceptance therefore cannot overwrite
  // the name and reason of the first.
  if (db.changes() == 0) return errore("anomalia non trovata o non aperta");
  return {};
}

Result<void> marca_finale_snapshot(Db& db, int64_t progetto_id, std::optional<int64_t> attore_id, int64_t snapshot_id,
                                   const std::optional<std::string>& motivo) {
  // The count and the mark are one unit, so no critical issue can slip in between the gate and the write.
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());

  auto esiste = db.prepare("SELECT COUNT(*) FROM status_snapshot WHERE id = ?1 AND project_id = ?2");
  if (!esiste) return errore(esiste.error());
  esiste->bind_int64(1, snapshot_id);
  esiste->bind_int64(2, progetto_id);
  auto e = esiste->step();
  if (!e) return errore(e.error());
  // Without this test an unknown id, or one of another project, would count zero issues, update no
  // row and still commit as a success.
  if (!*e || esiste->col_int64(0) == 0) return errore("snapshot non trovato");

  // Accepted and resolved issues do not hold the snapshot back, and neither do issues without a
  // snapshot, since a NULL snapshot_id never equals ?2.
  auto conta = db.prepare(
      "SELECT COUNT(*) FROM data_quality_issue WHERE project_id = ?1 AND snapshot_id = ?2 AND severity = 'critico' "
      "AND state = 'aperta'");
  if (!conta) return errore(conta.error());
  conta->bind_int64(1, progetto_id);
  conta->bind_int64(2, snapshot_id);
  auto c = conta->step();
  if (!c) return errore(c.error());
  auto n = *c ? col_intero(*conta, 0) : Result<int64_t>(0);
  if (!n) return errore(n.error());

  std::optional<std::string> forzato_da;
  std::optional<std::string> ragione;
  // With a count of 0 neither the role nor the reason is looked at, and both override columns are
  // written as NULL. With a count of 2 and a blank reason the call ends on the message that starts
  // with "2 anomalie critiche aperte", before the role is checked.
  if (*n > 0) {
    const std::string_view testo = motivo ? taglia_spazi(*motivo) : std::string_view{};
    if (testo.empty()) {
      return errore(std::to_string(*n) + " anomalie critiche aperte: indica un motivo per forzare lo stato finale");
    }
    auto nome = auth::richiedi_coordinatore(db, attore_id);
    if (!nome) return errore(nome.error());
    forzato_da = std::move(*nome);
    ragione = std::string(testo);
  }

  auto st = db.prepare(
      "UPDATE status_snapshot SET state = 'finale', final_override_by = ?3, final_override_reason = ?4 "
      "WHERE id = ?1 AND project_id = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, snapshot_id);
  st->bind_int64(2, progetto_id);
  st->bind_opt_text(3, forzato_da);
  st->bind_opt_text(4, ragione);
  auto u = st->execute();
  if (!u) return errore(u.error());
  return tx->commit();
}
