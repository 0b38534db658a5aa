#pragma once
// Flow periods: observations of Kanban flow typed in by the users (throughput, cycle time, observed WIP over a
// stretch of days). They stay in this project file: no global id, no dirty mark, never part of a version.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;

struct PeriodoFlusso {
  int64_t id = 0;
  std::string inizio;
  std::string fine;
  std::optional<double> throughput;
  std::optional<double> cycle_time_giorni;
  std::optional<double> wip_osservato;
};

// Earliest start first (the dates compared as text).
[[nodiscard]] Result<std::vector<PeriodoFlusso>> elenca_periodi_flusso(Db& db, int64_t progetto_id);

struct NuovoPeriodoFlusso {
  std::string inizio;
  std::string fine;
  std::optional<double> throughput;
  std::optional<double> cycle_time_giorni;
  std::optional<double> wip_osservato;
};
// Dates stored trimmed and not parsed; each given figure finite and not negative. Answers the new id.
[[nodiscard]] Result<int64_t> inserisci_periodo_flusso(Db& db, int64_t progetto_id, const NuovoPeriodoFlusso& nuovo);
[[nodiscard]] Result<void> rimuovi_periodo_flusso(Db& db, int64_t progetto_id, int64_t id);
