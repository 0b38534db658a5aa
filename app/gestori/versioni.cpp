/*
 * Answers the commands on saved versions and local history. Each one opens its own connection from
 * the path in its arguments, makes a single database call on it and shapes the result as JSON,
 * returning at the first step that fails. The connection is a local, so it lasts until the reply
 * is built.
 */
#include "app/gestori/versioni.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

Json voce_cronologia_json(const VoceCronologia& v) {
  Json j = Json::object();
  j["id"] = v.id;
  j["localSeq"] = v.local_seq;
  j["ts"] = v.ts;
  j["utente"] = v.utente;
  j["entity"] = v.entity;
  j["entityId"] = v.entity_id;
  j["action"] = v.action;
  // An absent value becomes null, so the key is there in every entry.
  j["prima"] = opz_json(v.prima);
  j["dopo"] = opz_json(v.dopo);
  return j;
}

Result<Json> salva_versione(const ArgsSalvaVersione& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto esito = crea_versione(c->db);
  if (!esito) return errore(esito.error());
  Json j = Json::object();
  j["entitaVersionate"] = esito->entita_versionate;
  j["entitaSenzaModificheNette"] = esito->entita_senza_modifiche_nette;
  return j;
}

Result<Json> cronologia_locale(const ArgsCronologiaLocale& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto voci = elenca_cronologia(c->db, a.limite);
  if (!voci) return errore(voci.error());
  // Starts as an array, so an empty history answers [] and not null.
  Json out = Json::array();
  for (const VoceCronologia& v : *voci) out.push_back(voce_cronologia_json(v));
  return out;
}

Result<Json> modifiche_non_salvate(const ArgsModificheNonSalvate& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto n = conta_modifiche_non_salvate(c->db);
  if (!n) return errore(n.error());
  return Json(*n);
}
