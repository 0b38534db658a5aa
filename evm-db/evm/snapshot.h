#pragma once
// Status snapshots: a status date of the project with one `snapshot_task` row per task it covers. Every EVM figure
// comes from them, and "the newest" has one meaning everywhere: the greatest status_date (ISO text compares as a
// date), then the greatest id, whatever the source and state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/risultato.h"
#include "evm-db/pianificazione/task.h"

class Db;
class Statement;
class Transaction;

struct SnapshotInfo {
  int64_t id = 0;
  std::string status_date;
  std::optional<std::string> label;
  std::string source;
  std::string state;
  std::optional<std::string> final_override_by;
  std::optional<std::string> final_override_reason;
};

inline constexpr const char* kColonneSnapshot =
    "id, status_date, label, source, state, final_override_by, final_override_reason";
[[nodiscard]] Result<SnapshotInfo> leggi_snapshot(const Statement& st);

// The project's snapshots, newest first.
[[nodiscard]] Result<std::vector<SnapshotInfo>> elenca_snapshot(Db& db, int64_t progetto_id);

// Where a snapshot comes from, with the label every creating path writes for it.
struct OrigineSnapshot {
  std::string_view source;
  std::string_view label;
};
inline constexpr OrigineSnapshot kSnapshotImportPiano{"import_piano", "Import piano"};
inline constexpr OrigineSnapshot kSnapshotResync{"resync", "Ri-sincronizzazione"};
inline constexpr OrigineSnapshot kSnapshotManuale{"manuale", "Avanzamento manuale"};

// A new, empty snapshot in state 'provvisorio' (the column default). Its rows are the caller's to write, inside
// the same transaction, so a snapshot never shows up without them.
[[nodiscard]] Result<int64_t> crea_snapshot(Db& db, Transaction& tx, int64_t progetto_id, std::string_view status_date,
                                            const OrigineSnapshot& origine);

// The values of one task as a plan import or re-synchronisation brings them: progress as a fraction 0..1.
struct RigaSnapshot {
  int64_t task_id = 0;
  std::optional<double> pct;
  std::optional<std::string> actual_start;
  std::optional<std::string> actual_finish;
  std::optional<double> ac;
};

// Writes the rows of a snapshot created in the same transaction.
[[nodiscard]] Result<void> scrivi_righe_snapshot(Db& db, Transaction& tx, int64_t snapshot_id,
                                                 const std::vector<RigaSnapshot>& righe);

// Copies every row of snapshot `da` into snapshot `a`: dates, progress and AC only, the columns nothing maintains
// (physical_pct, remaining_work, ev_override) stay NULL in the copy.
[[nodiscard]] Result<void> copia_righe_snapshot(Db& db, Transaction& tx, int64_t da, int64_t a);

// The newest snapshot of the project; none when it has no snapshot.
[[nodiscard]] Result<std::optional<int64_t>> ultimo_snapshot_id(Db& db, int64_t progetto_id);

// One task's values in the newest snapshot. NULL progress and NULL AC read as 0.
struct ValoriTaskSnapshot {
  double pct = 0;  // fraction 0..1
  std::optional<std::string> actual_start;
  std::optional<std::string> actual_finish;
  double ac = 0;
};

// Task id → values, for exactly the tasks that have a row in the newest snapshot (absence is the caller's to read).
using ValoriSnapshot = std::unordered_map<int64_t, ValoriTaskSnapshot>;

inline constexpr const char* kColonneValoriSnapshot =
    "task_id, COALESCE(pct_complete, 0), actual_start, actual_finish, COALESCE(ac_cost, 0)";
[[nodiscard]] Result<std::pair<int64_t, ValoriTaskSnapshot>> leggi_riga_valori_snapshot(const Statement& st);
// The same columns starting at column `da` (they follow other columns in a join).
[[nodiscard]] Result<std::pair<int64_t, ValoriTaskSnapshot>> leggi_riga_valori_snapshot_da(const Statement& st, int da);

// Every task of the project in list order with its row of the newest snapshot (none: no row, or no snapshot),
// joined on the snapshot's primary key as the tasks are read, so neither the tasks nor the values are held.
[[nodiscard]] Result<void> visita_task_e_ultimo_snapshot(
    Db& db, int64_t progetto_id, const std::function<Result<void>(TaskPiano&, std::optional<ValoriTaskSnapshot>&)>& f);

// The newest snapshot's rows; an empty map, with no further query, when the project has no snapshot.
[[nodiscard]] Result<ValoriSnapshot> valori_ultimo_snapshot(Db& db, int64_t progetto_id);
