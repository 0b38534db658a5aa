// Boards, columns and the link of a task to a board.
#include "app/gestori/comune.h"
#include "app/gestori/kanban.h"
#include "app/gestori/valori_json.h"
#include "evm-db/kanban/lavagne.h"

namespace {

// Only the id and the name reach the reply. A field added to the board record stays out of it
// until it gets a key here.
Json lavagna_json(const LavagnaKanban& l) {
  Json j = Json::object();
  j["id"] = l.id;
  j["nome"] = l.nome;
  return j;
}

// The keys are part of the reply and differ from the field names (is_done becomes isDone), so a
// field can be renamed here without touching what the page reads. The colour and the WIP limit go
// through opz_json because a column may have neither.
Json colonna_json(const ColonnaKanban& c) {
  Json j = Json::object();
  j["id"] = c.id;
  j["nome"] = c.nome;
  j["posizione"] = c.posizione;
  j["isDone"] = c.is_done;
  j["colore"] = opz_json(c.colore);
  j["wipLimit"] = opz_json(c.wip_limit);
  return j;
}

}  // namespace

// A plain read without a transaction. The records keep the order elenca_lavagne gives them, and a
// project with no boards yields an empty array, not null.
Result<Json> kanban_lavagne(const ArgsKanbanLavagne& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto lavagne = elenca_lavagne(c->db, c->project_id);
  if (!lavagne) return errore(lavagne.error());
  Json out = Json::array();
  for (const auto& l : *lavagne) out.push_back(lavagna_json(l));
  return out;
}

Result<Json> kanban_crea_lavagna(const ArgsKanbanCreaLavagna& a) {
  // in_transazione is used where the reply carries a value, here the new id. The lambda spells out
  // its return type because the error and the Json are different types, from which none could be
  // deduced.
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) -> Result<Json> {
    auto id = inserisci_lavagna(c.db, c.project_id, a.nome);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

Result<Json> kanban_rinomina_lavagna(const ArgsKanbanRinominaLavagna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return rinomina_lavagna(c.db, c.project_id, a.id, a.nome);
  });
}

Result<Json> kanban_elimina_lavagna(const ArgsKanbanEliminaLavagna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return elimina_lavagna(c.db, c.project_id, a.id);
  });
}

// The task is named by its uid while the board is named by its id.
Result<Json> kanban_assegna_lavagna(const ArgsKanbanAssegnaLavagna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return assegna_lavagna(c.db, c.project_id, a.uid, a.board_id);
  });
}

Result<Json> kanban_colonne(const ArgsKanbanColonne& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto colonne = elenca_colonne(c->db, c->project_id, a.board_id);
  if (!colonne) return errore(colonne.error());
  Json out = Json::array();
  for (const auto& col : *colonne) out.push_back(colonna_json(col));
  return out;
}

Result<Json> kanban_crea_colonna(const ArgsKanbanCreaColonna& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) -> Result<Json> {
    auto id = inserisci_colonna(c.db, c.project_id, a.board_id, a.nome, a.is_done);
    if (!id) return errore(id.error());
    return Json(*id);
  });
}

// The done flag and the WIP limit travel with the name in the same update, so a request meant to
// change only the name still carries values for the other two. The colour is not among them: it
// has its own handler.
Result<Json> kanban_rinomina_colonna(const ArgsKanbanRinominaColonna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return aggiorna_colonna(c.db, c.project_id, a.id, a.nome, a.is_done, a.wip_limit);
  });
}

// The whole order goes down in a single call inside one transaction, with no loop over the columns
// here.
Result<Json> kanban_riordina_colonne(const ArgsKanbanRiordinaColonne& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return riordina_colonne(c.db, c.project_id, a.board_id, a.ordine);
  });
}

Result<Json> kanban_elimina_colonna(const ArgsKanbanEliminaColonna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return elimina_colonna(c.db, c.project_id, a.id);
  });
}

Result<Json> kanban_imposta_colore_colonna(const ArgsKanbanImpostaColoreColonna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return imposta_colore_colonna(c.db, c.project_id, a.id, a.colore);
  });
}
