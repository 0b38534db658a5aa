/*
 * Runs every parking update before the first final one, with one prepared statement per pass, and
 * stops at the first error, leaving the rows already written for the caller's transaction to undo.
 * With an empty `piano` both statements are still prepared but neither runs.
 */
#include "evm-db/pianificazione/due_passi.h"

#include "evm-db/sqlite.h"

Result<void> riscrivi_in_due_passi(Db& db, std::string_view parcheggio, std::string_view finale,
                                   const std::vector<std::pair<int64_t, std::string>>& piano,
                                   const std::function<Result<void>(int64_t)>& dopo_ogni) {
  auto tmp = db.prepare(parcheggio);
  if (!tmp) return errore(tmp.error());
  for (const auto& [id, _] : piano) {
    tmp->reset();
    tmp->bind_int64(1, id);
    auto r = tmp->execute();
    if (!r) return errore(r.error());
  }
  auto fin = db.prepare(finale);
  if (!fin) return errore(fin.error());
  for (const auto& [id, nuovo] : piano) {
    fin->reset();
    fin->bind_int64(1, id);
    fin->bind_text(2, nuovo);
    auto r = fin->execute();
    if (!r) return errore(r.error());
    if (dopo_ogni) {
      auto m = dopo_ogni(id);
      if (!m) return errore(m.error());
    }
  }
  return {};
}
