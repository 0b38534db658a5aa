/*
 * Serves the register of data-quality problems: listing, counting, recomputing, accepting and
 * reopening them, and marking a snapshot as final. Each handler opens a connection, passes the
 * project id to one database call and turns the outcome into the reply. Those that only change a
 * state answer null, so success is told by the absence of an error.
 */
#include "app/gestori/problemi.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

// The single list of a problem's keys, shared by the text written for the whole list and the tree
// built by problema_json, so the two cannot drift apart.
template <class S>
void problema_campi(S& s, const ProblemaQualita& p) {
  s.campo("id", p.id);
  s.campo("snapshotId", p.snapshot_id);
  s.campo("code", p.code);
  s.campo("severity", p.severity);
  s.campo("category", p.category);
  s.campo("taskUid", p.task_uid);
  s.campo("wbsCodice", p.wbs_codice);
  s.campo("scopeId", p.scope_id);
  s.campo("message", p.message);
  s.campo("suggestion", p.suggestion);
  s.campo("state", p.state);
  s.campo("acceptedBy", p.accepted_by);
  s.campo("acceptedReason", p.accepted_reason);
  s.campo("acceptedAt", p.accepted_at);
  s.campo("resolvedAt", p.resolved_at);
  s.campo("source", p.source);
  s.campo("createdAt", p.created_at);
}

Json problema_json(const ProblemaQualita& p) {
  ComponiJson componi;
  problema_campi(componi, p);
  return std::move(componi).j;
}

Result<TestoJson> elenco_problemi(const ArgsElencoProblemi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto problemi = elenca_problemi(c->db, c->project_id);
  if (!problemi) return errore(problemi.error());
  return scrivi_lista(*problemi, [](ScrittoreJson& w, const auto& r) { problema_campi(w, r); });
}

Result<Json> conteggio_problemi(const ArgsConteggioProblemi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto n = conta_problemi(c->db, c->project_id);
  if (!n) return errore(n.error());
  // Three counts and no rows, for callers that need only the figures.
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
    // Filled by position with eight values, many of them text, so the order must follow the fields
    // of Riscontro: a swap could compile and store a message as a suggestion.
    riscontri.push_back({p.code, p.severity, p.category, p.task_uid, p.wbs_codice, p.scope_id, p.message, p.suggestion});
  }
  // The findings go down as one set, and an empty one is passed too, not skipped. The reply counts
  // what was added, reopened and resolved.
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

// Reopening passes neither an actor nor a reason, unlike accepting.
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
