#include "evm-sync/push.h"

#include <algorithm>

#include "base/data_ora.h"
#include "evm-db/sqlite.h"
#include "evm-sync/guasti.h"
#include "evm-sync/hub.h"
#include "evm-sync/package.h"
#include "evm-sync/stato_copia.h"
#include "evm-sync/trasporto.h"
#include "evm-sync/uscita.h"

namespace fs = std::filesystem;

namespace sincro {

namespace {

Result<void> marca_commit_inviati(Db& db, const std::string& package_uid, int64_t fino_a) {
  auto st = db.prepare("UPDATE audit_log SET pushed_in_package = ?1 WHERE pushed_in_package IS NULL AND local_seq <= ?2");
  if (!st) return errore(st.error());
  st->bind_text(1, package_uid);
  st->bind_int64(2, fino_a);
  return st->execute();
}

// Acceptance recorded in one transaction: the push row gets its revision, the commits it carried stop being
// pending, the known revision moves on (only when the package was built on it).
Result<void> registra_accettazione(Db& db, const std::string& uid, std::optional<int64_t> base, int64_t revisione,
                                   int64_t fino_a) {
  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  auto st = db.prepare("UPDATE progress_package SET applied_at = ?2, hub_revision = ?3 WHERE package_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, uid);
  st->bind_text(2, adesso_iso());
  st->bind_int64(3, revisione);
  auto u = st->execute();
  if (!u) return errore(u.error());
  auto m = marca_commit_inviati(db, uid, fino_a);
  if (!m) return errore(m.error());
  auto nota = revisione_nota(db);
  if (!nota) return errore(nota.error());
  if (*nota == base.value_or(0)) {
    auto fp = leggi_sync_fingerprint(db);
    if (!fp) return errore(fp.error());
    auto s = salva_stato_sync_hub(db, *fp, revisione, true, false);
    if (!s) return errore(s.error());
  }
  punto_di_guasto("push.registrazione");
  return tx->commit();
}

int64_t seq_massima(const Package& p) {
  int64_t m = 0;
  for (const auto& r : p.righe) m = std::max(m, r.local_seq);
  return m;
}

Result<void> dimentica_push(Db& db, const std::string& uid) {
  auto st = db.prepare("DELETE FROM progress_package WHERE package_uid = ?1 AND hub_revision IS NULL");
  if (!st) return errore(st.error());
  st->bind_text(1, uid);
  return st->execute();
}

}  // namespace

Result<void> riconcilia_push_in_volo(Db& db, const fs::path& hub) {
  struct InVolo {
    std::string uid;
    std::optional<int64_t> base;
  };
  std::vector<InVolo> in_volo;
  {
    auto st = db.prepare("SELECT package_uid, base_revision FROM progress_package WHERE hub_revision IS NULL");
    if (!st) return errore(st.error());
    for (;;) {
      auto r = st->step();
      if (!r) return errore(r.error());
      if (!*r) break;
      in_volo.push_back({st->col_text(0), st->col_opt_int64(1)});
    }
  }
  if (in_volo.empty()) return {};
  auto elenco = elenca_applied(hub);
  if (!elenco) return errore(elenco.error());
  for (const auto& p : in_volo) {
    auto it = std::find_if(elenco->begin(), elenco->end(), [&](const FileApplied& f) { return f.package_uid == p.uid; });
    if (it == elenco->end()) {
      auto d = dimentica_push(db, p.uid);
      if (!d) return d;
      continue;
    }
    auto testo = leggi_file(hub / kCartellaApplied / it->nome);
    if (!testo) return errore("lettura di " + it->nome + ": " + testo.error());
    auto f = leggi_package(*testo);
    if (!f) return errore(it->nome + ": package malformato: " + f.error());
    auto r = registra_accettazione(db, p.uid, p.base, it->revisione, seq_massima(f->package));
    if (!r) return r;
  }
  return {};
}

Result<EsitoPush> esegui_push(Db& db, const fs::path& hub) {
  auto segreto = leggi_sync_secret(db);
  if (!segreto) return errore(segreto.error());
  auto raggiungibile = verifica_hub_raggiungibile(hub);
  if (raggiungibile) {
    auto r = riconcilia_push_in_volo(db, hub);
    if (!r) return errore(r.error());
  }
  auto stato = leggi_stato_sync_hub(db);
  if (!stato) return errore(stato.error());
  std::optional<int64_t> base;
  if (*stato) base = (*stato)->last_known_hub_revision;

  auto package = commit_da_inviare(db, base, std::nullopt);
  if (!package) return errore(package.error());
  if (package->righe.empty()) return EsitoPush{false, std::nullopt};
  if (!raggiungibile) return errore(raggiungibile.error());

  const int64_t fino_a = seq_massima(*package);
  const PackageFirmato firmato = firma_package(std::move(*package), *segreto);
  const std::string uid = firmato.package.meta.package_uid;
  {
    auto st = db.prepare(
        "INSERT INTO progress_package (package_uid, project_id, base_revision, project_fingerprint, created_at, "
        "content_hash, signature) VALUES (?1, (SELECT MIN(id) FROM project), ?2, ?3, ?4, ?5, ?6)");
    if (!st) return errore(st.error());
    st->bind_text(1, uid);
    st->bind_opt_int64(2, base);
    st->bind_text(3, firmato.package.meta.project_fingerprint);
    st->bind_text(4, firmato.package.meta.created_at);
    st->bind_text(5, firmato.content_hash);
    st->bind_text(6, firmato.signature);
    auto x = st->execute();
    if (!x) return errore(x.error());
  }
  punto_di_guasto("push.in_volo");

  auto fallito = [&](std::string m) -> Result<EsitoPush> {
    (void)dimentica_push(db, uid);
    return errore(std::move(m));
  };
  std::error_code ec;
  fs::create_directories(hub / kCartellaIncoming, ec);
  if (ec) return fallito(ec.message());
  auto w = scrivi_file_atomico(hub / kCartellaIncoming / (uid + ".json"), package_in_file(firmato));
  if (!w) return fallito(w.error());
  punto_di_guasto("push.pacchetto_scritto");

  auto blocco = prendi_lock(hub);
  if (!blocco) return fallito(blocco.error());
  punto_di_guasto("push.lock_preso");
  auto revisione = applica_push(hub, uid, *blocco);
  blocco->rilascia();
  if (!revisione) return fallito(revisione.error());
  punto_di_guasto("push.lock_rilasciato");

  auto reg = registra_accettazione(db, uid, base, *revisione, fino_a);
  if (!reg) return errore(reg.error());
  return EsitoPush{true, *revisione};
}

Result<void> configura_hub(Db& db, const fs::path& cartella) {
  std::error_code ec;
  const fs::path file = cartella / kFileHub;
  if (!fs::exists(file, ec)) {
    fs::create_directories(cartella, ec);
    if (ec) return errore(ec.message());
    auto c = crea_hub(db, file, cartella.string());
    if (!c) return c;
  }
  return imposta_hub_folder(db, cartella.string());
}

}  // namespace sincro
