#include "app/gestori/pianificazione.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/gantt.h"
#include "evm-db/pianificazione/predecessori.h"
#include "evm-db/pianificazione/rinumera.h"

namespace {

Json riga_gantt_json(const RigaGantt& g) {
  const TaskPiano& t = g.task;
  Json j = Json::object();
  j["id"] = t.id;
  j["uid"] = t.uid;
  j["nome"] = t.nome;
  j["wbs"] = opz_json(t.wbs);
  j["inizio"] = opz_json(t.inizio);
  j["fine"] = opz_json(t.fine);
  j["inizioBaseline"] = opz_json(g.inizio_baseline);
  j["fineBaseline"] = opz_json(g.fine_baseline);
  j["durataGiorni"] = opz_json(t.durata_giorni);
  j["critico"] = t.critico;
  j["riepilogo"] = t.riepilogo;
  j["milestone"] = t.milestone;
  j["pct"] = g.pct;
  j["predecessori"] = g.predecessori;
  j["livello"] = g.livello;
  return j;
}

}  // namespace

Result<Json> task_rinumera(const ArgsTaskRinumera& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto n = rinumera_task(c.db, tx, c.project_id, a.ordine);
    if (!n) return errore(n.error());
    return Json(*n);
  });
}

Result<Json> task_imposta_predecessori(const ArgsTaskImpostaPredecessori& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_predecessori(c.db, tx, c.project_id, a.id, a.predecessori);
  });
}

Result<Json> gantt_elenco(const ArgsGanttElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_gantt(c->db, c->project_id, a.baseline_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const auto& g : *righe) out.push_back(riga_gantt_json(g));
  return out;
}
