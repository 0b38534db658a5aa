#pragma once
// Writing an imported plan into a new project file, in one transaction: the project and its parameters, a default
// calendar, the WBS tree from the tasks' codes, tasks, links, resources, assignments, a status snapshot of the
// progress in the file, a baseline with its BAC and a day-by-day planned cost, the source-file record and the
// import log. No dirty marks and no audit rows: the new file starts with no pending changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/piano_importato.h"
#include "base/risultato.h"

class Db;

// The options of the import as the write uses them (the command's CommitOptions, its date already read).
struct OpzioniScritturaPiano {
  double overhead_pct = 0;
  bool apply_overhead = false;
  double contingency_pct = 0;
  bool apply_contingency = false;
  std::string baseline_kind = "startup";
  bool lock_baseline = false;
  std::optional<std::string> status_date;  // "YYYY-MM-DD"; none: today (UTC)
};

[[nodiscard]] inline std::string baseline_kind_predefinito() { return "startup"; }

struct EsitoScritturaPiano {
  std::vector<std::string> avvisi;
  int64_t project_id = 0;
};

// The write, on the open connection to the new file. The kind and duplicate-UID checks run before the transaction.
[[nodiscard]] Result<EsitoScritturaPiano> scrivi_piano_importato(Db& db, const PianoImportato& piano,
                                                                 std::string_view nome, std::string_view nome_file,
                                                                 const OpzioniScritturaPiano& opzioni);

// True when WBS code `a` sorts before `b`: fewer levels first, then byte order, a proper prefix first.
[[nodiscard]] bool compare_wbs_codes(std::string_view a, std::string_view b);

// The Monday-to-Friday days from start to finish, both included; empty when either is no date or finish < start.
[[nodiscard]] std::vector<std::string> giorni_feriali_tra(std::string_view inizio, std::string_view fine);
