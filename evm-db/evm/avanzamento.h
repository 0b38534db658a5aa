#pragma once
// Progress entries: a proposal of one task's cumulative progress, stored against the manual snapshot of the UTC day
// and deciding nothing until it is approved (its values are written into that snapshot) or rejected (with a reason).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

// A proposal as the user gives it: percent 0..100, dates in any spelling `interpreta_data` reads.
struct NuovaVoceAvanzamento {
  std::string uid;
  double pct = 0;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> ac;
  std::optional<double> ore;
  std::optional<std::string> nota;
  // The status date the progress is measured at; none: today (UTC).
  std::optional<std::string> data_di_stato;
};

// Checks the numbers and dates, then in one transaction finds or creates the manual snapshot of the status date
// (today unless one is given; a new one starts as a copy of the newest snapshot's rows, or, for a given date, of the
// newest snapshot at or before it), stores the entry as 'inviato' and marks it changed. Answers the
// new entry's id; on any failure nothing is left behind.
[[nodiscard]] Result<int64_t> inserisci_voce_avanzamento(Db& db, int64_t progetto_id, const NuovaVoceAvanzamento& voce);

// Writes an 'inviato' entry into its own snapshot's row (empty dates and AC keep what the row holds) and marks it
// 'applicato', in one transaction.
[[nodiscard]] Result<void> approva_voce_avanzamento(Db& db, int64_t voce_id);

// Marks an 'inviato' entry 'respinto' with the trimmed reason; the snapshot is left alone.
[[nodiscard]] Result<void> respingi(Db& db, int64_t voce_id, std::string_view motivo);

// The project's daily report of that day, if there is one.
[[nodiscard]] Result<std::optional<int64_t>> daily_report_del_giorno(Db& db, int64_t progetto_id, std::string_view giorno);

// One row of the progress grid: a non-summary task with its values in the newest snapshot (percent 0..100) and
// the state of its latest entry.
struct RigaAvanzamento {
  std::string uid;
  std::string nome;
  double pct = 0;
  std::optional<std::string> inizio_effettivo;
  std::optional<std::string> fine_effettiva;
  std::optional<std::string> stato_ultima_voce;
  std::optional<std::string> nota_ultima_voce;
  double ac = 0;
};

[[nodiscard]] Result<std::vector<RigaAvanzamento>> elenca_avanzamento(Db& db, int64_t progetto_id);
// The same rows one at a time, for a reply written as it is read; with `limite`, only that many from the top.
[[nodiscard]] Result<void> visita_avanzamento(Db& db, int64_t progetto_id,
                                             const std::function<void(const RigaAvanzamento&)>& f,
                                             std::optional<int64_t> limite = std::nullopt);
// How many rows the progress grid has: the project's non-summary tasks.
[[nodiscard]] Result<int64_t> conta_righe_avanzamento(Db& db, int64_t progetto_id);

// One entry of the approval queue (percent 0..100).
struct VoceInAttesa {
  int64_t id = 0;
  std::string uid;
  std::string nome;
  double pct = 0;
  std::optional<std::string> inizio_effettivo;
  std::optional<std::string> fine_effettiva;
  std::string inviato_il;
  std::optional<double> ac;
  // The status date the proposal is measured at: with proposals of several dates in one queue, the approver sees
  // which week each one reports.
  std::string data_di_stato;
};

inline constexpr const char* kColonneApprovazione =
    "pe.id, t.uid_source, t.name, pe.pct_complete, pe.actual_start, pe.actual_finish, pe.entered_at, pe.actual_cost, "
    "s.status_date";
[[nodiscard]] Result<VoceInAttesa> leggi_riga_approvazione(const Statement& st);

// The project's 'inviato' entries of every task and snapshot, oldest first.
[[nodiscard]] Result<std::vector<VoceInAttesa>> elenca_approvazioni(Db& db, int64_t progetto_id);
