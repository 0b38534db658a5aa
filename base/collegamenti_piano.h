#pragma once
// What binds a plan's records to each other when the import commits a plan: a task UID given twice refuses the
// plan; a link or an assignment naming what the plan does not hold is left out with a warning. (The preview counts
// and warns as the readers read, and the re-sync lets the later of two tasks of one UID stand.)
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/piano_importato.h"

// "chiavi UID duplicate nel file: 1, 7", the repeated UIDs in byte order.
[[nodiscard]] std::string errore_uid_duplicati(std::vector<std::string> doppi);
// The sentence of a plan whose tasks repeat a UID; none when each UID is given once.
[[nodiscard]] std::optional<std::string> uid_duplicati(const std::vector<TaskImportato>& tasks);
[[nodiscard]] std::string avviso_predecessore_assente(std::string_view task_uid, std::string_view pred_uid);
[[nodiscard]] std::string avviso_assegnazione_scollegata(std::string_view task_uid, std::string_view resource_uid);

// A set of UIDs that stays small over a large plan: a UID of digits (the usual kind) costs eight bytes, kept in a
// sorted array with a short sorted tail merged into it now and then; any other is kept as its text.
class InsiemeUid {
 public:
  // False when `uid` was there already.
  bool aggiungi(std::string_view uid);
  [[nodiscard]] bool contiene(std::string_view uid) const;

 private:
  std::vector<uint64_t> numeri_, coda_;
  std::unordered_set<std::string> testi_;
};

// The check of a plan record by record, as a reader streams it: each task's UID, and of each link or assignment only
// those that name a UID not seen yet, so that a plan whose predecessors come first (most do) keeps almost nothing
// but its UIDs. `concludi` answers the refusal or the warnings the commit gives, in its order (links in task order,
// then assignments, then one closing line per kind beyond the first hundred).
class CollegamentiPiano {
 public:
  void task(const TaskImportato& t);
  void risorsa(const RisorsaImportata& r);
  void assegnazione(const AssegnazioneImportata& a);
  [[nodiscard]] std::optional<std::string> errore() const;
  [[nodiscard]] std::vector<std::string> avvisi() const;

 private:
  InsiemeUid task_, risorse_;
  std::vector<std::string> doppi_;
  std::vector<std::pair<std::string, std::string>> legami_, assegnazioni_;  // still to find: (task, other)
};
