#include "evm-db/evm/dashboard.h"

#include <algorithm>
#include <vector>

#include "evm-db/colonne.h"
#include "evm-db/evm/snapshot.h"
#include "evm-db/sqlite.h"
#include "evm-db/pianificazione/task.h"

namespace {

// The first column of a query that answers at most one row: none for no row or NULL.
Result<std::optional<double>> reale_o_niente(Statement& st) {
  auto riga = st.step();
  if (!riga) return errore(riga.error());
  if (!*riga) return std::optional<double>{};
  return col_reale_opz(st, 0);
}

Result<std::optional<std::string>> testo_o_niente(Statement& st) {
  auto riga = st.step();
  if (!riga) return errore(riga.error());
  if (!*riga) return std::optional<std::string>{};
  return col_testo_opz(st, 0);
}

// The newest snapshot's rows, by task id: progress (NULL as 0) and whether the actual start is known.
struct RigheUltimoSnapshot {
  std::vector<int64_t> task;  // ascending
  std::vector<double> pct;
  std::vector<bool> iniziato;
};

Result<RigheUltimoSnapshot> righe_ultimo_snapshot(Db& db, int64_t progetto_id) {
  RigheUltimoSnapshot out;
  auto ultimo = ultimo_snapshot_id(db, progetto_id);
  if (!ultimo) return errore(ultimo.error());
  if (!*ultimo) return out;
  auto st = db.prepare(
      "SELECT task_id, COALESCE(pct_complete, 0), actual_start FROM snapshot_task WHERE snapshot_id = ?1 "
      "ORDER BY task_id");
  if (!st) return errore(st.error());
  st->bind_int64(1, **ultimo);
  for (;;) {
    auto riga = st->step();
    if (!riga) return errore(riga.error());
    if (!*riga) return out;
    if (st->col_type(0) != SQLITE_INTEGER) continue;  // names no task
    auto pct = col_reale(*st, 1);
    if (!pct) return errore(pct.error());
    const int t = st->col_type(2);
    if (t != SQLITE_NULL && t != SQLITE_TEXT) return errore(col_testo_opz(*st, 2).error());
    out.task.push_back(st->col_int64(0));
    out.pct.push_back(*pct);
    out.iniziato.push_back(t != SQLITE_NULL);
  }
}

// A text column that must hold a text: its type checked, the text itself read only when needed.
Result<void> richiedi_testo(const Statement& st, int i) {
  if (st.col_type(i) == SQLITE_TEXT) return {};
  return errore(col_testo_rigoroso(st, i).error());
}

Result<bool> testo_presente(const Statement& st, int i) {
  const int t = st.col_type(i);
  if (t == SQLITE_NULL) return false;
  if (t == SQLITE_TEXT) return true;
  return errore(col_testo_opz(st, i).error());
}

}  // namespace

Result<DatiDashboard> dati_dashboard(Db& db, int64_t progetto_id) {
  // The newest snapshot's rows are read once, in one pass over its part of the table, and each task finds its row
  // among them: a look-up in the table per task cost most of the command. The tasks go by in list order (the sum
  // below adds in that order) with only the columns the figures use; uid and name are read for an anomaly only.
  auto righe = righe_ultimo_snapshot(db, progetto_id);
  if (!righe) return errore(righe.error());
  auto ordine = clausola_ordine_task(db, progetto_id);
  if (!ordine) return errore(ordine.error());
  auto st = db.prepare(
      "SELECT t.id, t.uid_source, t.name, t.is_summary, t.is_critical, t.is_milestone, t.start_planned, "
      "t.finish_planned FROM task t WHERE t.project_id = ?1 " + *ordine);
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  DatiDashboard d;
  double somma = 0;
  auto anomalia = [&](const char* messaggio) {
    d.anomalie.push_back({st->col_text(1), st->col_text(2), messaggio});
  };
  for (;;) {
    auto passo = st->step();
    if (!passo) return errore(passo.error());
    if (!*passo) break;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    for (int i : {1, 2}) {
      if (auto r = richiedi_testo(*st, i); !r) return errore(r.error());
    }
    auto riepilogo = col_flag(*st, 3);
    if (!riepilogo) return errore(riepilogo.error());
    auto critico = col_flag(*st, 4);
    if (!critico) return errore(critico.error());
    auto milestone = col_flag(*st, 5);
    if (!milestone) return errore(milestone.error());
    auto inizio = testo_presente(*st, 6);
    if (!inizio) return errore(inizio.error());
    auto fine = testo_presente(*st, 7);
    if (!fine) return errore(fine.error());
    if (*riepilogo) continue;
    ++d.task_totali;
    if (*critico) ++d.task_critici;
    if (*milestone) ++d.milestone;
    if (!*inizio || !*fine) anomalia(kAnomaliaDateMancanti);
    const auto r = std::lower_bound(righe->task.begin(), righe->task.end(), *id);
    if (r != righe->task.end() && *r == *id) {
      const auto k = static_cast<std::size_t>(r - righe->task.begin());
      somma += righe->pct[k];
      if (righe->pct[k] > 0 && !righe->iniziato[k]) anomalia(kAnomaliaSenzaInizio);
    }
  }
  // Sum ÷ n first, then × 100: the order the engine's figures use, so both agree to the last digit.
  if (d.task_totali > 0) d.avanzamento_medio_pct = somma / static_cast<double>(d.task_totali) * 100.0;

  auto bac = db.prepare("SELECT bac_total FROM baseline WHERE project_id = ?1 AND archiviata = 0 ORDER BY id DESC LIMIT 1");
  if (!bac) return errore(bac.error());
  bac->bind_int64(1, progetto_id);
  auto b = reale_o_niente(*bac);
  if (!b) return errore(b.error());
  d.bac_totale = *b;

  auto data = db.prepare("SELECT MAX(status_date) FROM status_snapshot WHERE project_id = ?1");
  if (!data) return errore(data.error());
  data->bind_int64(1, progetto_id);
  auto s = testo_o_niente(*data);
  if (!s) return errore(s.error());
  d.data_di_stato = std::move(*s);
  return d;
}
