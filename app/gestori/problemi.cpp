#include "app/gestori/problemi.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

Json problema_json(const ProblemaQualita& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["snapshotId"] = opz_json(p.snapshot_id);
  j["code"] = p.code;
  j["severity"] = p.severity;
  j["category"] = p.category;
  j["taskUid"] = opz_json(p.task_uid);
  j["wbsCodice"] = opz_json(p.wbs_codice);
  j["scopeId"] = opz_json(p.scope_id);
  j["message"] = p.message;
  j["suggestion"] = opz_json(p.suggestion);
  j["state"] = p.state;
  j["acceptedBy"] = opz_json(p.accepted_by);
  j["acceptedReason"] = opz_json(p.accepted_reason);
  j["acceptedAt"] = opz_json(p.accepted_at);
  j["resolvedAt"] = opz_json(p.resolved_at);
  j["source"] = p.source;
  j["createdAt"] = p.created_at;
  return j;
}

Result<Json> elenco_problemi(const ArgsElencoProblemi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto problemi = elenca_problemi(c->db, c->project_id);
  if (!problemi) return errore(problemi.error());
  Json out = Json::array();
  for (const ProblemaQualita& p : *problemi) out.push_back(problema_json(p));
  return out;
}

Result<Json> conteggio_problemi(const ArgsConteggioProblemi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto n = conta_problemi(c->db, c->project_id);
  if (!n) return errore(n.error());
  Json j = Json::object();
  j["critici"] = n->critici;
  j["avvisi"] = n->avvisi;
  j["info"] = n->info;
  return j;
}

Result<Json> ricalcola_problemi(const ArgsRicalcolaProblemi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  std::vector<Riscontro> riscontri;
  riscontri.reserve(a.problemi.size());
  for (const NuovoProblema& p : a.problemi) {
    riscontri.push_back({p.code, p.severity, p.category, p.task_uid, p.wbs_codice, p.scope_id, p.message, p.suggestion});
  }
  auto esito = ricalcola_anomalie(c->db, c->project_id, a.snapshot_id, a.source, riscontri);
  if (!esito) return errore(esito.error());
  Json j = Json::object();
  j["nuove"] = esito->nuove;
  j["riaperte"] = esito->riaperte;
  j["risolte"] = esito->risolte;
  return j;
}

Result<Json> accetta_problema(const ArgsAccettaProblema& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = accetta_anomalia(c->db, c->project_id, a.attore_id, a.id, a.motivo);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<Json> riapri_problema(const ArgsRiapriProblema& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = riapri_anomalia(c->db, c->project_id, a.id);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<Json> marca_snapshot_finale(const ArgsMarcaSnapshotFinale& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = marca_finale_snapshot(c->db, c->project_id, a.attore_id, a.snapshot_id, a.motivo_override);
  if (!r) return errore(r.error());
  return Json(nullptr);
}
