#include "evm-db/pianificazione/rinumera.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "evm-db/colonne.h"
#include "evm-db/pianificazione/due_passi.h"
#include "evm-db/sqlite.h"
#include "evm-db/pianificazione/task.h"

Result<int64_t> rinumera_task(Db& db, Transaction&, int64_t progetto_id, const std::vector<int64_t>& ordine) {
  std::unordered_map<int64_t, std::string> uid;
  auto st = db.prepare("SELECT id, uid_source FROM task WHERE project_id = ?1");
  if (!st) return errore(st.error());
  st->bind_int64(1, progetto_id);
  for (;;) {
    auto r = st->step();
    if (!r) return errore(r.error());
    if (!*r) break;
    auto id = col_intero(*st, 0);
    if (!id) return errore(id.error());
    auto u = col_testo_rigoroso(*st, 1);
    if (!u) return errore(u.error());
    uid.emplace(*id, std::move(*u));
  }

  std::unordered_set<int64_t> visti;
  for (int64_t id : ordine) {
    if (!uid.contains(id)) return errore("task " + std::to_string(id) + " non presente nel progetto");
    if (!visti.insert(id).second) return errore("task " + std::to_string(id) + " ripetuto nel nuovo ordine");
  }
  if (visti.size() != uid.size()) {
    return errore(
        "il nuovo ordine deve contenere tutti i task del progetto (l'elenco è cambiato nel frattempo? Riapri il "
        "riordino)");
  }

  // Compared as text: a task at position 1 whose UID is "01" changes.
  std::vector<std::pair<int64_t, std::string>> cambi;
  for (std::size_t i = 0; i < ordine.size(); ++i) {
    std::string nuovo = std::to_string(i + 1);
    if (uid.at(ordine[i]) != nuovo) cambi.emplace_back(ordine[i], std::move(nuovo));
  }

  // Each unchanged task already holds exactly the number of its own position, so only the changed ones move
  // through temporary UIDs. The plan's key is kept the first time a task's UID changes.
  auto scritti = riscrivi_in_due_passi(
      db, "UPDATE task SET uid_import = COALESCE(uid_import, uid_source), uid_source = '~rinumera~' || id WHERE id = ?1",
      "UPDATE task SET uid_source = ?2 WHERE id = ?1", cambi, [&db](int64_t id) { return marca_task(db, id); });
  if (!scritti) return errore(scritti.error());
  return static_cast<int64_t>(cambi.size());
}
