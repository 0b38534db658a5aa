#include "evm-db/auth/utente_default.h"

#include <cstdlib>

#include "evm-db/auth/password.h"
#include "evm-db/identita.h"
#include "evm-db/sqlite.h"

namespace auth {

namespace {

std::string da_ambiente(const char* nome, const char* predefinito) {
  const char* v = std::getenv(nome);
  return (v && *v) ? std::string(v) : std::string(predefinito);
}

}  // namespace

ImpostazioniUtenteDefault impostazioni_utente_default() {
  return {da_ambiente("ORVANA_ADMIN_UID", "admin"), da_ambiente("ORVANA_ADMIN_PASSWORD", "admin")};
}

Result<void> assicura_utente_default(Db& db) {
  auto conta = db.prepare("SELECT COUNT(*) FROM user_profile");
  if (!conta) return errore(conta.error());
  auto riga = conta->step();
  if (!riga) return errore(riga.error());
  const bool ha_utenti = *riga && conta->col_int64(0) > 0;
  conta->reset();
  if (ha_utenti) return {};

  // The hash takes tens of milliseconds: it is computed before the transaction so the write lock is held briefly.
  const auto impostazioni = impostazioni_utente_default();
  auto hash = calcola_hash_password(impostazioni.password);
  if (!hash) return errore(hash.error());
  const std::string global_uid = identita::nuovo_global_uid();

  auto tx = Transaction::begin(db);
  if (!tx) return errore(tx.error());
  // A second process opening the same new file may have made the account while this one hashed: counted again
  // under the write lock, the file never gets two default administrators.
  auto ancora = conta->step();
  if (!ancora) return errore(ancora.error());
  if (*ancora && conta->col_int64(0) > 0) return tx->commit();
  conta->reset();
  auto utente = db.prepare(
      "INSERT INTO user_profile (user_uid, display_name, password_hash, active, global_uid) "
      "VALUES (?1, 'Administrator', ?2, 1, ?3)");
  if (!utente) return errore(utente.error());
  utente->bind_text(1, impostazioni.user_uid);
  utente->bind_text(2, *hash);
  utente->bind_text(3, global_uid);
  auto u = utente->execute();
  if (!u) return errore(u.error());
  auto ruolo = db.prepare("INSERT INTO user_role (user_profile_id, role) VALUES (?1, 'amministratore')");
  if (!ruolo) return errore(ruolo.error());
  ruolo->bind_int64(1, db.last_insert_rowid());
  auto r = ruolo->execute();
  if (!r) return errore(r.error());
  return tx->commit();
}

}  // namespace auth
