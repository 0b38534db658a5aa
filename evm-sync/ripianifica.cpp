#include "evm-sync/ripianifica.h"

#include <unordered_set>
#include <vector>

#include "evm-db/apertura.h"
#include "evm-db/pianificazione/wbs.h"

namespace sincro {

namespace {

constexpr const char* kPrefisso = "ripianificazione dopo le righe ricevute: ";

Result<std::vector<int64_t>> task_scritti(Db& db, const EsitoApplicazione& esito) {
  std::vector<int64_t> scritti;
  CercaRighe cerca(db);
  for (const auto& gid : esito.task_da_ripianificare) {
    auto id = cerca.rowid("task", gid);
    if (!id) return errore(id.error());
    if (*id) scritti.push_back(**id);
  }
  return scritti;
}

// Propagation from the written tasks (which keep their dates), the roll-up and the write of what changed.
Result<void> ripianifica_piano(Db& db, Piano& piano, const std::vector<int64_t>& scritti) {
  // The received dates are the sender's result: its links may differ from this file's, since predecessor lists do
  // not travel, but a received row is taken as it stands.
  const std::unordered_set<int64_t> fermi(scritti.begin(), scritti.end());
  for (int64_t id : scritti) {
    if (!piano.nodi().contains(id)) continue;  // a task of another project in this file: not this plan's
    auto r = piano.propaga(id, false, fermi);
    if (!r) return errore(kPrefisso + r.error());
  }
  auto r = piano.ricalcola_riepiloghi();
  if (!r) return errore(kPrefisso + r.error());
  return salva_piano(db, piano);
}

// A recode travels as the moved node's row: the codes under every written node follow it here.
Result<void> allinea_wbs(Db& db, int64_t progetto_id, const EsitoApplicazione& esito) {
  if (esito.wbs_scritte.empty()) return {};
  CercaRighe cerca(db);
  std::vector<int64_t> nodi;
  for (const auto& gid : esito.wbs_scritte) {
    auto id = cerca.rowid("wbs", gid);
    if (!id) return errore(id.error());
    if (*id) nodi.push_back(**id);
  }
  auto r = allinea_codici_wbs(db, progetto_id, nodi);
  if (!r) return errore(r.error());
  return {};
}

}  // namespace

Result<void> ripianifica_dopo_applicazione(Db& db, const EsitoApplicazione& esito) {
  if (!esito.wbs_scritte.empty()) {
    auto h = leggi_intestazione_progetto(db);
    if (!h) return errore(h.error());
    auto w = allinea_wbs(db, h->id, esito);
    if (!w) return w;
  }
  auto scritti = task_scritti(db, esito);
  if (!scritti) return errore(scritti.error());
  if (scritti->empty() && !esito.task_eliminati) return {};
  auto h = leggi_intestazione_progetto(db);
  if (!h) return errore(h.error());
  auto piano = carica_piano(db, h->id);
  if (!piano) return errore(kPrefisso + piano.error());
  return ripianifica_piano(db, *piano, *scritti);
}

Result<void> RipianificazioneInSerie::dopo(const EsitoApplicazione& esito) {
  if (!esito.wbs_scritte.empty()) {
    auto h = leggi_intestazione_progetto(db_);
    if (!h) return errore(h.error());
    auto w = allinea_wbs(db_, h->id, esito);
    if (!w) return w;
  }
  auto scritti = task_scritti(db_, esito);
  if (!scritti) return errore(scritti.error());
  if (scritti->empty() && !esito.task_eliminati) return {};
  auto h = leggi_intestazione_progetto(db_);
  if (!h) return errore(h.error());
  if (!piano_ || esito.task_eliminati) {
    piano_.reset();
    auto p = carica_piano(db_, h->id);
    if (!p) return errore(kPrefisso + p.error());
    piano_.emplace(std::move(*p));
  } else {
    auto letti = carica_nodi(db_, h->id, *scritti);
    if (!letti) return errore(kPrefisso + letti.error());
    piano_->aggiorna_nodi(*letti);
  }
  auto r = ripianifica_piano(db_, *piano_, *scritti);
  if (!r) {
    piano_.reset();  // the file and the plan may differ now: the next revision loads it again
    return errore(r.error());
  }
  piano_->segna_salvato();
  return {};
}

}  // namespace sincro
