#pragma once
// The Gantt rows: every task with its planned dates, one baseline's dates, its flags, its progress in the newest
// status snapshot, its links as short texts and its nesting level. Read only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-db/pianificazione/task.h"

class Db;

struct RigaGantt {
  TaskPiano task;
  std::optional<std::string> inizio_baseline;
  std::optional<std::string> fine_baseline;
  double pct = 0;                         // 0..100
  std::vector<std::string> predecessori;  // "3FS", "7SS-0.5g": always with the type, which the arrows need
  int64_t livello = 0;
};

// A task's level: steps up the parent chain, at most 20: a cycle of parents gives 20, a parent outside the project
// ends the walk after the step that reached it.
inline constexpr int64_t kLivelloMassimo = 20;

// `baseline_id` none: the newest "startup" baseline of the project, if any. A given id is used as it is.
[[nodiscard]] Result<std::vector<RigaGantt>> elenca_gantt(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id);
// The same rows one at a time in task-list order, for a reply written as it is read; with `limite`, only the first
// `limite` tasks (their levels still count every summary above them).
[[nodiscard]] Result<void> visita_gantt(Db& db, int64_t progetto_id, std::optional<int64_t> baseline_id,
                                        const std::function<void(const RigaGantt&)>& f,
                                        std::optional<int64_t> limite = std::nullopt);
