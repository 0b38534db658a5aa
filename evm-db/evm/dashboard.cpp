#include "evm-db/evm/dashboard.h"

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

}  // namespace

Result<DatiDashboard> dati_dashboard(Db& db, int64_t progetto_id) {
  // The tasks go by one at a time with their newest snapshot row: only the counts and the anomalies are kept.
  DatiDashboard d;
  double somma = 0;
  auto r = visita_task_e_ultimo_snapshot(
      db, progetto_id, [&](TaskPiano& t, std::optional<ValoriTaskSnapshot>& v) -> Result<void> {
        if (t.riepilogo) return {};
        ++d.task_totali;
        if (t.critico) ++d.task_critici;
        if (t.milestone) ++d.milestone;
        if (!t.inizio || !t.fine) d.anomalie.push_back({t.uid, t.nome, kAnomaliaDateMancanti});
        if (v) {
          somma += v->pct;
          if (v->pct > 0 && !v->actual_start) d.anomalie.push_back({t.uid, t.nome, kAnomaliaSenzaInizio});
        }
        return {};
      });
  if (!r) return errore(r.error());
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
