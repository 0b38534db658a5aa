#pragma once
// Bringing a project created from a plan file up to date with a newer export of the same plan: the scheduling
// fields the plan owns are overwritten in every column the file carries, the file's progress becomes a snapshot of its
// own, the file is logged; added, removed and moved tasks and a cost difference with the newest locked baseline
// are only reported.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/piano_importato.h"
#include "base/risultato.h"

class Db;

struct EsitoRisincronizzazione {
  std::vector<std::string> added, removed, moved;
  bool baseline_changed_locked = false;
};

// The newest locked baseline of the project (highest id), or none.
[[nodiscard]] Result<std::optional<int64_t>> ultima_baseline_bloccata(Db& db, int64_t project_id);

// Runs in one transaction; `status_date` is "YYYY-MM-DD". Every task row it writes is marked for the other
// copies. A file that shares no task with the project is refused with "il file non corrisponde al progetto".
// Database errors come back as "ri-sincronizzazione: " and the database's text.
[[nodiscard]] Result<EsitoRisincronizzazione> risincronizza_progetto(Db& db, int64_t project_id,
                                                                     const PianoImportato& piano,
                                                                     std::string_view nome_file,
                                                                     std::string_view status_date);
