/*
 * Lists, adds and deletes the flow periods of a project in the kanban_flow table. A new period
 * passes through trimming, date order and figure checks before any SQL is prepared, so a refused
 * one never reaches the database.
 */
#include "evm-db/kanban/flusso.h"

#include <cmath>

#include "base/testo.h"
#include "evm-db/colonne.h"
#include "evm-db/kanban/comune.h"
#include "evm-db/righe.h"
#include "evm-db/sqlite.h"

namespace {

// Reads by place, starting at column 0: the fields must follow the order of the SELECT in
// elenca_periodi_flusso.
Result<PeriodoFlusso> leggi_periodo(const Statement& st) {
  PeriodoFlusso r;
  auto letta = leggi_colonne(st, 0, r.id, r.inizio, r.fine, r.throughput, r.cycle_time_giorni, r.wip_osservato);
  if (!letta) return errore(letta.error());
  return r;
}

// An absent figure is valid, as each of the three is optional. The finite test is what stops
// positive infinity, which would pass the comparison with zero.
bool figura_valida(const std::optional<double>& v) { return !v || (std::isfinite(*v) && *v >= 0); }

// Negative zero passed the check as zero and is stored as zero.
std::optional<double> senza_meno_zero(std::optional<double> v) {
  // Negative zero compares equal to zero, so both take this branch and come out as plain 0.0.
  if (v && *v == 0) return 0.0;
  return v;
}

}  // namespace

Result<std::vector<PeriodoFlusso>> elenca_periodi_flusso(Db& db, int64_t progetto_id) {
  // The id settles the order of periods with the same start, so the list comes out the same each
  // time.
  auto st = db.prepare(
      "SELECT id, period_start, period_end, throughput, cycle_time_days, wip_observed FROM kanban_flow "
      "WHERE project_id = ?1 ORDER BY period_start, id");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  return raccogli_righe(*st, leggi_periodo);
}

Result<int64_t> inserisci_periodo_flusso(Db& db, int64_t progetto_id, const NuovoPeriodoFlusso& nuovo) {
  const std::string_view inizio = taglia_spazi(nuovo.inizio);
  const std::string_view fine = taglia_spazi(nuovo.fine);
  if (inizio.empty() || fine.empty()) return errore("inizio e fine del periodo sono obbligatori");
  // Compared as stored (trimmed), so that a stored period never ends before it starts.
  if (fine < inizio) return errore("la fine del periodo non può precedere l'inizio");
  if (!figura_valida(nuovo.throughput)) return errore("il throughput deve essere un numero positivo o zero");
  if (!figura_valida(nuovo.cycle_time_giorni)) return errore("il cycle time deve essere un numero positivo o zero");
  if (!figura_valida(nuovo.wip_osservato)) return errore("il WIP osservato deve essere un numero positivo o zero");

  auto st = db.prepare(
      "INSERT INTO kanban_flow (project_id, period_start, period_end, throughput, cycle_time_days, wip_observed) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  st->bind_text(2, inizio);
  st->bind_text(3, fine);
  st->bind_opt_double(4, senza_meno_zero(nuovo.throughput));
  st->bind_opt_double(5, senza_meno_zero(nuovo.cycle_time_giorni));
  st->bind_opt_double(6, senza_meno_zero(nuovo.wip_osservato));
  auto r = st->execute();
  if (!r) return errore(r.error());
  return db.last_insert_rowid();
}

Result<void> rimuovi_periodo_flusso(Db& db, int64_t progetto_id, int64_t id) {
  // The project is part of the condition, so an id belonging to another project deletes nothing
  // and is answered as not found.
  auto n = kanban_interno::esegui_interi(db, "DELETE FROM kanban_flow WHERE id = ?1 AND project_id = ?2",
                                         {id, progetto_id});
  if (!n) return errore(n.error());
  if (*n == 0) return errore("periodo di flusso non trovato");
  return {};
}
