#include "app/gestori/wbs.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/wbs.h"

namespace {

Json riga_wbs_json(const RigaWbs& w) {
  Json j = Json::object();
  j["id"] = w.id;
  j["codice"] = w.codice;
  j["nome"] = w.nome;
  j["genitore"] = opz_json(w.genitore);
  j["task"] = w.task;
  j["budget"] = opz_json(w.budget);
  return j;
}

}  // namespace

Result<Json> wbs_elenco(const ArgsWbsElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_wbs(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& w : *righe) out.push_back(riga_wbs_json(w));
  return out;
}

Result<Json> crea_wbs(const ArgsCreaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return inserisci_wbs(c.db, tx, c.project_id, a.codice, a.nome);
  });
}

Result<Json> modifica_wbs(const ArgsModificaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return ricodifica_wbs(c.db, tx, c.project_id, a.codice, a.nuovo_codice, a.nome);
  });
}

Result<Json> elimina_wbs(const ArgsEliminaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return cancella_wbs(c.db, tx, c.project_id, a.codice);
  });
}
