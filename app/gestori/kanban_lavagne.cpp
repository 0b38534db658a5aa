// Boards, columns and the link of a task to a board.
#include "app/gestori/comune.h"
#include "app/gestori/kanban.h"
#include "app/gestori/valori_json.h"
#include "evm-db/kanban/lavagne.h"

namespace {

Json lavagna_json(const LavagnaKanban& l) {
  Json j = Json::object();
  j["id"] = l.id;
  j["nome"] = l.nome;
  return j;
}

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

Result<ArgsKanbanCreaLavagna> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsKanbanCreaLavagna>) {
  ArgsKanbanCreaLavagna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.nome, l.testo("nome"), m)) return errore(m);
  return a;
}

Result<ArgsKanbanRinominaLavagna> decodifica(const LettoreArgomenti& l,
                                             std::type_identity<ArgsKanbanRinominaLavagna>) {
  ArgsKanbanRinominaLavagna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.id, l.intero("id"), m) ||
      !prendi(a.nome, l.testo("nome"), m)) {
    return errore(m);
  }
  return a;
}

Result<ArgsKanbanEliminaLavagna> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsKanbanEliminaLavagna>) {
  ArgsKanbanEliminaLavagna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.id, l.intero("id"), m)) return errore(m);
  return a;
}

Result<ArgsKanbanAssegnaLavagna> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsKanbanAssegnaLavagna>) {
  ArgsKanbanAssegnaLavagna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.uid, l.testo("uid"), m) ||
      !prendi(a.board_id, l.intero_opz("boardId"), m)) {
    return errore(m);
  }
  return a;
}

Result<ArgsKanbanColonne> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsKanbanColonne>) {
  ArgsKanbanColonne a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.board_id, l.intero("boardId"), m)) return errore(m);
  return a;
}

Result<ArgsKanbanCreaColonna> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsKanbanCreaColonna>) {
  ArgsKanbanCreaColonna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.board_id, l.intero("boardId"), m) ||
      !prendi(a.nome, l.testo("nome"), m) || !prendi(a.is_done, l.flag("isDone"), m)) {
    return errore(m);
  }
  return a;
}

Result<ArgsKanbanRinominaColonna> decodifica(const LettoreArgomenti& l,
                                             std::type_identity<ArgsKanbanRinominaColonna>) {
  ArgsKanbanRinominaColonna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.id, l.intero("id"), m) ||
      !prendi(a.nome, l.testo("nome"), m) || !prendi(a.is_done, l.flag("isDone"), m) ||
      !prendi(a.wip_limit, l.intero_opz("wipLimit"), m)) {
    return errore(m);
  }
  return a;
}

Result<ArgsKanbanRiordinaColonne> decodifica(const LettoreArgomenti& l,
                                             std::type_identity<ArgsKanbanRiordinaColonne>) {
  ArgsKanbanRiordinaColonne a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.board_id, l.intero("boardId"), m) ||
      !prendi(a.ordine, l.lista_interi("ordine"), m)) {
    return errore(m);
  }
  return a;
}

Result<ArgsKanbanEliminaColonna> decodifica(const LettoreArgomenti& l, std::type_identity<ArgsKanbanEliminaColonna>) {
  ArgsKanbanEliminaColonna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.id, l.intero("id"), m)) return errore(m);
  return a;
}

Result<ArgsKanbanImpostaColoreColonna> decodifica(const LettoreArgomenti& l,
                                                  std::type_identity<ArgsKanbanImpostaColoreColonna>) {
  ArgsKanbanImpostaColoreColonna a;
  std::string m;
  if (!prendi(a.percorso, l.testo("percorso"), m) || !prendi(a.id, l.intero("id"), m) ||
      !prendi(a.colore, l.testo_opz("colore"), m)) {
    return errore(m);
  }
  return a;
}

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

Result<Json> kanban_rinomina_colonna(const ArgsKanbanRinominaColonna& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction&) {
    return aggiorna_colonna(c.db, c.project_id, a.id, a.nome, a.is_done, a.wip_limit);
  });
}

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
