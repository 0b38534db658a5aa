#pragma once
// Tasks: the record, creation by hand and the lists in task-list order. Editing is in task_modifica.h,
// renumbering in rinumera.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;
class Transaction;

// Every list of tasks uses this order: by the number the UID begins with (0 when none), then by the UID text.
inline constexpr const char* kOrdineTask = "ORDER BY CAST(t.uid_source AS INTEGER), t.uid_source";
// The same order when the ids already run in it.
inline constexpr const char* kOrdinePerId = "ORDER BY t.id";

// The ORDER BY clause that gives `kOrdineTask`'s order on this project at the least cost. Tasks are usually made in
// UID order, so their ids already run in list order: then the rows are read in id order, straight off the table
// with no sort, and a sort of a large list holds every row of it in memory before the first one comes out. Any
// disorder, tie or UID that is not text keeps the sort.
[[nodiscard]] Result<std::string> clausola_ordine_task(Db& db, int64_t progetto_id);

// The ids of the project's first `limite` tasks in list order.
[[nodiscard]] Result<std::vector<int64_t>> primi_task(Db& db, int64_t progetto_id, std::string_view ordine,
                                                      int64_t limite);

// What a user gives to create a task. Blank texts count as not given.
struct NuovoTask {
  std::string nome;
  std::optional<std::string> codice_wbs;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata_giorni;
  bool milestone = false;
};

// The task row that `crea_task` and `elenca_task` answer.
struct RigaTask {
  int64_t id = 0;
  std::string uid;
  std::string nome;
  std::optional<std::string> wbs;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata_giorni;
  bool milestone = false;
  bool riepilogo = false;
};

// The shared task record of the planning readers (Gantt, dashboard, progress grid).
struct TaskPiano {
  int64_t id = 0;
  std::string uid;
  std::string nome;
  std::optional<std::string> wbs;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata_giorni;
  bool milestone = false;
  bool riepilogo = false;
  bool critico = false;
  std::optional<double> float_giorni;
};

// Column lists and their readers, side by side: every SELECT of these records uses both ("t" is the task, "w" its
// WBS node, left-joined).
inline constexpr const char* kColonneRigaTask =
    "t.id, t.uid_source, t.name, w.code, t.start_planned, t.finish_planned, t.duration_planned_days, "
    "t.is_milestone, t.is_summary";
[[nodiscard]] Result<RigaTask> leggi_riga_task(const Statement& st);

inline constexpr const char* kColonneTaskPiano =
    "t.id, t.uid_source, t.name, w.code, t.start_planned, t.finish_planned, t.duration_planned_days, "
    "t.is_milestone, t.is_summary, t.is_critical, t.float_days";
[[nodiscard]] Result<TaskPiano> leggi_task_piano(const Statement& st);

// Creates the task with the next free numeric UID, deriving the missing one of finish and duration from the
// other through the project's calendar. Every check runs before the first write. The reply's `wbs` repeats the
// code as given (blanks included), null when none was given.
[[nodiscard]] Result<RigaTask> inserisci_task(Db& db, Transaction& tx, int64_t progetto_id, const NuovoTask& nuovo);

[[nodiscard]] Result<std::vector<RigaTask>> elenco_task(Db& db, int64_t progetto_id);
// The same rows one at a time, for a reply written as it is read.
[[nodiscard]] Result<void> visita_elenco_task(Db& db, int64_t progetto_id, const std::function<void(const RigaTask&)>& f);
[[nodiscard]] Result<std::vector<TaskPiano>> elenca_task_piano(Db& db, int64_t progetto_id);
[[nodiscard]] Result<void> visita_task_piano(Db& db, int64_t progetto_id, const std::function<void(const TaskPiano&)>& f);
// How many tasks the project has (summaries included): the length of a list about to be written.
[[nodiscard]] Result<int64_t> conta_task_progetto(Db& db, int64_t progetto_id);

// "task non trovato" unless the project has a task with this id.
[[nodiscard]] Result<void> richiedi_task(Db& db, int64_t progetto_id, int64_t task_id);

// The task's dirty mark, for the next saved version.
[[nodiscard]] Result<void> marca_task(Db& db, int64_t task_id);
