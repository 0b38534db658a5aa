#include "app/gestori/task.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/task_modifica.h"

namespace {


}  // namespace

Json serializza_riga_task(const RigaTask& t) {
  Json j = Json::object();
  j["id"] = t.id;
  j["uid"] = t.uid;
  j["nome"] = t.nome;
  j["wbs"] = opz_json(t.wbs);
  j["inizio"] = opz_json(t.inizio);
  j["fine"] = opz_json(t.fine);
  j["durataGiorni"] = opz_json(t.durata_giorni);
  j["milestone"] = t.milestone;
  j["riepilogo"] = t.riepilogo;
  return j;
}

Result<Json> crea_task(const ArgsCreaTask& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    const NuovoTask nuovo{a.input.nome,  a.input.codice_wbs,    a.input.inizio,
                          a.input.fine, a.input.durata_giorni, a.input.milestone};
    auto riga = inserisci_task(c.db, tx, c.project_id, nuovo);
    if (!riga) return errore(riga.error());
    return serializza_riga_task(*riga);
  });
}

Result<Json> elenca_task(const ArgsElencaTask& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenco_task(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& r : *righe) out.push_back(serializza_riga_task(r));
  return out;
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

Result<Json> task_imposta_padre(const ArgsTaskImpostaPadre& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_padre_task(c.db, tx, c.project_id, a.id, a.padre_uid);
  });
}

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
