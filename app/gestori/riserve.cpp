#include "app/gestori/riserve.h"

#include "app/gestori/baseline_json.h"
#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/auth/ruoli.h"
#include "evm-db/baseline/governance.h"
#include "evm-db/baseline/riserve.h"

namespace {

Json rischi_in_json(const std::vector<RigaRischio>& righe) {
  Json out = Json::array();
  for (const auto& r : righe) {
    Json j = Json::object();
    j["id"] = r.id;
    j["descrizione"] = r.descrizione;
    j["probabilitaPct"] = opz_json(r.probabilita_pct);
    j["impatto"] = opz_json(r.impatto);
    j["contingenza"] = opz_json(r.contingenza);
    j["utilizzato"] = opz_json(r.utilizzato);
    j["dataUtilizzo"] = opz_json(r.data_utilizzo);
    j["stato"] = r.stato;
    out.push_back(std::move(j));
  }
  return out;
}

// The governance ledger is the reserves ledger without the approval flag.
Json consumi_in_json(const std::vector<RigaConsumo>& righe, bool con_approvazione) {
  Json out = Json::array();
  for (const auto& c : righe) {
    Json j = Json::object();
    j["id"] = c.id;
    j["tipo"] = c.tipo;
    j["importo"] = c.importo;
    j["data"] = c.data;
    j["nota"] = opz_json(c.nota);
    if (con_approvazione) j["approvato"] = c.approvato;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace

Result<Json> riserve_dati(const ArgsRiserveDati& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto p = leggi_parametri_riserve(c->db, c->project_id);
  if (!p) return errore(p.error());
  auto bac = bac_totale_corrente(c->db, c->project_id);
  if (!bac) return errore(bac.error());
  auto rischi = raccogli_rischi(c->db, c->project_id);
  if (!rischi) return errore(rischi.error());
  auto consumi = raccogli_consumi_riserve(c->db, c->project_id);
  if (!consumi) return errore(consumi.error());
  double allocata = 0;
  for (const auto& r : *rischi) allocata += r.contingenza.value_or(0.0);
  Json j = Json::object();
  j["contingencyPct"] = p->contingency_pct;
  j["mgmtReservePct"] = p->riserva_gestione_pct;
  j["timeBufferDays"] = p->buffer_giorni;
  j["bacTotale"] = opz_json(*bac);
  j["contingenzaAllocata"] = allocata;
  j["rischi"] = rischi_in_json(*rischi);
  j["consumi"] = consumi_in_json(*consumi, true);
  return j;
}

Result<Json> aggiorna_parametri(const ArgsAggiornaParametri& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return aggiorna_parametri_riserve(c.db, tx, c.project_id, a.contingency_pct, a.mgmt_reserve_pct,
                                      a.time_buffer_days);
  });
}

Result<Json> crea_rischio(const ArgsCreaRischio& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return inserisci_rischio(c.db, tx, c.project_id, {a.descrizione, a.probabilita_pct, a.impatto, a.contingenza});
  });
}

Result<Json> registra_consumo(const ArgsRegistraConsumo& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return inserisci_consumo(c.db, tx, c.project_id, {a.tipo, a.importo, a.data, a.nota});
  });
}

Result<Json> approva_consumo_riserva(const ArgsApprovaConsumoRiserva& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<void> {
    auto nome = auth::richiedi_coordinatore(c.db, a.attore_id);
    if (!nome) return errore(nome.error());
    return segna_consumo_approvato(c.db, tx, c.project_id, a.id);
  });
}

Result<Json> governance(const ArgsGovernance& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto g = cifre_governance(c->db, c->project_id);
  if (!g) return errore(g.error());
  auto consumi = raccogli_consumi_riserve(c->db, c->project_id);
  if (!consumi) return errore(consumi.error());
  auto baseline = elenco_baseline(c->db, c->project_id);
  if (!baseline) return errore(baseline.error());
  auto cr = raccogli_change_request(c->db, c->project_id);
  if (!cr) return errore(cr.error());
  Json j = Json::object();
  j["budgetTotale"] = g->budget_totale;
  j["wbsConBudget"] = g->wbs_con_budget;
  j["contingencyPct"] = g->contingency_pct;
  j["contingencyStanziata"] = g->contingency_stanziata;
  j["contingencyUsata"] = g->contingency_usata;
  j["riservaGestionePct"] = g->riserva_gestione_pct;
  j["riservaGestioneUsata"] = g->riserva_gestione_usata;
  j["consumi"] = consumi_in_json(*consumi, false);
  j["baseline"] = baseline_in_json(*baseline);
  j["changeRequest"] = change_request_in_json(*cr);
  return j;
}

Result<Json> imposta_budget_wbs(const ArgsImpostaBudgetWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return scrivi_budget_wbs(c.db, tx, c.project_id, a.codice, a.budget);
  });
}
