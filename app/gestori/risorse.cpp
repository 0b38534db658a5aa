/*
 * Handlers for the resource and assignment commands. Each opens the project file named by
 * `percorso`, calls the core with that connection's project id and shapes the outcome into a
 * reply. The two lists open a plain connection, while the six writing commands pass a lambda to a
 * transaction helper. An error from any step is returned at once through errore().
 */
#include "app/gestori/risorse.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/risorse.h"

namespace {

// S needs only a campo(key, value) member. The keys are camelCase while the row members are
// snake_case, so renaming a member must leave the key alone.
template <class S>
void riga_risorsa_campi(S& s, const RigaRisorsa& r) {
  s.campo("id", r.id);
  s.campo("nome", r.nome);
  s.campo("tipo", r.tipo);
  s.campo("tariffa", r.tariffa);
  s.campo("tariffaStraordinario", r.tariffa_straordinario);
  s.campo("costoPerUso", r.costo_per_uso);
  s.campo("costoOrarioReale", r.costo_orario_reale);
  s.campo("fonte", r.fonte);
  s.campo("task", r.task);
  s.campo("unita", r.unita);
}

template <class S>
void riga_assegnazione_campi(S& s, const RigaAssegnazione& a) {
  s.campo("id", a.id);
  s.campo("taskUid", a.task_uid);
  s.campo("taskNome", a.task_nome);
  s.campo("risorsaId", a.risorsa_id);
  s.campo("risorsaNome", a.risorsa_nome);
  s.campo("unita", a.unita);
}

}  // namespace

Result<TestoJson> risorse_elenco(const ArgsRisorseElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_risorse(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  return scrivi_lista(*righe, [](ScrittoreJson& w, const auto& r) { riga_risorsa_campi(w, r); });
}

Result<Json> crea_risorsa(const ArgsCreaRisorsa& a) {
  // The lambda spells out its return type because it returns both an errore(...) and a Json, from
  // which no single type can be deduced. It captures `a` by reference and so must run before this
  // handler returns.
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto id = inserisci_risorsa(c.db, tx, c.project_id, a.nome, a.tipo, a.tariffa, a.tariffa_straordinario);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> imposta_tariffa(const ArgsImpostaTariffa& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return aggiorna_tariffa(c.db, tx, c.project_id, a.id, a.tariffa);
  });
}

Result<Json> imposta_costo_reale(const ArgsImpostaCostoReale& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return aggiorna_costo_reale(c.db, tx, c.project_id, a.id, a.costo);
  });
}

// Writes the rows into `w` while visiting them, where risorse_elenco first collects them all. The
// connection `c` must stay open until scrivi_visitando has returned, since the visit reads through
// it.
Result<void> assegnazioni_elenco(const ArgsAssegnazioniElenco& a, ScrittoreJson& w) {
  auto c = apri_connessione_elenco(a.percorso);
  if (!c) return errore(c.error());
  // The count comes first because scrivi_visitando takes it as an argument; if it fails, nothing
  // has been written to `w` yet.
  auto n = conta_assegnazioni_progetto(c->db, c->project_id);
  if (!n) return errore(n.error());
  return scrivi_visitando(w, [&](const auto& f) { return visita_assegnazioni(c->db, c->project_id, f); },
                          [](ScrittoreJson& w, const auto& r) { riga_assegnazione_campi(w, r); },
                          static_cast<std::size_t>(*n));
}

Result<Json> crea_assegnazione(const ArgsCreaAssegnazione& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto id = inserisci_assegnazione(c.db, tx, c.project_id, a.task_uid, a.risorsa_id, a.unita);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> imposta_unita_assegnazione(const ArgsImpostaUnitaAssegnazione& a) {
  // The lambda passes the core's result on as it is, and scrivi_in_transazione makes the
  // Result<Json> reply from it.
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return aggiorna_unita_assegnazione(c.db, tx, c.project_id, a.id, a.unita);
  });
}

Result<Json> elimina_assegnazione(const ArgsEliminaAssegnazione& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return cancella_assegnazione(c.db, tx, c.project_id, a.id);
  });
}
