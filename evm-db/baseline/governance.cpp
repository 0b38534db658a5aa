/*
 * Gathers a project's cost and reserve figures into one structure and writes the budget of a
 * single WBS node. The figures are computed on each call from the WBS, the reserve parameters, the
 * risks and the reserve ledger, with nothing cached; the first query that fails ends the whole
 * calculation. The budget write looks the node up by code, updates it by id and marks that same id
 * for synchronisation, inside the caller's transaction.
 */
#include "evm-db/baseline/governance.h"

#include <string>

#include "evm-db/baseline/baseline.h"
#include "evm-db/baseline/riserve.h"
#include "evm-db/colonne.h"
#include "evm-db/sqlite.h"
#include "evm-db/sync/commit_log.h"

namespace {

// The statement passed in must take the project as its only parameter and give one number in its
// first column.
Result<double> somma(Db& db, const char* sql, int64_t progetto_id) {
  auto st = db.prepare(sql);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return 0.0;
  return col_reale(*st, 0);
}

}  // namespace

Result<double> somma_consumi_riserva(Db& db, int64_t progetto_id, std::string_view tipo) {
  auto st = db.prepare("SELECT COALESCE(SUM(amount), 0) FROM reserve_usage WHERE project_id = ?1 AND kind = ?2");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, tipo);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (!*r) return 0.0;
  return col_reale(*st, 0);
}

Result<CifreGovernance> cifre_governance(Db& db, int64_t progetto_id) {
  CifreGovernance g;
  // COUNT(bac) skips nodes with no budget but counts a budget of zero: 500, 0 and unset give a
  // total of 500 over 2 nodes.
  auto st = db.prepare("SELECT COALESCE(SUM(bac), 0), COUNT(bac) FROM wbs WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  auto r = st->step();
  if (!r) return errore(r.error());
  if (*r) {
    auto t = col_reale(*st, 0);
    if (!t) return errore(t.error());
    g.budget_totale = *t;
    g.wbs_con_budget = st->col_int64(1);
  }
  // A project without a parameters row gets an error here, not percentages of zero, so no figures
  // are answered at all.
  auto p = leggi_parametri_riserve(db, progetto_id);
  if (!p) return errore(p.error());
  g.contingency_pct = p->contingency_pct;
  g.riserva_gestione_pct = p->riserva_gestione_pct;
  auto stanziata = somma(db, "SELECT COALESCE(SUM(contingency_allocated), 0) FROM risk WHERE project_id = ?1", progetto_id);
  if (!stanziata) return errore(stanziata.error());
  g.contingency_stanziata = *stanziata;
  auto registro = somma_consumi_riserva(db, progetto_id, "contingency");
  if (!registro) return errore(registro.error());
  auto sui_rischi = somma(db, "SELECT COALESCE(SUM(usage_amount), 0) FROM risk WHERE project_id = ?1", progetto_id);
  if (!sui_rischi) return errore(sui_rischi.error());
  // With 300 in the ledger and 200 on the risks the answer is 500. The two sources are simply
  // added, so an amount entered in both counts twice.
  g.contingency_usata = *registro + *sui_rischi;
  auto gestione = somma_consumi_riserva(db, progetto_id, "management_reserve");
  if (!gestione) return errore(gestione.error());
  g.riserva_gestione_usata = *gestione;
  return g;
}

Result<void> scrivi_budget_wbs(Db& db, Transaction&, int64_t progetto_id, std::string_view codice,
                               std::optional<double> budget) {
  // With no budget the check is skipped and NULL is written below, which clears the node. Zero is
  // different: it remains a budget and is still counted among the nodes that have one.
  if (budget && !importo_non_negativo(*budget)) return errore("il budget deve essere un importo positivo o zero");
  const std::string non_trovato = "nodo WBS " + std::string(codice) + " non trovato";
  // When several nodes share the code, the lowest id is taken, so repeated calls reach the same
  // node.
  auto sel = db.prepare("SELECT id FROM wbs WHERE project_id = ?1 AND code = ?2 ORDER BY id LIMIT 1");
  if (!sel) return errore(non_trovato);
  sel->bind_int64(1, progetto_id);
  sel->bind_text(2, codice);
  auto r = sel->step();
  if (!r || !*r) return errore(non_trovato);
  const int64_t id = sel->col_int64(0);
  // The node the code finds, and only it: a pull can leave two nodes of one code, and the one written is the one
  // marked for the next version.
  auto upd = db.prepare("UPDATE wbs SET bac = ?2 WHERE id = ?1");
  if (!upd) return errore(upd.error());
  upd->bind_int64(1, id);
  upd->bind_opt_double(2, budget);
  auto e = upd->execute();
  if (!e) return errore(e.error());
  if (db.changes() == 0) return errore(non_trovato);
  return marca_entita_per_comando(db, "wbs", id);
}
