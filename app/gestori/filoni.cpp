/*
 * Runs the workstream and gate commands, each opening a connection from the given path and working
 * within the project id that comes with it. The first step that fails ends the command with its
 * own error. Lists are written straight to JSON text, while the two `_json` functions build a Json
 * value; both routes go through the same field templates, so names and order are set in one place.
 */
#include "app/gestori/filoni.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

// S can be any type with a `campo(name, value)` member; here it is ComponiJson or ScrittoreJson. A
// field added here appears in both outputs.
template <class S>
void filone_campi(S& s, const Filone& f) {
  s.campo("id", f.id);
  s.campo("nome", f.nome);
  s.campo("tipo", f.tipo);
  s.campo("metodoMisura", f.metodo_misura);
  s.campo("plannedUnitValue", f.planned_unit_value);
  s.campo("scopeVariabile", f.scope_variabile);
}

Json filone_json(const Filone& f) {
  ComponiJson componi;
  filone_campi(componi, f);
  // Moving the local object makes its member `j` an rvalue, so the Json is moved out and not
  // copied.
  return std::move(componi).j;
}

template <class S>
void gate_campi(S& s, const Gate& g) {
  s.campo("id", g.id);
  s.campo("daFiloneId", g.da_filone_id);
  s.campo("daFilone", g.da_filone);
  s.campo("aFiloneId", g.a_filone_id);
  s.campo("aFilone", g.a_filone);
  s.campo("descrizione", g.descrizione);
  s.campo("dataGate", g.data_gate);
  s.campo("bufferGiorni", g.buffer_giorni);
}

Json gate_json(const Gate& g) {
  ComponiJson componi;
  gate_campi(componi, g);
  return std::move(componi).j;
}

Result<TestoJson> elenco_filoni(const ArgsElencoFiloni& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto filoni = elenca_filoni(c->db, c->project_id);
  if (!filoni) return errore(filoni.error());
  return scrivi_lista(*filoni, [](ScrittoreJson& w, const auto& r) { filone_campi(w, r); });
}

Result<Json> crea_filone(const ArgsCreaFilone& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_filone(c->db, c->project_id, a.filone);
  if (!id) return errore(id.error());
  // The new id is the whole result, a bare JSON value with no object around it.
  return Json(*id);
}

Result<Json> assegna_task_a_filone(const ArgsAssegnaTaskAFilone& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  // An empty filone_id is passed on as it is; this function gives it no meaning of its own.
  auto r = collega_task_a_filone(c->db, c->project_id, a.task_uid, a.filone_id);
  if (!r) return errore(r.error());
  return Json(nullptr);
}

Result<TestoJson> elenco_gate(const ArgsElencoGate& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto gate = elenca_gate(c->db, c->project_id);
  if (!gate) return errore(gate.error());
  return scrivi_lista(*gate, [](ScrittoreJson& w, const auto& r) { gate_campi(w, r); });
}

Result<Json> crea_gate(const ArgsCreaGate& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto id = inserisci_gate(c->db, c->project_id, a.gate);
  if (!id) return errore(id.error());
  return Json(*id);
}
