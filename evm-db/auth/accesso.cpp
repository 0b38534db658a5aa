#include "evm-db/auth/accesso.h"

#include <optional>

#include "evm-db/auth/password.h"
#include "evm-db/auth/ruoli.h"
#include "evm-db/sqlite.h"

namespace auth {

namespace {

// An identifier that cannot sign in still costs one Argon2 computation at the current parameters, as verifying a
// real account's hash does, so the time of a refusal does not tell which identifiers exist and are active.
void lavoro_come_una_verifica(std::string_view password) {
  auto scartato = calcola_hash_password(password);
  (void)scartato;
}

}  // namespace

Result<UtenteConnesso> accedi(Db& db, std::string_view user_uid, std::string_view password) {
  auto st = db.prepare("SELECT id, display_name, password_hash, active FROM user_profile WHERE user_uid = ?1");
  if (!st) return errore(st.error());
  st->bind_text(1, user_uid);
  auto riga = st->step();
  if (!riga) return errore(riga.error());

  std::optional<std::string> hash;
  if (*riga && st->col_int64(3) != 0) hash = st->col_opt_text(2);
  if (!hash) {
    lavoro_come_una_verifica(password);
    return errore(std::string(kCredenzialiNonValide));
  }
  if (!verifica_password(password, *hash)) return errore(std::string(kCredenzialiNonValide));

  UtenteConnesso u;
  u.id = st->col_int64(0);
  u.uid = std::string(user_uid);
  u.nome = st->col_text(1);
  auto ruoli = ruoli_utente(db, u.id);
  if (!ruoli) return errore(ruoli.error());
  u.ruoli = std::move(*ruoli);
  return u;
}

}  // namespace auth
