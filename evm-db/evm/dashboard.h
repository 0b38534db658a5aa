#pragma once
// The few project figures the core counts itself: tasks, critical tasks, milestones, mean progress, the current
// baseline's budget, the latest status date and two quick checks of the task data. Summary tasks are neither
// counted nor checked.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"

class Db;

struct AnomaliaDashboard {
  std::string uid;
  std::string nome;
  std::string messaggio;
};

inline constexpr const char* kAnomaliaDateMancanti = "date pianificate mancanti";
inline constexpr const char* kAnomaliaSenzaInizio = "avanzamento senza data di inizio effettiva";

struct DatiDashboard {
  int64_t task_totali = 0;
  int64_t task_critici = 0;
  int64_t milestone = 0;
  std::optional<double> bac_totale;             // the newest non-archived baseline's bac_total
  std::optional<double> avanzamento_medio_pct;  // none without non-summary tasks
  std::optional<std::string> data_di_stato;
  std::vector<AnomaliaDashboard> anomalie;
};

[[nodiscard]] Result<DatiDashboard> dati_dashboard(Db& db, int64_t progetto_id);
