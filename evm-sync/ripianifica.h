#pragma once
// The rescheduling of a file that has just received rows: versions carry only the rows a command edited, not the
// successors and summaries the edit moved, so every file that applies them computes those consequences itself.
#include <optional>

#include "base/risultato.h"
#include "evm-db/pianificazione/pianificazione.h"
#include "evm-sync/applica.h"

class Db;

namespace sincro {

// When the application removed a task or wrote one that arrived new or moved in time, loads the plan once,
// propagates from every such task to its successors (the written tasks keep the dates they arrived with, their
// successors move), rolls up the summaries and writes back the rows that changed, without marks. Rows that only
// rename or reclassify tasks move nothing and cost nothing here. Runs inside the caller's transaction; does nothing when
// no task was touched.
[[nodiscard]] Result<void> ripianifica_dopo_applicazione(Db& db, const EsitoApplicazione& esito);

// The same after each of several revisions applied one after another in one transaction (a catch-up), with the
// plan loaded once for all of them: links and calendars never travel in a revision, so after the first load only
// the task rows a revision wrote are read again. A revision that removed a task loads the whole plan again (the
// removal takes its links with it).
class RipianificazioneInSerie {
 public:
  explicit RipianificazioneInSerie(Db& db) : db_(db) {}
  [[nodiscard]] Result<void> dopo(const EsitoApplicazione& esito);

 private:
  Db& db_;
  std::optional<Piano> piano_;
};

}  // namespace sincro
