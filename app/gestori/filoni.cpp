#include "app/gestori/filoni.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

Json filone_json(const Filone& f) {
  Json j = Json::object();
  j["id"] = f.id;
  j["nome"] = f.nome;
  j["tipo"] = f.tipo;
  j["metodoMisura"] = f.metodo_misura;
  j["plannedUnitValue"] = opz_json(f.planned_unit_value);
  j["scopeVariabile"] = f.scope_variabile;
  return j;
}

Json gate_json(const Gate& g) {
  Json j = Json::object();
  j["id"] = g.id;
  j["daFiloneId"] = g.da_filone_id;
  j["daFilone"] = g.da_filone;
  j["aFiloneId"] = g.a_filone_id;
  j["aFilone"] = g.a_filone;
  j["descrizione"] = opz_json(g.descrizione);
  j["dataGate"] = opz_json(g.data_gate);
  j["bufferGiorni"] = g.buffer_giorni;
  return j;
}

Result<Json> elenco_filoni(const ArgsElencoFiloni& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto filoni = elenca_filoni(c->db, c->project_id);
  if (!filoni) return errore(filoni.error());
  Json out = Json::array();
  for (const Filone& f : *filoni) out.push_back(filone_json(f));
  return out;
}

Result<Json> crea_filone(const ArgsCreaFilone& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_filone(c->db, c->project_id, a.filone);
  if (!id) return errore(id.error());
  return Json(*id);
}

Result<Json> assegna_task_a_filone(const ArgsAssegnaTaskAFilone& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto r = collega_task_a_filone(c->db, c->project_id, a.task_uid, a.filone_id);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<Json> elenco_gate(const ArgsElencoGate& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto gate = elenca_gate(c->db, c->project_id);
  if (!gate) return errore(gate.error());
  Json out = Json::array();
  for (const Gate& g : *gate) out.push_back(gate_json(g));
  return out;
}

Result<Json> crea_gate(const ArgsCreaGate& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_gate(c->db, c->project_id, a.gate);
  if (!id) return errore(id.error());
  return Json(*id);
}
