#pragma once
// Predecessor links and their one-line text form, "3, 5SS, 7FS+2g": the predecessor's UID, the link type (left
// out for a plain FS link), the lag in working days with its sign ("h" after the number means hours).
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/risultato.h"
#include "evm-db/sqlite.h"

class Transaction;

// One item as read: the UID as typed (leading zeros kept), the type in upper case, the lag in minutes (480 a day).
struct VocePredecessore {
  std::string uid;
  std::string tipo;
  int64_t lag_minuti = 0;
  bool operator==(const VocePredecessore&) const = default;
};

// Reads a whole list. Items end at ";" or ","; blanks around them and empty items are ignored, so a blank text is
// the empty list. The first bad item decides the error.
[[nodiscard]] Result<std::vector<VocePredecessore>> leggi_testo_predecessori(std::string_view testo);

// The lag in days with an explicit sign, in the shortest decimal form that reads back to the same number and
// without exponent: 960 → "+2", -240 → "-0.5", 100 → "+0.20833333333333334".
[[nodiscard]] std::string giorni_con_segno(int64_t lag_minuti);

// One item as the task grid shows it: "3", "5SS", "7FS+2g".
[[nodiscard]] std::string voce_predecessore(std::string_view uid, std::string_view tipo, int64_t lag_minuti);
// One item as the Gantt draws it, always with its type: "3FS", "7SS-0.5g".
[[nodiscard]] std::string voce_gantt(std::string_view uid, std::string_view tipo, int64_t lag_minuti);

// A link as listed: successor id, predecessor UID, type, lag.
struct RigaDipendenza {
  int64_t succ = 0;
  std::string pred_uid;
  std::string tipo;
  int64_t lag_minuti = 0;
};

// "d" is the link, "p" its predecessor task.
inline constexpr const char* kColonneDipendenza = "d.succ_id, p.uid_source, d.type, d.lag_minutes";
[[nodiscard]] Result<RigaDipendenza> leggi_riga_dipendenza(const Statement& st);

// Every link of the project, in the order given ("" for the database's own).
[[nodiscard]] Result<std::vector<RigaDipendenza>> elenca_dipendenze(Db& db, int64_t progetto_id, std::string_view ordine);
// The same rows one at a time.
[[nodiscard]] Result<void> visita_dipendenze(Db& db, int64_t progetto_id, std::string_view ordine,
                                             const std::function<void(const RigaDipendenza&)>& f);

// Task id → its predecessor text, items ordered by the predecessor's numeric UID. Tasks without predecessors are
// absent (callers read them as the empty text).
[[nodiscard]] Result<std::unordered_map<int64_t, std::string>> testi_predecessori(Db& db, int64_t progetto_id);
// The same for the given tasks only, each read through the successor index: the first page of a long list.
[[nodiscard]] Result<std::unordered_map<int64_t, std::string>> testi_predecessori_di(Db& db,
                                                                                   std::span<const int64_t> task);
// The same texts handed out task by task while the tasks are read in ascending id: one cursor over the links sorted
// by successor walks alongside them, so no map of every task's text is built.
class TestiPredecessoriInOrdine {
 public:
  [[nodiscard]] static Result<TestiPredecessoriInOrdine> apri(Db& db, int64_t progetto_id);
  // The text of `task` ("" without predecessors); the ids asked for must ascend.
  [[nodiscard]] Result<std::string> testo(int64_t task);

 private:
  explicit TestiPredecessoriInOrdine(Statement st) : st_(std::move(st)) {}
  Result<void> avanza();
  Statement st_;
  std::optional<RigaDipendenza> corrente_;  // the next link not handed out yet; empty at the end
};
// The links whose successor is `succ_id`, in the order given ("" for the database's own).
[[nodiscard]] Result<void> visita_dipendenze_di(Db& db, int64_t succ_id, std::string_view ordine,
                                                const std::function<void(const RigaDipendenza&)>& f);

// Replaces the predecessors of task `id` with those of `testo`: every check (syntax, repeats, self links, unknown
// UIDs, cycles) before the first write; then the links, the audit commit and the rescheduling, inside the caller's
// transaction.
[[nodiscard]] Result<void> imposta_predecessori(Db& db, Transaction& tx, int64_t progetto_id, int64_t id,
                                                std::string_view testo);
