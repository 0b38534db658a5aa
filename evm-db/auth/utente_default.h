#pragma once
// The default administrator that every project file without users receives at its opening.
#include <string>

#include "base/risultato.h"

class Db;

namespace auth {

// The two settings of the account, read from the environment each time an account is created: its identifier
// (ORVANA_ADMIN_UID) and its initial password (ORVANA_ADMIN_PASSWORD). Unset or empty, each is "admin".
struct ImpostazioniUtenteDefault {
  std::string user_uid;
  std::string password;
};
[[nodiscard]] ImpostazioniUtenteDefault impostazioni_utente_default();

// When user_profile has no row, creates the administrator ("Administrator", active, a new global id, the role
// "amministratore"). The user and the role are written in one transaction: no file can hold a user without an
// administrator. It leaves no change mark: the account belongs to each file, not to the shared project.
[[nodiscard]] Result<void> assicura_utente_default(Db& db);

}  // namespace auth
