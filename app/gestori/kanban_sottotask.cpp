// Sub-task cards: list, create, edit, delete, colour, move, and the effort summary of a board.
#include "app/gestori/comune.h"
#include "app/gestori/kanban.h"
#include "app/gestori/valori_json.h"
#include "evm-db/kanban/sottotask.h"

namespace {

// Each card repeats the uid and name of its task, so the reader needs no second lookup to label
// it. Only the number of notes is given; their text is read separately.
Json sottotask_json(const SottotaskKanban& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["taskUid"] = s.task_uid;
  j["taskNome"] = s.task_nome;
  j["colonnaId"] = s.colonna_id;
  j["nome"] = s.nome;
  j["puntiEffort"] = s.punti_effort;
  j["posizione"] = s.posizione;
  j["colore"] = opz_json(s.colore);
  j["numeroNote"] = s.numero_note;
  return j;
}

// Points are sent as they are, with no share worked out: 3 points done out of 8 arrive as 3 and 8.
// A total of zero therefore causes no division here, but a reader computing a percentage has to
// handle it.
Json riepilogo_json(const RiepilogoEffortTask& r) {
  Json j = Json::object();
  j["taskUid"] = r.task_uid;
  j["taskNome"] = r.task_nome;
  j["puntiTotali"] = r.punti_totali;
  j["puntiCompletati"] = r.punti_completati;
  return j;
}

}  // namespace

Result<Json> kanban_sottotask_elenco(const ArgsKanbanSottotaskElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto carte = sottotask_elenco(c->db, c->project_id, a.board_id);
  if (!carte) return errore(carte.error());
  Json out = Json::array();
  for (const auto& s : *carte) out.push_back(sottotask_json(s));
  return out;
}

Result<Json> kanban_crea_sottotask(const ArgsKanbanCreaSottotask& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) -> Result<Json> {
    // Filled by position: task, column, name, effort points. Neither a position nor a colour is
    // passed for the new card.
    auto id = inserisci_sottotask(c.db, c.project_id, {a.task_uid, a.colonna_id, a.nome, a.punti_effort});
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> kanban_sposta_sottotask(const ArgsKanbanSpostaSottotask& a) {
  // The move takes two steps in one transaction: the first works out the move from the card and
  // the target column, the second carries it out. The first must succeed before its result is
  // dereferenced, and it is the only one given the project id, so it cannot be skipped.
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<void> {
    auto mossa = prepara_spostamento(c.db, c.project_id, a.id, a.colonna_id);
    if (!mossa) return errore(mossa.error());
    return sposta_sottotask(c.db, tx, a.id, *mossa, a.colonna_id, a.indice);
  });
}

// Name and effort are passed together; column and colour change through their own handlers.
Result<Json> kanban_modifica_sottotask(const ArgsKanbanModificaSottotask& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return aggiorna_sottotask(c.db, c.project_id, a.id, a.nome, a.punti_effort);
  });
}

Result<Json> kanban_elimina_sottotask(const ArgsKanbanEliminaSottotask& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return elimina_sottotask(c.db, c.project_id, a.id);
  });
}

Result<Json> kanban_imposta_colore_sottotask(const ArgsKanbanImpostaColoreSottotask& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return imposta_colore_sottotask(c.db, c.project_id, a.id, a.colore);
  });
}

Result<Json> kanban_riepilogo_effort(const ArgsKanbanRiepilogoEffort& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = riepilogo_effort(c->db, c->project_id, a.board_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(riepilogo_json(r));
  return out;
}
