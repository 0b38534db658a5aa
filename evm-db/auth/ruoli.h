#pragma once
// The roles of a project's users and the two checks that commands reserved to some roles run before anything else.
//
// A handler calls a check right after opening the file and answers its sentence when it fails:
//
//   auto c = apri_connessione(a.percorso);
//   if (!c) return errore(c.error());
//   auto nome = auth::richiedi_ruoli(c->db, a.attore_id, {RuoloUtente::supervisore, RuoloUtente::coordinatore_piano});
//   if (!nome) return errore(nome.error());
//
// Both read the actor afresh from the file on every call: nothing the web application remembers about the signed-in
// user counts, so a role given or an account changed is seen by the very next command. There is no hierarchy:
// "amministratore" does not imply "coordinatore_piano".
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;

enum class RuoloUtente { project_engineer, supervisore, coordinatore_piano, amministratore };

namespace auth {

// The role as `user_role.role` stores it.
[[nodiscard]] std::string_view testo_ruolo(RuoloUtente ruolo);
// Exactly one of the four texts, letter case included; anything else is none.
[[nodiscard]] std::optional<RuoloUtente> ruolo_da_testo(std::string_view testo);

// The actor must be an active user holding at least one of `richiesti` (given in the order the refusal names
// them). Answers the actor's display name, the name to record as who acted.
[[nodiscard]] Result<std::string> richiedi_ruoli(Db& db, std::optional<int64_t> attore_id,
                                                 std::initializer_list<RuoloUtente> richiesti);

// The actor must be an active user holding "coordinatore_piano". Answers the display name.
[[nodiscard]] Result<std::string> richiedi_coordinatore(Db& db, std::optional<int64_t> attore_id);

// The roles of one user, sorted by their text.
[[nodiscard]] Result<std::vector<std::string>> ruoli_utente(Db& db, int64_t utente_id);

}  // namespace auth
