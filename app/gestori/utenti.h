/*
 * Argument types and entry points of the user commands. Each `dichiarazione` binds the keys a
 * caller sends to the members the handlers read. Users appear in two ways: login names them by
 * text uid, while the password commands use the numeric id.
 */
#pragma once
// Login and the user commands. Each opens the project file for itself; the core remembers no signed-in user, so
// the commands reserved to administrators take the actor's id (`attoreId`) and check it against the file anew.
#include "app/comandi/dispatcher.h"

// The `id` in the login reply is the value that later commands take as `userId` or `attoreId`.
struct ArgsAccedi {
  std::string percorso;
  std::string user_uid;
  std::string password;
};
inline auto dichiarazione(std::type_identity<ArgsAccedi>) {
  using A = ArgsAccedi;
  return dichiara("ArgsAccedi", campo("percorso", &A::percorso, tipo::testo),
                  campo("userUid", &A::user_uid, tipo::testo),
                  campo("password", &A::password, tipo::testo));
}
using ArgsUtentiElenco = SoloPercorso;
// `attore_id` is who acts, `uid` is the new user. The actor is optional, and an absent one is
// passed on as empty for the core to judge.
struct ArgsCreaUtente {
  std::string percorso;
  std::optional<int64_t> attore_id;
  std::string uid;
  std::string nome;
  std::string password;
  std::vector<std::string> ruoli;
};
// `ruoli` is a list of texts, so one call can give several roles.
inline auto dichiarazione(std::type_identity<ArgsCreaUtente>) {
  using A = ArgsCreaUtente;
  return dichiara("ArgsCreaUtente", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz),
                  campo("uid", &A::uid, tipo::testo),
                  campo("nome", &A::nome, tipo::testo),
                  campo("password", &A::password, tipo::testo),
                  campo("ruoli", &A::ruoli, tipo::lista_testi));
}
// There is no actor here: the call carries the current password as well as the new one.
struct ArgsCambiaPassword {
  std::string percorso;
  int64_t user_id = 0;
  std::string attuale;
  std::string nuova;
};
inline auto dichiarazione(std::type_identity<ArgsCambiaPassword>) {
  using A = ArgsCambiaPassword;
  return dichiara("ArgsCambiaPassword", campo("percorso", &A::percorso, tipo::testo),
                  campo("userId", &A::user_id, tipo::intero),
                  campo("attuale", &A::attuale, tipo::testo),
                  campo("nuova", &A::nuova, tipo::testo));
}
// `attore_id` and `user_id` are different people in general: the one who resets and the one whose
// password is replaced. The current password is not part of the call.
struct ArgsReimpostaPassword {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t user_id = 0;
  std::string nuova;
};
inline auto dichiarazione(std::type_identity<ArgsReimpostaPassword>) {
  using A = ArgsReimpostaPassword;
  return dichiara("ArgsReimpostaPassword", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz),
                  campo("userId", &A::user_id, tipo::intero),
                  campo("nuova", &A::nuova, tipo::testo));
}


// {id, uid, nome, ruoli}
[[nodiscard]] Result<Json> accedi(const ArgsAccedi&);
// [{id, uid, nome, ruoli, attivo}, …]
[[nodiscard]] Result<TestoJson> utenti_elenco(const ArgsUtentiElenco&);
// null
[[nodiscard]] Result<Json> crea_utente(const ArgsCreaUtente&);
// Replies with null on success, as does reimposta_password.
[[nodiscard]] Result<Json> cambia_password(const ArgsCambiaPassword&);
[[nodiscard]] Result<Json> reimposta_password(const ArgsReimpostaPassword&);
