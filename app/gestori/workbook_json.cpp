#include "app/gestori/workbook_json.h"

#include <cmath>

#include "app/gestori/valori_json.h"

namespace {

// A number that is not finite is written as null, like an absent one.
Json numero(const std::optional<double>& v) { return v && std::isfinite(*v) ? Json(*v) : Json(nullptr); }

Json mappa_json(const MappaValori& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = std::isfinite(v) ? Json(v) : Json(nullptr);
  return j;
}

Json meta_json(const std::optional<MetaWorkbook>& m) {
  if (!m) return nullptr;
  Json j = Json::object();
  j["schemaVersion"] = opz_json(m->schema_version);
  j["projectId"] = opz_json(m->project_id);
  j["exportedAt"] = opz_json(m->exported_at);
  j["appVersion"] = opz_json(m->app_version);
  j["projectGlobalUid"] = opz_json(m->project_global_uid);
  return j;
}

Json parametri_json(const ParametriWorkbook& p) {
  Json j = Json::object();
  j["overhead"] = numero(p.overhead);
  j["contingency"] = numero(p.contingency);
  j["riservaGestione"] = numero(p.riserva_gestione);
  j["sogliaVerde"] = numero(p.soglia_verde);
  j["sogliaGialla"] = numero(p.soglia_gialla);
  j["inizio"] = opz_json(p.inizio);
  j["fine"] = opz_json(p.fine);
  j["bufferGiorni"] = numero(p.buffer_giorni);
  j["baseEv"] = opz_json(p.base_ev);
  return j;
}

Json attivita_json(const AttivitaWorkbook& a) {
  Json j = Json::object();
  j["id"] = a.id;
  j["attivita"] = opz_json(a.attivita);
  j["fase"] = opz_json(a.fase);
  j["risorsa"] = opz_json(a.risorsa);
  j["costoOrario"] = numero(a.costo_orario);
  j["o"] = numero(a.o);
  j["m"] = numero(a.m);
  j["p"] = numero(a.p);
  j["oreGiorno"] = numero(a.ore_giorno);
  j["materiali"] = numero(a.materiali);
  j["serviziEsterni"] = numero(a.servizi_esterni);
  j["dataInizio"] = opz_json(a.data_inizio);
  j["filone"] = opz_json(a.filone);
  return j;
}

Json checkpoint_json(const CheckpointProgetto& c) {
  Json j = Json::object();
  j["date"] = c.date;
  j["note"] = opz_json(c.note);
  j["pctPlanned"] = numero(c.pct_planned);
  j["pctActual"] = numero(c.pct_actual);
  j["ac"] = numero(c.ac);
  return j;
}

Json rischio_json(const RischioWorkbook& r) {
  Json j = Json::object();
  j["descrizione"] = r.descrizione;
  j["probabilita"] = numero(r.probabilita);
  j["impatto"] = numero(r.impatto);
  j["contingenza"] = numero(r.contingenza);
  j["dataUtilizzo"] = opz_json(r.data_utilizzo);
  j["importoUtilizzato"] = numero(r.importo_utilizzato);
  return j;
}

Json avviso_json(const AvvisoWorkbook& a) {
  Json j = Json::object();
  j["gravita"] = a.gravita;
  j["foglio"] = a.foglio;
  j["cella"] = a.cella;
  j["codice"] = a.codice;
  j["messaggio"] = a.messaggio;
  j["suggerimento"] = a.suggerimento;
  return j;
}

template <class T, class F>
Json lista(const std::vector<T>& v, F f) {
  Json j = Json::array();
  for (const T& x : v) j.push_back(f(x));
  return j;
}

}  // namespace

Json dati_workbook_json(const DatiWorkbook& d) {
  Json j = Json::object();
  j["meta"] = meta_json(d.meta);
  j["parametri"] = parametri_json(d.parametri);
  j["attivita"] = lista(d.attivita, attivita_json);
  j["checkpoint"] = lista(d.checkpoint, checkpoint_json);
  j["rischi"] = lista(d.rischi, rischio_json);
  Json cache = Json::object();
  cache["totali"] = mappa_json(d.cache.totali);
  cache["checkpoint"] = lista(d.cache.checkpoint, mappa_json);
  j["cache"] = std::move(cache);
  j["avvisi"] = lista(d.avvisi, avviso_json);
  return j;
}
