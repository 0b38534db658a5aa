#include "app/gestori/risorse.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/risorse.h"

namespace {

Json riga_risorsa_json(const RigaRisorsa& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["nome"] = r.nome;
  j["tipo"] = opz_json(r.tipo);
  j["tariffa"] = opz_json(r.tariffa);
  j["tariffaStraordinario"] = opz_json(r.tariffa_straordinario);
  j["costoPerUso"] = opz_json(r.costo_per_uso);
  j["costoOrarioReale"] = opz_json(r.costo_orario_reale);
  j["fonte"] = r.fonte;
  j["task"] = r.task;
  j["unita"] = r.unita;
  return j;
}

Json riga_assegnazione_json(const RigaAssegnazione& a) {
  Json j = Json::object();
  j["id"] = a.id;
  j["taskUid"] = a.task_uid;
  j["taskNome"] = a.task_nome;
  j["risorsaId"] = a.risorsa_id;
  j["risorsaNome"] = a.risorsa_nome;
  j["unita"] = a.unita;
  return j;
}

}  // namespace

Result<Json> risorse_elenco(const ArgsRisorseElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_risorse(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(riga_risorsa_json(r));
  return out;
}

Result<Json> crea_risorsa(const ArgsCreaRisorsa& a) {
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

Result<Json> assegnazioni_elenco(const ArgsAssegnazioniElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_assegnazioni(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(riga_assegnazione_json(r));
  return out;
}

Result<Json> crea_assegnazione(const ArgsCreaAssegnazione& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto id = inserisci_assegnazione(c.db, tx, c.project_id, a.task_uid, a.risorsa_id, a.unita);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> imposta_unita_assegnazione(const ArgsImpostaUnitaAssegnazione& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return aggiorna_unita_assegnazione(c.db, tx, c.project_id, a.id, a.unita);
  });
}

Result<Json> elimina_assegnazione(const ArgsEliminaAssegnazione& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return cancella_assegnazione(c.db, tx, c.project_id, a.id);
  });
}
