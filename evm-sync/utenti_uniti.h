#pragma once
// The same person's user made on two copies (the same user id): which users of a list of rows give way to which,
// and the merge of one user of this file into another.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"

class Db;

namespace sincro {

// Users deleted by the list whose user id a user written by the list takes (global id → global id): no command
// deletes a user, so such a deletion is the user of one copy giving way to the same person's user made on another.
[[nodiscard]] std::map<std::string, std::string> utenti_uniti_nella_lista(const std::vector<RigaPackage>& righe);

// Makes this file's user `da` (a global id) the user `a`, the same person made on another copy. Without a row `a`
// here, the row takes that global id and keeps its local id, password and roles, so every row that named it names
// that user; with both here, every row of the file that names `da` names `a`, `a` takes the roles and the password
// of `da` it lacks, and `da` goes. Whether `da` was here.
[[nodiscard]] Result<bool> unisci_utente(Db& db, std::string_view da, std::string_view a);

}  // namespace sincro
