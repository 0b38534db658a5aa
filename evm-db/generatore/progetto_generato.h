#pragma once
// Large test projects made in linear time: the rows that the planning and progress commands would write (WBS on two
// levels with a budget on each leaf, one summary per group of work tasks, each group a chain of links of the four
// types with a few links across it, the groups in parallel streams, resources and assignments, a locked startup
// baseline with costs, weekly status snapshots with progress and actual cost, and the dirty marks of every row),
// inserted in bulk inside one transaction, then scheduled once with the planning model's own propagation and roll-up.
// Building the same project one command at a time reschedules the plan at every link, which grows with the square of
// the tasks.
#include <cstdint>

#include "base/risultato.h"

class Db;

struct OpzioniGenerazione {
  int64_t task = 1000;     // work tasks; one summary is added per group of kTaskPerGruppoGenerato
  int64_t snapshot = 0;    // weekly status snapshots, the first one week after the start
  uint64_t seme = 1;       // the random choices
  int64_t flussi = 0;      // parallel streams of groups; 0: one per four groups, at least ten; 1: one chain of all
};

inline constexpr int64_t kTaskPerGruppoGenerato = 50;

struct EsitoGenerazione {
  int64_t task_lavoro = 0;
  int64_t task_riepilogo = 0;
  int64_t legami = 0;
  int64_t assegnazioni = 0;
  int64_t righe_snapshot = 0;
  int64_t testa_catena = 0;  // id of the first chain's first work task
};

// Fills the project `progetto_id` of an open, new project file (no tasks yet) in one transaction.
[[nodiscard]] Result<EsitoGenerazione> genera_progetto_massivo(Db& db, int64_t progetto_id, const OpzioniGenerazione& o);
