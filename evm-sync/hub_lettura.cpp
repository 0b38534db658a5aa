/*
 * Answers what a row looks like on the hub and which rows refer to it, by laying in-memory row
 * states over an SQLite file. Both queries go through apri(), which on first use opens the hub
 * file, or prepares the local copy if al_posto_del_file() put one in its place. A state in
 * arretrate_ wins over the file; contate_ is consulted only for a row the file lacks. An empty
 * state in either map means deleted, which differs from having no entry.
 */
#include "evm-sync/hub_lettura.h"

#include <algorithm>

#include "evm-db/sync/commit_log.h"
#include "evm-db/sync/stato_hub.h"
#include "evm-sync/applica.h"
#include "evm-sync/conta_applied.h"
#include "evm-sync/lettura.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace sincro {

HubInLettura::~HubInLettura() {
  // The read transaction has to end while its connection is still open.
  tx_.reset();
  db_.reset();
}

void HubInLettura::segna_arretrate(const std::vector<RigaPackage>& righe) {
  // Order matters: a later row replaces the whole state left by an earlier one, so a row changed
  // and then deleted ends up empty.
  for (const auto& r : righe) {
    if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
    auto& stato = arretrate_[{r.entity, *r.entity_global_uid}];
    if (r.action == "elimina") {
      stato.reset();
    } else if (const Json* d = r.dopo()) {
      stato = *d;
    }
  }
}

Result<void> HubInLettura::al_posto_del_file(Db& copia, const std::vector<RigaPackage>& righe,
                                             const std::set<Chiave>& attese, const std::vector<RigaPackage>& contate) {
  // Set before apri(), which picks the copy instead of the hub file by this pointer.
  copia_ = &copia;
  auto db = apri();
  if (!db) return errore(db.error());
  for (const auto& r : righe) {
    if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
    const Chiave k{r.entity, *r.entity_global_uid};
    // Runs for deletions outside `attese` too, since an awaited row may hang from a row that is
    // not awaited.
    if (r.action == "elimina") togli_sotto(arretrate_, k);
    if (attese.count(k)) segna_arretrate({r});
  }
  for (const auto& r : contate) {
    if (!r.entity_global_uid || (r.entity == "task" && r.action == "imposta_predecessori")) continue;
    const Chiave k{r.entity, *r.entity_global_uid};
    auto [stato, prima_volta] = contate_.try_emplace(k);
    // Made here: its first row has no row before it.
    if (prima_volta && r.action != "elimina" && !r.prima()) nate_.insert(k);
    if (r.action == "elimina") {
      stato->second.reset();
      togli_sotto(contate_, k);
    } else if (const Json* d = r.dopo()) {
      stato->second = *d;
    }
  }
  return {};
}

void HubInLettura::togli_sotto(std::map<Chiave, std::optional<Json>>& righe, const Chiave& k) {
  std::vector<Chiave> coda{k};
  while (!coda.empty()) {
    // Taken out of the queue by value, because the push_back below may reallocate the vector.
    const Chiave tolta = std::move(coda.back());
    coda.pop_back();
    for (const auto& rif : schema_->riferimenti_verso(tolta.first)) {
      for (auto& [q, stato] : righe) {
        // Skipping rows already emptied also ends the walk when references form a cycle: each row
        // is queued at most once after `k`.
        if (!stato || q.first != rif.tabella) continue;
        auto v = stato->find(std::string(rif.colonna));
        if (v == stato->end() || !v->is_string() || v->get<std::string>() != tolta.second) continue;
        if (rif.azione == AllaCancellazione::cascata) {
          stato.reset();
          coda.push_back(q);
        } else if (rif.azione == AllaCancellazione::annulla) {
          *v = nullptr;
        }
      }
    }
  }
}

Result<Db*> HubInLettura::apri() {
  if (db_) return db_.get();
  if (copia_) {
    // Here schema_ marks the copy as prepared, as db_ does for the hub file.
    if (!schema_) {
      auto s = SchemaSync::leggi(*copia_);
      if (!s) return errore(s.error());
      schema_.emplace(std::move(*s));
      uscita_.emplace(*copia_);
    }
    return copia_;
  }
  auto db = apri_file_hub_in_lettura(hub_);
  if (!db) return errore("lettura di " + (hub_ / kFileHub).string() + ": " + db.error());
  auto p = std::make_unique<Db>(std::move(*db));
  auto tx = Transaction::begin(*p, ModoTransazione::lettura);
  if (!tx) return errore(tx.error());
  auto s = SchemaSync::leggi(*p);
  if (!s) return errore(s.error());
  // Members are filled only once the transaction and schema are ready, so an earlier failure
  // leaves db_ null and the next call tries again.
  db_ = std::move(p);
  tx_.emplace(std::move(*tx));
  schema_.emplace(std::move(*s));
  uscita_.emplace(*db_);
  auto a = leggi_arretrate(*db_);
  if (!a) {
    // Without this undo, the next call would find db_ set and answer from the file without the
    // newer packages.
    tx_.reset();
    db_.reset();
    return errore(a.error());
  }
  return db_.get();
}

Result<void> HubInLettura::leggi_arretrate(Db& db) {
  if (segreto_.empty()) return {};
  auto nel_file = revisione_nota(db);
  if (!nel_file) return errore(nel_file.error());
  auto impronta = leggi_sync_fingerprint(db);
  if (!impronta) return errore(impronta.error());
  auto elenco = applied_dell_hub(hub_, *impronta);
  if (!elenco) return errore(elenco.error());
  for (const auto& f : *elenco) {
    // With the file at revision 7 and packages 6, 7 and 8 listed, only 8 is read.
    if (f.revisione <= *nel_file) continue;
    auto p = leggi_applied(hub_, f, segreto_, *impronta, *nel_file);
    if (!p) return errore(p.error());
    segna_arretrate(p->package.righe);
  }
  return {};
}

Result<std::optional<Json>> HubInLettura::riga(std::string_view tabella, std::string_view gid) {
  auto db = apri();
  if (!db) return errore(db.error());
  // An empty state is returned as it is: falling through would bring back from the file a row that
  // a newer package deleted.
  if (auto a = arretrate_.find({std::string(tabella), std::string(gid)}); a != arretrate_.end()) return a->second;
  auto id = rowid_da_global_uid(**db, tabella, gid);
  if (!id) return errore(id.error());
  if (!*id) {
    // Gone from this copy, not from the hub: as the packages it counted leave it.
    if (auto c = contate_.find({std::string(tabella), std::string(gid)}); c != contate_.end()) return c->second;
    return std::optional<Json>{};
  }
  return uscita_->riga(tabella, **id);
}

Result<std::vector<Chiave>> HubInLettura::dipendenti(std::string_view tabella, std::string_view gid) {
  auto db = apri();
  if (!db) return errore(db.error());
  std::vector<Chiave> figli;
  auto id = rowid_da_global_uid(**db, tabella, gid);
  if (!id) return errore(id.error());
  if (*id) {
    auto r = righe_che_riferiscono(**db, *schema_, tabella, **id);
    if (!r) return errore(r.error());
    figli = std::move(*r);
  }
  if (arretrate_.empty() && (*id || contate_.empty())) return figli;
  // The rows the packages beyond the file write say for themselves whether they hang from it now; so do, for a row
  // this copy no longer holds, the packages it counted.
  std::erase_if(figli, [&](const Chiave& k) { return arretrate_.count(k) > 0; });
  // If the file has a row under A and a newer package moves it under B, the erase above drops it
  // from A's list and this adds it to B's. The duplicate check covers a row that refers to the
  // same parent through two columns, or that is in both maps.
  auto aggiungi_da = [&](const std::map<Chiave, std::optional<Json>>& righe) {
    for (const auto& rif : schema_->riferimenti_verso(tabella)) {
      for (const auto& [k, stato] : righe) {
        if (!stato || k.first != rif.tabella) continue;
        auto v = stato->find(std::string(rif.colonna));
        if (v != stato->end() && v->is_string() && v->get<std::string>() == gid &&
            std::find(figli.begin(), figli.end(), k) == figli.end()) {
          figli.push_back(k);
        }
      }
    }
  };
  aggiungi_da(arretrate_);
  if (!*id) aggiungi_da(contate_);
  return figli;
}

}  // namespace sincro
