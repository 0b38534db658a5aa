/*
 * Turns the workbook record into the JSON the page reads. `scrivi_dati_workbook` writes the outer
 * object in order: the small parts are built as JSON values by the helpers and handed to the
 * writer whole, while the activities go to it field by field. `dati_workbook_testo` wraps the same
 * call for a reply that holds nothing else.
 */
#include "app/gestori/workbook_json.h"

#include <cmath>

#include "app/gestori/valori_json.h"

namespace {

// A number that is not finite is written as null, like an absent one.
Json numero(const std::optional<double>& v) { return v && std::isfinite(*v) ? Json(*v) : Json(nullptr); }

// Keeps the key of a value that is not finite: {a: 1.5, b: NaN} gives {"a": 1.5, "b": null}.
Json mappa_json(const MappaValori& m) {
  Json j = Json::object();
  for (const auto& [k, v] : m) j[k] = std::isfinite(v) ? Json(v) : Json(nullptr);
  return j;
}

// Without any metadata the whole value is null; with some, all five keys are there. A workbook
// that carries only a project id of 1 gives `projectId` 1 and null for the other four.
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

// Numbers pass through `numero`, which also turns NaN and infinity into null; the other fields
// need only `opz_json`, which tells present from absent.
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

// Written straight into the reply: the activities are nearly all of it, and a JSON tree of them took several
// times the text's size.
void attivita_campi(ScrittoreJson& w, const AttivitaWorkbook& a) {
  // These values reach the writer as they are, without `numero`: how an absent or non-finite one
  // is written is up to `ScrittoreJson`.
  w.campo("id", a.id);
  w.campo("attivita", a.attivita);
  w.campo("fase", a.fase);
  w.campo("risorsa", a.risorsa);
  w.campo("costoOrario", a.costo_orario);
  w.campo("o", a.o);
  w.campo("m", a.m);
  w.campo("p", a.p);
  w.campo("oreGiorno", a.ore_giorno);
  w.campo("materiali", a.materiali);
  w.campo("serviziEsterni", a.servizi_esterni);
  w.campo("dataInizio", a.data_inizio);
  w.campo("filone", a.filone);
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

// Applies `f` to each element in the vector's order; an empty vector gives [], not null.
template <class T, class F>
Json lista(const std::vector<T>& v, F f) {
  Json j = Json::array();
  for (const T& x : v) j.push_back(f(x));
  return j;
}

}  // namespace

// The calls must stay paired and in this order, since the text is written as they come: a key is
// followed by its value, and the list is closed before the next key.
void scrivi_dati_workbook(ScrittoreJson& w, const DatiWorkbook& d) {
  w.inizio_oggetto();
  w.campo("meta", meta_json(d.meta));
  w.campo("parametri", parametri_json(d.parametri));
  w.chiave("attivita");
  w.inizio_lista();
  w.prevedi_elementi(d.attivita.size());
  for (const AttivitaWorkbook& a : d.attivita) {
    w.inizio_oggetto();
    attivita_campi(w, a);
    w.fine_oggetto();
    // Called once per activity, after its object is closed, as `scrivi_lista` does for its rows.
    w.elemento_scritto();
  }
  w.fine_lista();
  w.campo("checkpoint", lista(d.checkpoint, checkpoint_json));
  w.campo("rischi", lista(d.rischi, rischio_json));
  Json cache = Json::object();
  cache["totali"] = mappa_json(d.cache.totali);
  // One object per checkpoint, in the order of the cache's vector.
  cache["checkpoint"] = lista(d.cache.checkpoint, mappa_json);
  w.campo("cache", cache);
  w.campo("avvisi", lista(d.avvisi, avviso_json));
  w.fine_oggetto();
}

TestoJson dati_workbook_testo(const DatiWorkbook& d) {
  ScrittoreJson w;
  scrivi_dati_workbook(w, d);
  return std::move(w).prendi();
}
