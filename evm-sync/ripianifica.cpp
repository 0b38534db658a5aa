#include "evm-sync/ripianifica.h"

#include <unordered_set>
#include <vector>

#include "evm-db/apertura.h"
#include "evm-db/pianificazione/pianificazione.h"

namespace sincro {

Result<void> ripianifica_dopo_applicazione(Db& db, const EsitoApplicazione& esito) {
  std::vector<int64_t> scritti;
  for (const auto& [entita, gid] : esito.scritte) {
    if (entita != "task") continue;
    auto id = rowid_da_global_uid(db, "task", gid);
    if (!id) return errore(id.error());
    if (*id) scritti.push_back(**id);
  }
  if (scritti.empty() && !esito.task_eliminati) return {};

  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  auto piano = carica_piano(db, h->id);
  if (!piano) return errore("ripianificazione dopo le righe ricevute: " + piano.error());
  // The received dates are the sender's result: its links may differ from this file's, since predecessor lists do
  // not travel, but a received row is taken as it stands.
  const std::unordered_set<int64_t> fermi(scritti.begin(), scritti.end());
  for (int64_t id : scritti) {
    if (!piano->nodi().contains(id)) continue;  // a task of another project in this file: not this plan's
    auto r = piano->propaga(id, false, fermi);
    if (!r) return errore("ripianificazione dopo le righe ricevute: " + r.error());
  }
  auto r = piano->ricalcola_riepiloghi();
  if (!r) return errore("ripianificazione dopo le righe ricevute: " + r.error());
  return salva_piano(db, *piano);
}

}  // namespace sincro
