/*
 * Handlers for the task commands. Creating a task and listing tasks share one field function, so a
 * row has the same keys in both replies. The setters and the deletion are thin: each passes the
 * task id and its new values to one core function inside scrivi_in_transazione. No values are
 * checked here, so any refusal comes from the core or the helper as an error.
 */
#include "app/gestori/task.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/task_modifica.h"

namespace {


}  // namespace

// The single list of a task row's reply keys. It runs with ComponiJson for one row as a value and
// with ScrittoreJson for the list, so both must accept the type of each field.
template <class S>
void serializza_riga_task_campi(S& s, const RigaTask& t) {
  s.campo("id", t.id);
  s.campo("uid", t.uid);
  s.campo("nome", t.nome);
  s.campo("wbs", t.wbs);
  s.campo("inizio", t.inizio);
  s.campo("fine", t.fine);
  s.campo("durataGiorni", t.durata_giorni);
  s.campo("milestone", t.milestone);
  s.campo("riepilogo", t.riepilogo);
}

Json serializza_riga_task(const RigaTask& t) {
  ComponiJson componi;
  serializza_riga_task_campi(componi, t);
  // Moving `componi` makes its member `j` movable too, so the built Json is moved out and not
  // copied.
  return std::move(componi).j;
}

Result<Json> crea_task(const ArgsCreaTask& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    // NuovoTask is filled by position: name, WBS code, start, end, duration, milestone. A change
    // in the order of its members must be repeated here.
    const NuovoTask nuovo{a.input.nome,  a.input.codice_wbs,    a.input.inizio,
                          a.input.fine, a.input.durata_giorni, a.input.milestone};
    auto riga = inserisci_task(c.db, tx, c.project_id, nuovo);
    if (!riga) return errore(riga.error());
    // The reply is built from the row the core returns, not from the input, so it shows the task
    // as the insert reported it.
    return serializza_riga_task(*riga);
  });
}

// Counts first, then visits the rows and writes each to `w`. An error in opening or counting
// returns before `w` is used.
Result<void> elenca_task(const ArgsElencaTask& a, ScrittoreJson& w) {
  auto c = apri_connessione_elenco(a.percorso);
  if (!c) return errore(c.error());
  auto n = conta_task_progetto(c->db, c->project_id);
  if (!n) return errore(n.error());
  return scrivi_visitando(w, [&](const auto& f) { return visita_elenco_task(c->db, c->project_id, f); },
                          [](ScrittoreJson& w, const auto& r) { serializza_riga_task_campi(w, r); },
                          static_cast<std::size_t>(*n));
}

Result<Json> task_imposta_nome(const ArgsTaskImpostaNome& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_nome_task(c.db, tx, c.project_id, a.id, a.nome);
  });
}

Result<Json> task_imposta_wbs(const ArgsTaskImpostaWbs& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_wbs_task(c.db, tx, c.project_id, a.id, a.codice_wbs);
  });
}

Result<Json> task_imposta_metodo_ev(const ArgsTaskImpostaMetodoEv& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_metodo_ev_task(c.db, tx, c.project_id, a.id, a.metodo_ev);
  });
}

Result<Json> task_imposta_critico(const ArgsTaskImpostaCritico& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_critico_task(c.db, tx, c.project_id, a.id, a.critico);
  });
}

Result<Json> task_imposta_milestone(const ArgsTaskImpostaMilestone& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_milestone_task(c.db, tx, c.project_id, a.id, a.milestone);
  });
}

// The task is given by numeric id and its parent by uid; an empty optional is handed on unchanged.
Result<Json> task_imposta_padre(const ArgsTaskImpostaPadre& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_padre_task(c.db, tx, c.project_id, a.id, a.padre_uid);
  });
}

// Start and end go to the core in one call and so change within the same transaction.
Result<Json> task_imposta_pianificazione(const ArgsTaskImpostaPianificazione& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_pianificazione_task(c.db, tx, c.project_id, a.id, a.inizio, a.fine);
  });
}

Result<Json> task_imposta_durata(const ArgsTaskImpostaDurata& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_durata_task(c.db, tx, c.project_id, a.id, a.durata);
  });
}

Result<Json> task_elimina(const ArgsTaskElimina& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return elimina_task(c.db, tx, c.project_id, a.id);
  });
}
