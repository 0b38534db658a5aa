#pragma once
// The users of a project file: listing, creation, and the two ways a password changes. No operation deletes,
// deactivates or renames a user or changes its roles: after creation only the password hash changes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;

namespace auth {

struct VoceUtente {
  int64_t id = 0;
  std::string uid;
  std::string nome;
  std::vector<std::string> ruoli;  // sorted by their text
  bool attivo = false;
};

// Every user, active or not, by display name in byte order.
[[nodiscard]] Result<std::vector<VoceUtente>> elenca_utenti(Db& db);

struct NuovoUtente {
  std::string uid;
  std::string nome;
  std::string password;
  std::vector<std::string> ruoli;  // in the order given; each must be one of the four texts exactly
};

// Needs an administrator as actor. Checks in this order, the first failure answering: the actor, identifier and
// name (trimmed) not blank, the password rule, at least one role, each role known. Then writes the user, its roles
// and its change mark in one transaction: an identifier already used answers "l'identificativo <uid> è già usato da
// un altro utente", a role given twice fails on the table's key with SQLite's message, and nothing stays. Answers
// the new user's id.
[[nodiscard]] Result<int64_t> inserisci_utente(Db& db, std::optional<int64_t> attore_id, const NuovoUtente& nuovo);

// The user's own change: knowing the current password is the whole authorisation, so there is no actor. Leaves no
// change mark, since the hash never travels between copies.
[[nodiscard]] Result<void> cambia_password_utente(Db& db, int64_t utente_id, std::string_view attuale,
                                                  std::string_view nuova);

// An administrator gives any user (active or not, the actor included) a new password without the old one.
[[nodiscard]] Result<void> reimposta_password_utente(Db& db, std::optional<int64_t> attore_id, int64_t utente_id,
                                                     std::string_view nuova);

// The password rule of every command that sets one: at least 4 characters (code points; a blank counts).
[[nodiscard]] bool password_ammessa(std::string_view password);

}  // namespace auth
