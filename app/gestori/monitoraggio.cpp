#include "app/gestori/monitoraggio.h"

#include "app/gestori/valori_json.h"
#include "evm-db/apertura.h"

namespace {

// Writes the `anomalie` key: the quick checks in list order.
void anomalie_in_json(Json& j, const std::vector<AnomaliaDashboard>& anomalie) {
  Json lista = Json::array();
  for (const AnomaliaDashboard& a : anomalie) {
    Json v = Json::object();
    v["uid"] = a.uid;
    v["nome"] = a.nome;
    v["messaggio"] = a.messaggio;
    lista.push_back(std::move(v));
  }
  j["anomalie"] = std::move(lista);
}

}  // namespace

Json snapshot_info_json(const SnapshotInfo& s) {
  Json j = Json::object();
  j["id"] = s.id;
  j["statusDate"] = s.status_date;
  j["label"] = opz_json(s.label);
  j["source"] = s.source;
  j["state"] = s.state;
  j["finalOverrideBy"] = opz_json(s.final_override_by);
  j["finalOverrideReason"] = opz_json(s.final_override_reason);
  return j;
}

Json riga_task_evm_json(const RigaTaskEvm& r) {
  Json j = Json::object();
  j["id"] = r.id;
  j["uid"] = r.uid;
  j["nome"] = r.nome;
  j["wbs"] = opz_json(r.wbs);
  j["filone"] = opz_json(r.filone);
  j["metodoEv"] = opz_json(r.metodo_ev);
  j["inizioPianificato"] = opz_json(r.inizio_pianificato);
  j["finePianificata"] = opz_json(r.fine_pianificata);
  j["inizioBaseline"] = opz_json(r.inizio_baseline);
  j["fineBaseline"] = opz_json(r.fine_baseline);
  j["pctReale"] = opz_json(r.pct_reale);
  j["floatDays"] = opz_json(r.float_days);
  j["critico"] = r.critico;
  j["riepilogo"] = r.riepilogo;
  j["milestone"] = r.milestone;
  j["kanbanBoardId"] = opz_json(r.kanban_board_id);
  j["kanbanBoardNome"] = opz_json(r.kanban_board_nome);
  j["predecessori"] = r.predecessori;
  j["durataGiorni"] = opz_json(r.durata_giorni);
  j["padreUid"] = opz_json(r.padre_uid);
  return j;
}

Json dati_dashboard_json(const DatiDashboard& d) {
  Json j = Json::object();
  j["taskTotali"] = d.task_totali;
  j["taskCritici"] = d.task_critici;
  j["milestone"] = d.milestone;
  j["bacTotale"] = opz_json(d.bac_totale);
  j["avanzamentoMedioPct"] = opz_json(d.avanzamento_medio_pct);
  j["dataDiStato"] = opz_json(d.data_di_stato);
  anomalie_in_json(j, d.anomalie);
  return j;
}

// Takes the data by value, so its texts move into the reply instead of being copied.
Json dati_monitoraggio_json(DatiMonitoraggio d) {
  Json wbs = Json::array();
  for (BudgetWbs& w : d.wbs) {
    Json v = Json::object();
    v["codice"] = std::move(w.codice);
    v["budget"] = opz_json(w.budget);
    wbs.push_back(std::move(v));
  }
  Json task = Json::array();
  for (TaskMonitoraggio& t : d.task) {
    Json v = Json::object();
    v["uid"] = std::move(t.uid);
    v["wbs"] = opz_json(t.wbs);
    v["filone"] = opz_json(t.filone);
    v["riepilogo"] = t.riepilogo;
    v["inizio"] = opz_json(t.inizio);
    v["fine"] = opz_json(t.fine);
    v["costoBaseline"] = t.costo_baseline;
    task.push_back(std::move(v));
  }
  Json snapshot = Json::array();
  for (SnapshotMonitoraggio& s : d.snapshot) {
    Json righe = Json::array();
    righe.get_ref<Json::array_t&>().reserve(s.righe.size());
    for (ValoreSnapshotTask& r : s.righe) {
      Json v = Json::object();
      v["uid"] = std::move(r.uid);
      v["pct"] = r.pct;
      v["ac"] = r.ac;
      righe.push_back(std::move(v));
    }
    Json v = Json::object();
    v["data"] = std::move(s.data);
    v["etichetta"] = opz_json(s.etichetta);
    v["sorgente"] = std::move(s.sorgente);
    v["righe"] = std::move(righe);
    // The snapshot's id, after the listed keys: two snapshots of one date are told apart by it on the screens.
    v["id"] = s.id;
    snapshot.push_back(std::move(v));
  }
  Json checkpoint = Json::array();
  for (const CheckpointProgetto& c : d.checkpoint) {
    Json v = Json::object();
    v["data"] = c.date;
    v["nota"] = opz_json(c.note);
    v["pctPianificato"] = opz_json(c.pct_planned);
    v["pctReale"] = opz_json(c.pct_actual);
    v["ac"] = opz_json(c.ac);
    checkpoint.push_back(std::move(v));
  }
  Json j = Json::object();
  j["wbs"] = std::move(wbs);
  j["task"] = std::move(task);
  j["snapshot"] = std::move(snapshot);
  j["checkpoint"] = std::move(checkpoint);
  return j;
}

Result<Json> snapshot_elenco(const ArgsSnapshotElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto elenco = elenca_snapshot(c->db, c->project_id);
  if (!elenco) return errore(elenco.error());
  Json out = Json::array();
  for (const SnapshotInfo& s : *elenco) out.push_back(snapshot_info_json(s));
  return out;
}

Result<Json> task_evm_elenco(const ArgsTaskEvmElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto righe = elenca_task_evm(c->db, c->project_id);
  if (!righe) return errore(righe.error());
  Json out = Json::array();
  for (const RigaTaskEvm& r : *righe) out.push_back(riga_task_evm_json(r));
  return out;
}

Result<Json> dashboard(const ArgsDashboard& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto d = dati_dashboard(c->db, c->project_id);
  if (!d) return errore(d.error());
  return dati_dashboard_json(*d);
}

Result<Json> dati_monitoraggio(const ArgsDatiMonitoraggio& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto d = leggi_dati_monitoraggio(c->db, c->project_id);
  if (!d) return errore(d.error());
  return dati_monitoraggio_json(std::move(*d));
}
