/*
 * Renumbers tasks, sets their predecessors and writes the Gantt rows. The two changes run inside a
 * transaction and hand it on to the database call, while the Gantt only reads and writes each row
 * as it is visited.
 */
#include "app/gestori/pianificazione.h"

#include "app/gestori/comune.h"
#include "app/gestori/valori_json.h"
#include "evm-db/pianificazione/gantt.h"
#include "evm-db/pianificazione/predecessori.h"
#include "evm-db/pianificazione/rinumera.h"

namespace {

template <class S>
void riga_gantt_campi(S& s, const RigaGantt& g) {
  // The schedule fields sit in the nested task record; baseline dates, progress, predecessors and
  // level belong to the Gantt row itself.
  const TaskPiano& t = g.task;
  s.campo("id", t.id);
  s.campo("uid", t.uid);
  s.campo("nome", t.nome);
  s.campo("wbs", t.wbs);
  s.campo("inizio", t.inizio);
  s.campo("fine", t.fine);
  s.campo("inizioBaseline", g.inizio_baseline);
  s.campo("fineBaseline", g.fine_baseline);
  s.campo("durataGiorni", t.durata_giorni);
  s.campo("critico", t.critico);
  s.campo("riepilogo", t.riepilogo);
  s.campo("milestone", t.milestone);
  s.campo("pct", g.pct);
  s.campo("predecessori", g.predecessori);
  s.campo("livello", g.livello);
}

}  // namespace

Result<Json> task_rinumera(const ArgsTaskRinumera& a) {
  return in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) -> Result<Json> {
    auto n = rinumera_task(c.db, tx, c.project_id, a.ordine);
    if (!n) return errore(n.error());
    // The reply is the number that rinumera_task returns.
    return Json(*n);
  });
}

// The predecessors travel as text and are not parsed here.
Result<Json> task_imposta_predecessori(const ArgsTaskImpostaPredecessori& a) {
  return scrivi_in_transazione(a.percorso, [&](ConnessioneProgetto& c, Transaction& tx) {
    return imposta_predecessori(c.db, tx, c.project_id, a.id, a.predecessori);
  });
}

Result<void> gantt_elenco(const ArgsGanttElenco& a, ScrittoreJson& w) {
  if (auto l = verifica_limite(a.limite); !l) return errore(l.error());
  auto c = apri_connessione_elenco(a.percorso);
  if (!c) return errore(c.error());
  auto n = conta_task_progetto(c->db, c->project_id);
  if (!n) return errore(n.error());
  // The last two arguments are the expected rows and the page total. With 1200 tasks and a limit
  // of 50 they are 50 and 1200; without a limit they are 1200 and no total.
  return scrivi_visitando(
      w, [&](const auto& f) { return visita_gantt(c->db, c->project_id, a.baseline_id, f, a.limite); },
      [](ScrittoreJson& w, const auto& g) { riga_gantt_campi(w, g); },
      static_cast<std::size_t>(a.limite ? std::min(*a.limite, *n) : *n), a.limite ? std::optional(*n) : std::nullopt);
}
