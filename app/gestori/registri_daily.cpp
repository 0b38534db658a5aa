#include "app/gestori/registri_daily.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"

Json giorno_daily_report_json(const GiornoDailyReport& g) {
  Json j = Json::object();
  j["id"] = g.id;
  j["data"] = g.data;
  j["nota"] = opz_json(g.nota);
  return j;
}

Json campo_daily_report_json(const CampoDailyReport& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["nome"] = c.nome;
  j["tipo"] = c.tipo;
  j["attivo"] = c.attivo;
  return j;
}

Json dati_giorno_json(const DatiGiorno& d) {
  Json campi = Json::array();
  for (const CampoDelGiorno& c : d.campi) {
    Json j = Json::object();
    j["campoId"] = c.campo_id;
    j["nome"] = c.nome;
    j["tipo"] = c.tipo;
    j["valore"] = opz_json(c.valore);
    campi.push_back(std::move(j));
  }
  Json j = Json::object();
  j["giorno"] = giorno_daily_report_json(d.giorno);
  j["campi"] = std::move(campi);
  j["avanzamentiCollegati"] = d.avanzamenti_collegati;
  return j;
}

Result<Json> daily_report_elenco_giorni(const ArgsDailyReportElencoGiorni& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto giorni = elenca_giorni_daily_report(c->db, c->project_id);
  if (!giorni) return errore(giorni.error());
  Json out = Json::array();
  for (const GiornoDailyReport& g : *giorni) out.push_back(giorno_daily_report_json(g));
  return out;
}

Result<Json> daily_report_crea_giorno(const ArgsDailyReportCreaGiorno& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto g = inserisci_daily_report(c.db, tx, c.project_id, a.attore_id, a.data, a.nota);
    if (!g) return errore(g.error());
    return giorno_daily_report_json(*g);
  });
}

Result<Json> daily_report_modifica_nota(const ArgsDailyReportModificaNota& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return modifica_nota_daily_report(c.db, tx, c.project_id, a.id, a.nota);
  });
}

Result<Json> daily_report_elimina_giorno(const ArgsDailyReportEliminaGiorno& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return elimina_daily_report(c.db, tx, c.project_id, a.id);
  });
}

Result<Json> daily_report_dati_giorno(const ArgsDailyReportDatiGiorno& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto d = dati_giorno_daily_report(c->db, c->project_id, a.id);
  if (!d) return errore(d.error());
  return dati_giorno_json(*d);
}

Result<Json> daily_report_elenco_campi(const ArgsDailyReportElencoCampi& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto campi = elenca_campi_daily_report(c->db, c->project_id);
  if (!campi) return errore(campi.error());
  Json out = Json::array();
  for (const CampoDailyReport& k : *campi) out.push_back(campo_daily_report_json(k));
  return out;
}

Result<Json> daily_report_crea_campo(const ArgsDailyReportCreaCampo& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto k = inserisci_campo_daily_report(c.db, tx, c.project_id, a.nome, a.tipo);
    if (!k) return errore(k.error());
    return campo_daily_report_json(*k);
  });
}

Result<Json> daily_report_imposta_attivo_campo(const ArgsDailyReportImpostaAttivoCampo& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_attivo_campo_daily_report(c.db, tx, c.project_id, a.id, a.attivo);
  });
}

Result<Json> daily_report_imposta_valore_campo(const ArgsDailyReportImpostaValoreCampo& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return scrivi_valore_campo(c.db, tx, c.project_id, a.giorno_id, a.campo_id, a.valore);
  });
}

Result<Json> daily_report_aggancia_avanzamenti(const ArgsDailyReportAgganciaAvanzamenti& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto n = aggancia_avanzamenti_daily_report(c.db, tx, c.project_id, a.id);
    if (!n) return errore(n.error());
    return Json(*n);
  });
}
