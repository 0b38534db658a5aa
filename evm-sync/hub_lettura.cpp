#include "evm-sync/hub_lettura.h"

#include "evm-db/sync/commit_log.h"
#include "evm-sync/applica.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace sincro {

HubInLettura::~HubInLettura() {
  tx_.reset();
  db_.reset();
}

Result<Db*> HubInLettura::apri() {
  if (db_) return db_.get();
  auto db = apri_file_hub_in_lettura(hub_);
  if (!db) return errore("lettura di " + (hub_ / kFileHub).string() + ": " + db.error());
  auto p = std::make_unique<Db>(std::move(*db));
  auto tx = Transaction::begin(*p, ModoTransazione::lettura);
  if (!tx) return errore(tx.error());
  auto s = SchemaSync::leggi(*p);
  if (!s) return errore(s.error());
  db_ = std::move(p);
  tx_.emplace(std::move(*tx));
  schema_.emplace(std::move(*s));
  uscita_.emplace(*db_);
  return db_.get();
}

Result<std::optional<Json>> HubInLettura::riga(std::string_view tabella, std::string_view gid) {
  auto db = apri();
  if (!db) return errore(db.error());
  auto id = rowid_da_global_uid(**db, tabella, gid);
  if (!id) return errore(id.error());
  if (!*id) return std::optional<Json>{};
  return uscita_->riga(tabella, **id);
}

Result<std::vector<Chiave>> HubInLettura::dipendenti(std::string_view tabella, std::string_view gid) {
  auto db = apri();
  if (!db) return errore(db.error());
  auto id = rowid_da_global_uid(**db, tabella, gid);
  if (!id) return errore(id.error());
  if (!*id) return std::vector<Chiave>{};
  return righe_che_riferiscono(**db, *schema_, tabella, **id);
}

}  // namespace sincro
