#pragma once
// Login and the user commands. Each opens the project file for itself; the core remembers no signed-in user, so
// the commands reserved to administrators take the actor's id (`attoreId`) and check it against the file anew.
#include "app/comandi/dispatcher.h"

struct ArgsAccedi {
  std::string percorso;
  std::string user_uid;
  std::string password;
};
using ArgsUtentiElenco = SoloPercorso;
struct ArgsCreaUtente {
  std::string percorso;
  std::optional<int64_t> attore_id;
  std::string uid;
  std::string nome;
  std::string password;
  std::vector<std::string> ruoli;
};
struct ArgsCambiaPassword {
  std::string percorso;
  int64_t user_id = 0;
  std::string attuale;
  std::string nuova;
};
struct ArgsReimpostaPassword {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t user_id = 0;
  std::string nuova;
};

[[nodiscard]] Result<ArgsAccedi> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAccedi>);
[[nodiscard]] Result<ArgsCreaUtente> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaUtente>);
[[nodiscard]] Result<ArgsCambiaPassword> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCambiaPassword>);
[[nodiscard]] Result<ArgsReimpostaPassword> decodifica(const LettoreArgomenti&,
                                                       std::type_identity<ArgsReimpostaPassword>);

// {id, uid, nome, ruoli}
[[nodiscard]] Result<Json> accedi(const ArgsAccedi&);
// [{id, uid, nome, ruoli, attivo}, …]
[[nodiscard]] Result<TestoJson> utenti_elenco(const ArgsUtentiElenco&);
// null
[[nodiscard]] Result<Json> crea_utente(const ArgsCreaUtente&);
[[nodiscard]] Result<Json> cambia_password(const ArgsCambiaPassword&);
[[nodiscard]] Result<Json> reimposta_password(const ArgsReimpostaPassword&);
