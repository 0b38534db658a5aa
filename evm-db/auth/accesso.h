#pragma once
// Signing in to a project file. The core keeps no session: a successful login only answers who the user is, and
// the web application passes the id back as `attoreId` to the commands that need to know who acts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;

namespace auth {

struct UtenteConnesso {
  int64_t id = 0;
  std::string uid;  // the identifier as the caller typed it (it matched the stored one byte for byte)
  std::string nome;
  std::vector<std::string> ruoli;  // sorted by their text
};

// The one answer to every refused login.
inline constexpr std::string_view kCredenzialiNonValide = "identificativo o password non validi";

// Checks `user_uid` (exactly as given: not trimmed, case-sensitive) and `password`. An unknown identifier, an
// inactive account, an account without a password, a damaged hash and a wrong password all answer
// kCredenzialiNonValide, after the same work; only a database error answers differently.
[[nodiscard]] Result<UtenteConnesso> accedi(Db& db, std::string_view user_uid, std::string_view password);

}  // namespace auth
