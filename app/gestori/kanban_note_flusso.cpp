// Notes on sub-task cards, and the flow periods of the project.
#include "app/gestori/comune.h"
#include "app/gestori/kanban.h"
#include "app/gestori/valori_json.h"
#include "evm-db/kanban/flusso.h"
#include "evm-db/kanban/note.h"

namespace {

// The creation time is assigned directly, while the author's name and the edit time may be absent
// and go through opz_json.
Json nota_json(const NotaSottotask& n) {
  Json j = Json::object();
  j["id"] = n.id;
  j["contenuto"] = n.contenuto;
  j["creatoDaNome"] = opz_json(n.creato_da_nome);
  j["creatoIl"] = n.creato_il;
  j["modificatoIl"] = opz_json(n.modificato_il);
  return j;
}

// The two ends of the period are plain values. The three measures are optional one by one, so a
// period can carry a throughput and no cycle time, for example.
Json periodo_json(const PeriodoFlusso& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["inizioPeriodo"] = p.inizio;
  j["finePeriodo"] = p.fine;
  j["throughput"] = opz_json(p.throughput);
  j["cycleTimeGiorni"] = opz_json(p.cycle_time_giorni);
  j["wipOsservato"] = opz_json(p.wip_osservato);
  return j;
}

}  // namespace

// The notes are read for one card at a time, in the order the query returns them; a card without
// notes gives an empty array.
Result<Json> kanban_note_sottotask(const ArgsKanbanNoteSottotask& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto note = note_sottotask(c->db, c->project_id, a.subtask_id);
  if (!note) return errore(note.error());
  Json out = Json::array();
  for (const auto& n : *note) out.push_back(nota_json(n));
  return out;
}

// Only creation hands over attore_id. The edit and delete handlers below name a note by project
// and note id alone.
Result<Json> kanban_crea_nota_sottotask(const ArgsKanbanCreaNotaSottotask& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) -> Result<Json> {
    auto id = inserisci_nota_sottotask(c.db, c.project_id, a.attore_id, a.subtask_id, a.contenuto);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> kanban_modifica_nota_sottotask(const ArgsKanbanModificaNotaSottotask& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return modifica_nota_sottotask(c.db, c.project_id, a.id, a.contenuto);
  });
}

Result<Json> kanban_elimina_nota_sottotask(const ArgsKanbanEliminaNotaSottotask& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return elimina_nota_sottotask(c.db, c.project_id, a.id);
  });
}

// The periods belong to the project as a whole, so unlike the column list no board id takes part.
Result<Json> flusso_elenco(const ArgsFlussoElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto periodi = elenca_periodi_flusso(c->db, c->project_id);
  if (!periodi) return errore(periodi.error());
  Json out = Json::array();
  for (const auto& p : *periodi) out.push_back(periodo_json(p));
  return out;
}

Result<Json> crea_periodo_flusso(const ArgsCreaPeriodoFlusso& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) -> Result<Json> {
    // The record is filled by position: start, end, throughput, cycle time, observed WIP. The
    // order must follow that of its fields, since swapping two of the same type would still
    // compile.
    auto id = inserisci_periodo_flusso(
        c.db, c.project_id, {a.inizio_periodo, a.fine_periodo, a.throughput, a.cycle_time_giorni, a.wip_osservato});
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

// The lambda passes the database call's result on as it is, so a failed removal comes back to the
// caller as the error.
Result<Json> elimina_periodo_flusso(const ArgsEliminaPeriodoFlusso& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return rimuovi_periodo_flusso(c.db, c.project_id, a.id);
  });
}
