/*
 * Keeps a project's reserve parameters, its risks and the ledger of reserve uses. Each writer
 * checks its input before preparing any statement, then runs a single insert or update inside the
 * caller's transaction; none of them leaves a synchronisation mark. Readers turn rows into
 * structures by column position, so each SELECT list and its reader must change together. The
 * amounts stored here feed the governance figures, which is why their signs and finiteness are
 * checked on entry.
 */
#include "evm-db/baseline/riserve.h"

#include <cmath>

#include "base/data_ora.h"
#include "base/testo.h"
#include "evm-db/baseline/baseline.h"
#include "evm-db/colonne.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

Result<ParametriRiserve> leggi_parametri_riserve(Db& db, int64_t progetto_id) {
  auto st = db.prepare(
      "SELECT contingency_pct, mgmt_reserve_pct, time_buffer_days FROM project_params WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  // A missing row is an error and not a set of zeros, so a caller cannot mistake absent parameters
  // for reserves set to zero.
  if (!*r) return errore(std::string(kNessunaRiga));
  ParametriRiserve p;
  // The pointers stand in the order of the SELECT columns, and the loop index serves both; adding
  // a parameter means extending the query, this array and the loop bound.
  double* campi[] = {&p.contingency_pct, &p.riserva_gestione_pct, &p.buffer_giorni};
  for (int i = 0; i < 3; ++i) {
    auto v = col_reale(*st, i);
    if (!v) return errore(v.error());
    *campi[i] = *v;
  }
  return p;
}

// The newest baseline by id that is not archived, locked or not. An empty optional keeps the lack
// of an active baseline apart from a total of zero.
Result<std::optional<double>> bac_totale_corrente(Db& db, int64_t progetto_id) {
  auto st = db.prepare("SELECT bac_total FROM baseline WHERE project_id = ?1 AND archiviata = 0 ORDER BY id DESC LIMIT 1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return std::optional<double>{};
  return col_reale_opz(*st, 0);
}

Result<RigaRischio> leggi_riga_rischio(const Statement& st) {
  RigaRischio r;
  auto letta = leggi_colonne(st, 0, r.id, r.descrizione, r.probabilita_pct, r.impatto, r.contingenza, r.utilizzato,
                             r.data_utilizzo, r.stato);
  if (!letta) return errore(letta.error());
  return r;
}

Result<std::vector<RigaRischio>> raccogli_rischi(Db& db, int64_t progetto_id) {
  auto st = db.prepare(
      "SELECT id, description, probability_pct, impact_estimated, contingency_allocated, usage_amount, usage_date, "
      "status FROM risk WHERE project_id = ?1 ORDER BY id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_rischio);
}

namespace {

Result<RigaConsumo> leggi_riga_consumo(const Statement& st) {
  RigaConsumo c;
  auto letta = leggi_colonne(st, 0, c.id, c.tipo, c.importo, c.data, c.nota, c.approvato);
  if (!letta) return errore(letta.error());
  return c;
}

}  // namespace

Result<std::vector<RigaConsumo>> raccogli_consumi_riserve(Db& db, int64_t progetto_id) {
  // The id settles the order of uses on the same date, so they stay in a fixed sequence.
  auto st = db.prepare(
      "SELECT id, kind, amount, date, note, approved FROM reserve_usage WHERE project_id = ?1 ORDER BY date, id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_riga_consumo);
}

Result<void> aggiorna_parametri_riserve(Db& db, Transaction&, int64_t progetto_id, int64_t contingency_pct,
                                        int64_t riserva_gestione_pct, double buffer_giorni) {
  // Both limits are allowed: 0 and 100 pass, -1 and 101 are refused.
  if (contingency_pct < 0 || contingency_pct > 100) return errore("la contingency deve essere un intero tra 0 e 100 %");
  if (riserva_gestione_pct < 0 || riserva_gestione_pct > 100) {
    return errore("la riserva di gestione deve essere un intero tra 0 e 100 %");
  }
  // Written as a negation so that NaN, for which every comparison is false, is refused as well;
  // isfinite then stops infinity. Unlike the percentages, the buffer has no upper limit and may be
  // fractional, such as 2.5 days.
  if (!(buffer_giorni >= 0) || !std::isfinite(buffer_giorni)) return errore("il buffer di tempo non può essere negativo");
  auto st = db.prepare(
      "UPDATE project_params SET contingency_pct = ?2, mgmt_reserve_pct = ?3, time_buffer_days = ?4 "
      "WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_double(2, static_cast<double>(contingency_pct));
  st->bind_double(3, static_cast<double>(riserva_gestione_pct));
  st->bind_double(4, buffer_giorni);
  return st->execute();
}

// Only the description is required; probability, impact and allocation may be absent and are then
// stored as NULL, which the sums skip. The used amount is not part of the insert.
Result<void> inserisci_rischio(Db& db, Transaction&, int64_t progetto_id, const NuovoRischio& r) {
  const std::string descrizione(taglia_spazi(r.descrizione));
  if (descrizione.empty()) return errore("la descrizione del rischio è obbligatoria");
  if (r.probabilita_pct && (*r.probabilita_pct < 0 || *r.probabilita_pct > 100)) {
    return errore("la probabilità deve essere un intero tra 0 e 100");
  }
  // A negative impact or allocation would silently lower the contingency totals that the screens check against.
  if (r.impatto && !importo_non_negativo(*r.impatto)) {
    return errore("l'impatto del rischio deve essere un importo positivo o zero");
  }
  if (r.contingenza && !importo_non_negativo(*r.contingenza)) {
    return errore("la contingency del rischio deve essere un importo positivo o zero");
  }
  auto st = db.prepare(
      "INSERT INTO risk (project_id, description, probability_pct, impact_estimated, contingency_allocated) "
      "VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, descrizione);
  // The whole number needs converting to a real, which cannot be done on the optional itself, so
  // the absent case is bound by hand.
  if (r.probabilita_pct) {
    st->bind_double(3, static_cast<double>(*r.probabilita_pct));
  } else {
    st->bind_null(3);
  }
  st->bind_opt_double(4, r.impatto);
  st->bind_opt_double(5, r.contingenza);
  return st->execute();
}

Result<void> inserisci_consumo(Db& db, Transaction&, int64_t progetto_id, const NuovoConsumo& c) {
  // Stricter than importo_non_negativo: a use of zero is refused too, and the negated test also
  // catches NaN.
  if (!(c.importo > 0) || !std::isfinite(c.importo)) return errore("l'importo del consumo deve essere positivo");
  // The parsed date is what gets stored, not the text received, because the ledger is sorted on
  // this column.
  auto data = interpreta_data(c.data);
  if (!data) return errore("data non valida: " + c.data);
  std::optional<std::string> nota = c.nota;
  // A blank note becomes NULL; any other is kept as given, surrounding spaces included.
  if (nota && vuoto_dopo_taglio(*nota)) nota.reset();
  auto st = db.prepare("INSERT INTO reserve_usage (project_id, kind, amount, date, note) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  // The kind is stored as received. The governance figures look for exactly "contingency" and
  // "management_reserve", so the text decides which total the use enters.
  st->bind_text(2, c.tipo);
  st->bind_double(3, c.importo);
  st->bind_text(4, *data);
  st->bind_opt_text(5, nota);
  return st->execute();
}

Result<void> segna_consumo_approvato(Db& db, Transaction&, int64_t progetto_id, int64_t id) {
  // The approved = 0 condition lets a use be approved once; a repeat changes no row and gets the
  // error below. Approval does not alter the governance totals, since their sums ignore this flag.
  auto st = db.prepare("UPDATE reserve_usage SET approved = 1 WHERE id = ?1 AND project_id = ?2 AND approved = 0");
  if (!st) return errore(st.error());
  st->bind_int64(1, id);
  st->bind_int64(2, progetto_id);
  auto e = st->execute();
  if (!e) return errore(e.error());
  if (db.changes() == 0) return errore("consumo non trovato o già approvato");
  return {};
}
