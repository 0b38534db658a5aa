/*
 * Answers the read-only project views by opening a connection from the request's path, querying by
 * project id and returning the first error met. The snapshot list and the dashboard are read in
 * full before their reply is formed, while the task list and the monitoring data go to a
 * ScrittoreJson row by row as the query visits them. In those two an error can therefore arrive
 * after part of the reply is written, and the returned Result, not the text, tells whether it is
 * complete. Lists are preceded by an estimate of their elements, taken from counts read first.
 */
#include "app/gestori/monitoraggio.h"

#include <algorithm>

#include "app/gestori/valori_json.h"
#include "app/gestori/variazioni_snapshot.h"
#include "evm-db/apertura.h"
#include "evm-db/pianificazione/task.h"

namespace {

// Writes the `anomalie` key: the quick checks in list order.
void anomalie_in_json(Json& j, const std::vector<AnomaliaDashboard>& anomalie) {
  // With no anomalies the key is still written, holding an empty array.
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

// One list of keys serves two targets: ComponiJson builds a tree for snapshot_info_json and
// ScrittoreJson writes text for snapshot_elenco. A key added here appears in both, and S only
// needs a campo(name, value) method.
template <class S>
void snapshot_info_campi(S& s, const SnapshotInfo& info) {
  s.campo("id", info.id);
  s.campo("statusDate", info.status_date);
  s.campo("label", info.label);
  s.campo("source", info.source);
  s.campo("state", info.state);
  s.campo("finalOverrideBy", info.final_override_by);
  s.campo("finalOverrideReason", info.final_override_reason);
}

Json snapshot_info_json(const SnapshotInfo& info) {
  ComponiJson componi;
  snapshot_info_campi(componi, info);
  // Taking j from the moved object moves the tree out instead of copying it, so componi must not
  // be used afterwards.
  return std::move(componi).j;
}

// Opens and closes its own object, unlike snapshot_info_campi, which writes only the fields. The
// caller must already be at a place where a value may stand, such as inside an open list.
void scrivi_riga_task_evm(ScrittoreJson& w, const RigaTaskEvm& r) {
  w.inizio_oggetto();
  w.campo("id", r.id);
  w.campo("uid", r.uid);
  w.campo("nome", r.nome);
  w.campo("wbs", r.wbs);
  w.campo("filone", r.filone);
  w.campo("metodoEv", r.metodo_ev);
  w.campo("inizioPianificato", r.inizio_pianificato);
  w.campo("finePianificata", r.fine_pianificata);
  w.campo("inizioBaseline", r.inizio_baseline);
  w.campo("fineBaseline", r.fine_baseline);
  w.campo("pctReale", r.pct_reale);
  w.campo("floatDays", r.float_days);
  w.campo("critico", r.critico);
  w.campo("riepilogo", r.riepilogo);
  w.campo("milestone", r.milestone);
  w.campo("kanbanBoardId", r.kanban_board_id);
  w.campo("kanbanBoardNome", r.kanban_board_nome);
  w.campo("predecessori", r.predecessori);
  w.campo("durataGiorni", r.durata_giorni);
  w.campo("padreUid", r.padre_uid);
  w.fine_oggetto();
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

Result<TestoJson> snapshot_elenco(const ArgsSnapshotElenco& a) {
  auto c = apri_connessione(a.percorso);
  if (!c) return errore(c.error());
  auto elenco = elenca_snapshot(c->db, c->project_id);
  if (!elenco) return errore(elenco.error());
  return scrivi_lista(*elenco, [](ScrittoreJson& w, const auto& r) { snapshot_info_campi(w, r); });
}

Result<void> task_evm_elenco(const ArgsTaskEvmElenco& a, ScrittoreJson& w) {
  // The limit is checked before the database is opened, so a refused one costs no connection and
  // writes nothing.
  if (auto l = verifica_limite(a.limite); !l) return errore(l.error());
  auto c = apri_connessione_elenco(a.percorso);
  if (!c) return errore(c.error());
  auto n = conta_task_progetto(c->db, c->project_id);
  if (!n) return errore(n.error());
  // With a limit the list is wrapped in a page object. This condition and the one before
  // fine_pagina must stay the same, or the reply would be left unbalanced.
  if (a.limite) inizio_pagina(w);
  w.inizio_lista();
  w.prevedi_elementi(static_cast<std::size_t>(a.limite ? std::min(*a.limite, *n) : *n));
  auto r = visita_task_evm(
      c->db, c->project_id,
      [&](const RigaTaskEvm& riga) {
        scrivi_riga_task_evm(w, riga);
        w.elemento_scritto();
      },
      a.limite);
  if (!r) return errore(r.error());
  w.fine_lista();
  // The total is the project's full task count, not the rows written: with 1200 tasks and a limit
  // of 50, the list has 50 rows and the total is 1200.
  if (a.limite) fine_pagina(w, *n);
  return {};
}

Result<Json> dashboard(const ArgsDashboard& a) {
  auto c = apri_connessione_elenco(a.percorso);
  if (!c) return errore(c.error());
  auto d = dati_dashboard(c->db, c->project_id);
  if (!d) return errore(d.error());
  return dati_dashboard_json(*d);
}

// Written as it is read: the values of every snapshot of a large project are most of the reply, and holding them as
// records and then as a JSON tree took several times the reply's size.
Result<void> dati_monitoraggio(const ArgsDatiMonitoraggio& a, ScrittoreJson& w) {
  auto c = apri_connessione_mappata(a.percorso);
  if (!c) return errore(c.error());
  // Both counts are read before the first write, so their errors leave the reply untouched.
  auto n_task = conta_task_progetto(c->db, c->project_id);
  if (!n_task) return errore(n_task.error());
  auto n_snapshot = conta_snapshot_progetto(c->db, c->project_id);
  if (!n_snapshot) return errore(n_snapshot.error());
  w.inizio_oggetto();
  w.chiave("wbs");
  w.inizio_lista();
  auto r = visita_budget_wbs(c->db, c->project_id, [&](const BudgetWbs& b) {
    w.inizio_oggetto();
    w.campo("codice", b.codice);
    w.campo("budget", b.budget);
    w.fine_oggetto();
  });
  if (!r) return errore(r.error());
  w.fine_lista();
  w.chiave("task");
  w.inizio_lista();
  // Sized by the task rows, then again by the snapshots' values, which are most of the reply: at most one per task
  // and snapshot.
  w.prevedi_elementi(static_cast<std::size_t>(*n_task));
  // Stays empty unless changes were asked for, and its presence selects the output form further
  // down. It has to see all the tasks before the first snapshot is visited.
  std::optional<VariazioniSnapshot> variazioni;
  if (a.variazioni) variazioni.emplace();
  r = visita_task_monitoraggio(c->db, c->project_id, [&](const TaskMonitoraggio& t) {
    // Called once for each row written and in the same order, because the changes name a task by
    // its position in this list.
    if (variazioni) variazioni->task(t.uid);
    w.inizio_oggetto();
    w.campo("uid", t.uid);
    w.campo("wbs", t.wbs);
    w.campo("filone", t.filone);
    w.campo("riepilogo", t.riepilogo);
    w.campo("inizio", t.inizio);
    w.campo("fine", t.fine);
    w.campo("costoBaseline", t.costo_baseline);
    w.fine_oggetto();
    w.elemento_scritto();
  });
  if (!r) return errore(r.error());
  w.fine_lista();
  // Each uid as JSON text, encoded once: a task's uid comes back in every snapshot.
  auto task = leggi_uid_task(c->db, c->project_id);
  if (!task) return errore(task.error());
  // Runs parallel to task->uid: the indices in a snapshot's v.task pick the same task in both
  // vectors.
  std::vector<std::string> uid_json;
  uid_json.reserve(task->uid.size());
  for (const std::string& u : task->uid) uid_json.push_back(ScrittoreJson::testo_json(u));
  // One memory for each column of numbers, sized by task and kept outside the visitor so that it
  // lasts from one snapshot to the next.
  MemoriaNumeri memoria_pct(task->uid.size()), memoria_ac(task->uid.size());
  w.chiave("snapshot");
  w.inizio_lista();
  const std::optional<SnapshotDiUnaData> solo =
      a.solo_data ? std::optional(SnapshotDiUnaData{a.snapshot_id}) : std::nullopt;
  // One date needs at most two snapshots, the chosen one and the newest. With 300 tasks and 40
  // snapshots, one date as small objects is sized at 300 * 2 = 600 elements, in columns at 2, and
  // the whole series in columns at 40.
  const int64_t snapshot_scritti = solo ? std::min<int64_t>(*n_snapshot, 2) : *n_snapshot;
  // In columns, or as changes, a snapshot is written whole, and counts as one element.
  w.prevedi_elementi(static_cast<std::size_t>(a.colonne || variazioni ? snapshot_scritti : *n_task * snapshot_scritti));
  r = visita_snapshot_monitoraggio(
      c->db, c->project_id, *task,
      [&](const SnapshotMonitoraggio& s, const ColonneSnapshot& v) {
        w.inizio_oggetto();
        w.campo("data", s.data);
        w.campo("etichetta", s.etichetta);
        w.campo("sorgente", s.sorgente);
        w.chiave("righe");
        // Changes win over columns when both flags are set.
        if (variazioni) {
          // The whole snapshot is fed in before it is written, since the changes are relative to
          // the snapshot before it; the order of the visits therefore matters.
          for (std::size_t i = 0; i < v.task.size(); ++i) variazioni->riga(task->uid[v.task[i]], v.pct[i], v.ac[i]);
          variazioni->scrivi(w);
          w.elemento_scritto();
        } else if (a.colonne) {
          w.inizio_oggetto();
          w.chiave("uid");
          w.inizio_lista();
          // This list and the two after it all follow v.task, which keeps the k-th uid, pct and ac
          // on the same task.
          for (uint32_t t : v.task) w.valore_json(uid_json[t]);
          w.fine_lista();
          w.chiave("pct");
          w.lista_numeri(v.pct, v.task, memoria_pct);
          w.chiave("ac");
          w.lista_numeri(v.ac, v.task, memoria_ac);
          w.fine_oggetto();
          w.elemento_scritto();
        } else {
          w.inizio_lista();
          for (std::size_t i = 0; i < v.task.size(); ++i) {
            w.inizio_oggetto();
            w.chiave("uid");
            w.valore_json(uid_json[v.task[i]]);
            w.campo("pct", v.pct[i]);
            w.campo("ac", v.ac[i]);
            w.fine_oggetto();
            // Here every row counts as an element, matching the estimate of tasks times snapshots.
            w.elemento_scritto();
          }
          w.fine_lista();
        }
        // The snapshot's id, after the listed keys: two snapshots of one date are told apart by it on the screens.
        w.campo("id", s.id);
        w.fine_oggetto();
      },
      solo);
  if (!r) return errore(r.error());
  w.fine_lista();
  // Unlike the parts above, the checkpoints are collected in full before their key is written.
  auto checkpoint = raccogli_checkpoint_progetto(c->db, c->project_id);
  if (!checkpoint) return errore(checkpoint.error());
  w.chiave("checkpoint");
  w.inizio_lista();
  for (const CheckpointProgetto& k : *checkpoint) {
    w.inizio_oggetto();
    w.campo("data", k.date);
    w.campo("nota", k.note);
    w.campo("pctPianificato", k.pct_planned);
    w.campo("pctReale", k.pct_actual);
    w.campo("ac", k.ac);
    w.fine_oggetto();
  }
  w.fine_lista();
  w.fine_oggetto();
  return {};
}
