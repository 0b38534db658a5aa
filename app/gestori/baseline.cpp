/*
 * Serves the baseline and change request commands. Reads open a connection, run one query and map
 * its rows to JSON; the comparison also derives durations, differences and percentages here.
 * Writes run inside in_transazione when they answer an id and scrivi_in_transazione when they
 * answer null, and either commits only if the lambda succeeds. Apart from the creation of a change
 * request, each write first asks auth::richiedi_coordinatore within that transaction, so a refusal
 * ends it before anything is written.
 */
#include "app/gestori/baseline.h"

#include "app/gestori/baseline_json.h"
#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "base/data_ora.h"
#include "evm-db/auth/ruoli.h"
#include "evm-db/baseline/confronto.h"
#include "evm-db/baseline/scope.h"

namespace {

// Day count between two date texts, none unless both are present and are dates.
std::optional<int64_t> giorni_tra(const std::optional<std::string>& da, const std::optional<std::string>& a) {
  if (!da || !a) return std::nullopt;
  auto g1 = giorno_da_testo(*da);
  auto g2 = giorno_da_testo(*a);
  if (!g1 || !g2) return std::nullopt;
  // Signed: from 10 March to 7 March gives -3, so a negative shift means that the second date is
  // earlier.
  return *g2 - *g1;
}

// Length in calendar days: 1 to 5 March is 4 days apart and lasts 5, and a start equal to the end
// lasts 1.
std::optional<int64_t> durata(const std::optional<std::string>& inizio, const std::optional<std::string>& fine) {
  auto g = giorni_tra(inizio, fine);
  if (!g) return std::nullopt;
  return *g + 1;  // both days counted
}

// Differences are B minus A throughout, so a positive one means that B costs more, lasts longer or
// falls later.
Json confronto_in_json(const RigaConfrontoBaseline& r) {
  const auto durata_a = durata(r.inizio_a, r.fine_a);
  const auto durata_b = durata(r.inizio_b, r.fine_b);
  const double delta = r.costo_b - r.costo_a;
  Json j = Json::object();
  j["codice"] = r.codice;
  j["nome"] = r.nome;
  j["costoA"] = r.costo_a;
  j["costoB"] = r.costo_b;
  j["deltaCosto"] = delta;
  // Relative to A: from 200 to 250 the delta is 50 and the percentage 25. A zero cost in A has no
  // percentage and answers null, which also avoids a division that would give infinity or NaN,
  // values JSON cannot hold.
  j["deltaCostoPct"] = r.costo_a != 0 ? Json(delta / r.costo_a * 100) : Json(nullptr);
  j["durataA"] = opz_json(durata_a);
  j["durataB"] = opz_json(durata_b);
  // Needs all four dates. With 5 days in A and 8 in B it is 3; the extra day counted in each
  // duration cancels out.
  j["deltaDurata"] = durata_a && durata_b ? Json(*durata_b - *durata_a) : Json(nullptr);
  j["inizioA"] = opz_json(r.inizio_a);
  j["inizioB"] = opz_json(r.inizio_b);
  j["fineA"] = opz_json(r.fine_a);
  j["fineB"] = opz_json(r.fine_b);
  // Where all dates are present, `deltaFine` minus `deltaInizio` equals `deltaDurata`: a start 2
  // days later and an end 5 days later make 3 days more.
  j["deltaInizio"] = opz_json(giorni_tra(r.inizio_a, r.inizio_b));
  j["deltaFine"] = opz_json(giorni_tra(r.fine_a, r.fine_b));
  return j;
}

Json scope_in_json(const RigaScopeBaseline& r) {
  Json j = Json::object();
  j["wbsId"] = r.wbs_id;
  j["codice"] = r.codice;
  j["nome"] = r.nome;
  j["incluso"] = r.incluso;
  j["nota"] = opz_json(r.nota);
  return j;
}

}  // namespace

Result<Json> blocca_baseline_budget(const ArgsBloccaBaselineBudget& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto nome = auth::richiedi_coordinatore(c.db, a.attore_id);
    if (!nome) return errore(nome.error());
    // `*nome` is the name returned by the role check, while `a.nome` names the baseline. The
    // braces fill the record by position, so the two amounts must keep this order; swapped, they
    // would still compile.
    auto id = inserisci_baseline_budget(c.db, tx, c.project_id, *nome,
                                        {a.nome, a.tipo, a.bac_indiretto, a.bac_contingency});
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> baseline_elenco(const ArgsBaselineElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenco_baseline(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  return baseline_in_json(*righe);
}

Result<Json> archivia_baseline(const ArgsArchiviaBaseline& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<void> {
    auto nome = auth::richiedi_coordinatore(c.db, a.attore_id);
    // Only the outcome of the check matters here; the name is not passed on.
    if (!nome) return errore(nome.error());
    return segna_baseline_archiviata(c.db, tx, c.project_id, a.id);
  });
}

// The order of the two ids matters: exchanging them flips the sign of the differences and changes
// the base of the percentage.
Result<Json> confronta_baseline(const ArgsConfrontaBaseline& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = confronto_baseline(c->db, c->project_id, a.baseline_a, a.baseline_b);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(confronto_in_json(r));
  return out;
}

Result<Json> baseline_scope_elenco(const ArgsBaselineScopeElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenco_scope_baseline(c->db, c->project_id, a.baseline_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(scope_in_json(r));
  return out;
}

Result<Json> imposta_baseline_scope(const ArgsImpostaBaselineScope& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<void> {
    auto nome = auth::richiedi_coordinatore(c.db, a.attore_id);
    if (!nome) return errore(nome.error());
    // The write's own result is returned, so its error rolls the transaction back.
    return scrivi_baseline_scope(c.db, tx, c.project_id, a.baseline_id, a.wbs_id, a.incluso, a.nota);
  });
}

Result<Json> crea_change_request(const ArgsCreaChangeRequest& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    // The requester is the `richiedente` text from the arguments, which hold no `attore_id`. These
    // fields too are matched by position.
    auto id = inserisci_change_request(c.db, tx, c.project_id,
                                       {a.richiedente, a.motivo, a.delta_costo, a.delta_durata, a.delta_scope});
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> approva_change_request(const ArgsApprovaChangeRequest& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto nome = auth::richiedi_coordinatore(c.db, a.attore_id);
    if (!nome) return errore(nome.error());
    // Answers the id handed back by the approval, hence in_transazione; a rejection has none and
    // answers null.
    auto id = approva_change_request_db(c.db, tx, c.project_id, a.id, *nome);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> rifiuta_change_request(const ArgsRifiutaChangeRequest& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<void> {
    auto nome = auth::richiedi_coordinatore(c.db, a.attore_id);
    if (!nome) return errore(nome.error());
    return rifiuta_change_request_db(c.db, tx, c.project_id, a.id, *nome);
  });
}
