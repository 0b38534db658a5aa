#pragma once
// Scheduling: date propagation along the dependency links and the summary roll-up.
//
// Both work on a `Piano`, the project's calendar, links and task dates loaded once into memory; the command that
// edited a task then writes back only the rows whose values changed, inside the command's own transaction. The
// rows moved this way get no dirty mark: only the task the user edited is marked (by its command), and every copy
// of the project reschedules its own plan. A command that reschedules therefore costs one read of the plan and one write per
// moved task, whatever the number of summaries involved.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/risultato.h"
#include "evm-db/pianificazione/calendario.h"

class Db;

struct Legame {
  int64_t pred = 0;
  int64_t succ = 0;
  std::string tipo;  // "FS", "SS", "FF" or "SF"; any other text gives no candidate
  int64_t lag_minuti = 0;
};

// One task as scheduling sees it: the stored texts of its dates (the roll-up compares texts; propagation reads
// them as day numbers, a text that is no date counting as absent).
struct NodoPiano {
  std::optional<int64_t> padre;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
  std::optional<double> durata;
  bool riepilogo = false;
  bool operator==(const NodoPiano&) const = default;
};

// A lag in minutes as whole working days: 480 minutes a day, halves away from zero (240 is one day, -240 minus one).
[[nodiscard]] int64_t giorni_di_ritardo(int64_t lag_minuti);

class Piano {
 public:
  Piano(CalendarioLavorativo calendario, std::vector<Legame> legami, std::unordered_map<int64_t, NodoPiano> nodi);

  // Moves the successors of `avvio` (and `avvio` itself when `includi_avvio`) to the earliest start that all
  // their dated predecessors allow, in topological order. Members of a dependency cycle, and what depends on them,
  // keep their dates. Answers whether any task's dates changed; "task non trovato" when a task of the order or one
  // of its predecessors is not in the plan.
  [[nodiscard]] Result<bool> propaga(int64_t avvio, bool includi_avvio);
  // The same, with tasks that keep their dates whatever their links say (their successors are still scheduled).
  [[nodiscard]] Result<bool> propaga(int64_t avvio, bool includi_avvio, const std::unordered_set<int64_t>& fermi);

  // One pass: every task that has children becomes a summary spanning its children's dates, deepest first.
  // Answers the summaries whose start or finish changed, in the order they were computed.
  [[nodiscard]] std::vector<int64_t> ricalcola_riepiloghi_una_volta();

  // The roll-up, then propagation from every summary it moved, repeated until no date changes, so that every
  // summary covers its children. A summary's propagation leaves the summary's own descendants where they are: a
  // link from a summary into its own subtree could never be satisfied, and following it would push the child, then
  // the summary, then the child again. Links that feed two summaries into each other's subtrees are cut by the
  // bound on the rounds (one more than the number of summaries, which an acyclic plan never needs to exceed).
  [[nodiscard]] Result<void> ricalcola_riepiloghi();

  // Depth: parent links followed up to a task without parent. A cycle of parents (which no command creates, but a
  // file may bring) counts as the number of tasks, so the walk always ends.
  [[nodiscard]] int64_t profondita(int64_t id) const;

  // Tasks read again from the file after someone else wrote them (new ones are added): they count as loaded, so
  // only what scheduling changes in them afterwards is written back.
  void aggiorna_nodi(const std::unordered_map<int64_t, NodoPiano>& letti);
  // After `salva_piano`: the file now holds the plan as it stands.
  void segna_salvato() { caricati_ = nodi_; }

  [[nodiscard]] const std::unordered_map<int64_t, NodoPiano>& nodi() const { return nodi_; }
  [[nodiscard]] const std::unordered_map<int64_t, NodoPiano>& nodi_caricati() const { return caricati_; }
  [[nodiscard]] const CalendarioLavorativo& calendario() const { return calendario_; }

 private:
  void calcola_profondita() const;

  CalendarioLavorativo calendario_;
  std::vector<Legame> legami_;
  std::unordered_map<int64_t, std::vector<std::size_t>> da_pred_;  // link positions by predecessor, list order
  std::unordered_map<int64_t, std::vector<std::size_t>> a_succ_;   // link positions by successor, list order
  std::unordered_map<int64_t, NodoPiano> nodi_;
  std::unordered_map<int64_t, NodoPiano> caricati_;                // as read, to write back only the changes
  std::vector<int64_t> ordine_righe_;                              // task ids in row order
  mutable std::unordered_map<int64_t, int64_t> profondita_;
};

// ---- on the project file ----------------------------------------------------------------------------------------

// The project's calendar, links (those whose successor is a task of the project) and tasks.
[[nodiscard]] Result<Piano> carica_piano(Db& db, int64_t progetto_id);

// The rows of these tasks of the project as `carica_piano` reads them (ids of other projects or of no task are left
// out).
[[nodiscard]] Result<std::unordered_map<int64_t, NodoPiano>> carica_nodi(Db& db, int64_t progetto_id,
                                                                        const std::vector<int64_t>& ids);

// Writes every task whose dates, duration or summary flag differ from what was loaded, without marking them: these
// are consequences of the edit, which each copy computes for itself. Runs inside the caller's transaction.
[[nodiscard]] Result<void> salva_piano(Db& db, const Piano& piano);

// The rescheduling after an edit, on one load of the plan: propagation from `avvio` when given, then the roll-up.
[[nodiscard]] Result<void> ripianifica(Db& db, int64_t progetto_id, std::optional<int64_t> avvio, bool includi_avvio);

[[nodiscard]] Result<void> propaga_dipendenze(Db& db, int64_t progetto_id, int64_t avvio, bool includi_avvio);
[[nodiscard]] Result<void> ricalcola_riepiloghi(Db& db, int64_t progetto_id);

// Refuses a direct edit of dates or duration on a task that has children (the test is on children, not on the
// summary flag).
[[nodiscard]] Result<void> rifiuta_task_riepilogo(Db& db, int64_t task_id);

// The number of tasks whose parent is this task.
[[nodiscard]] Result<int64_t> conta_figli(Db& db, int64_t task_id);
