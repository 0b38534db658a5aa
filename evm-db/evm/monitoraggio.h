#pragma once
// The raw data of the EVM views: what the engine in the web application needs to build its series (WBS budgets,
// tasks, every snapshot with its values, the workbook checkpoints), and the task EVM list of the task grid. The
// core only reads and orders here; all arithmetic is the engine's.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/checkpoint_progetto.h"
#include "base/risultato.h"

class Db;
class Statement;

struct BudgetWbs {
  std::string codice;
  std::optional<double> budget;
};

struct TaskMonitoraggio {
  std::string uid;
  std::optional<std::string> wbs;
  std::optional<std::string> filone;
  bool riepilogo = false;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  double costo_baseline = 0;  // in the newest startup baseline that holds the task; 0 when none or NULL
};

struct ValoreSnapshotTask {
  std::string uid;
  double pct = 0;  // fraction, NULL as 0
  double ac = 0;
};

struct SnapshotMonitoraggio {
  int64_t id = 0;
  std::string data;
  std::optional<std::string> etichetta;
  std::string sorgente;
  std::vector<ValoreSnapshotTask> righe;
};


struct DatiMonitoraggio {
  std::vector<BudgetWbs> wbs;
  std::vector<TaskMonitoraggio> task;
  std::vector<SnapshotMonitoraggio> snapshot;  // by status date, then id
  std::vector<CheckpointProgetto> checkpoint;
};

[[nodiscard]] Result<std::vector<CheckpointProgetto>> raccogli_checkpoint_progetto(Db& db, int64_t progetto_id);

[[nodiscard]] Result<DatiMonitoraggio> leggi_dati_monitoraggio(Db& db, int64_t progetto_id);

// The same data one row at a time, section by section in the reply's order, for a reply written as it is read (the
// whole data of a large project is several times the size of its text). Each row (a snapshot's values, a snapshot at
// a time) is handed over once and dropped; the first failure ends the walk with its error.
[[nodiscard]] Result<void> visita_budget_wbs(Db& db, int64_t progetto_id, const std::function<void(const BudgetWbs&)>& f);
[[nodiscard]] Result<void> visita_task_monitoraggio(Db& db, int64_t progetto_id,
                                                    const std::function<void(const TaskMonitoraggio&)>& f);
// The snapshots that the figures of one status date need: the chosen one and the newest, whose rows tell how much of
// the budget the latest progress covers. A chosen id that names no snapshot of the project, or none, leaves the
// newest alone.
struct SnapshotDiUnaData {
  std::optional<int64_t> snapshot_id;
};

// The project's tasks in id order with their uids: a snapshot's values name their task by its position here.
struct UidTaskProgetto {
  std::vector<int64_t> id;  // ascending
  std::vector<std::string> uid;
};
[[nodiscard]] Result<UidTaskProgetto> leggi_uid_task(Db& db, int64_t progetto_id);

// One snapshot's values as three lists side by side, row k being the k-th of each, in task id order.
struct ColonneSnapshot {
  std::vector<uint32_t> task;  // the position of the row's task in UidTaskProgetto
  std::vector<double> pct;     // fraction, NULL as 0
  std::vector<double> ac;      // NULL as 0
};

// Snapshots by status date, then id: `f` gets each snapshot's head (its `righe` empty) and its values, the rows of
// the tasks in `task` (those of the project) only. With `solo`, only the snapshots of that status date (above).
[[nodiscard]] Result<void> visita_snapshot_monitoraggio(
    Db& db, int64_t progetto_id, const UidTaskProgetto& task,
    const std::function<void(const SnapshotMonitoraggio&, const ColonneSnapshot&)>& f,
    std::optional<SnapshotDiUnaData> solo = std::nullopt);

// One row of the task EVM list.
struct RigaTaskEvm {
  int64_t id = 0;
  std::string uid;
  std::string nome;
  std::optional<std::string> wbs;
  std::optional<std::string> filone;
  std::optional<std::string> metodo_ev;
  std::optional<std::string> inizio_pianificato;
  std::optional<std::string> fine_pianificata;
  std::optional<std::string> inizio_baseline;  // both from the newest startup baseline that holds the task
  std::optional<std::string> fine_baseline;
  std::optional<double> pct_reale;  // fraction, from the task's latest snapshot row (not always the newest snapshot)
  std::optional<double> float_days;
  bool critico = false;
  bool riepilogo = false;
  bool milestone = false;
  std::optional<int64_t> kanban_board_id;
  std::optional<std::string> kanban_board_nome;
  std::string predecessori;
  std::optional<double> durata_giorni;
  std::optional<std::string> padre_uid;
};

// Every task of the project, summaries included, in task-list order.
[[nodiscard]] Result<std::vector<RigaTaskEvm>> elenca_task_evm(Db& db, int64_t progetto_id);
// How many status snapshots the project has.
[[nodiscard]] Result<int64_t> conta_snapshot_progetto(Db& db, int64_t progetto_id);
// The tasks one row at a time. With `limite`, only the first `limite` tasks: a page read in about the time of its
// own rows.
[[nodiscard]] Result<void> visita_task_evm(Db& db, int64_t progetto_id, const std::function<void(const RigaTaskEvm&)>& f,
                                           std::optional<int64_t> limite = std::nullopt);
