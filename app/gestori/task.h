/*
 * Argument types of the task commands, with the declarations that map their keys to members.
 * Creation wraps a NuovoTaskInput record, the list needs only a path, and the other commands take
 * the path and a task id, the setters adding what they change. Members held in std::optional use
 * the `_opz` descriptors, so an absent value reaches the core as empty and not as a default.
 */
#pragma once
// The task commands: creation, the plain list, the setters of one task and its deletion. Every writing command
// runs in one transaction together with the rescheduling it starts, so a failure leaves the file as it was.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"
#include "evm-db/pianificazione/task.h"

// The fields of the new task sit in a nested record under `input`, apart from the path.
struct ArgsCreaTask {
  std::string percorso;
  NuovoTaskInput input;
};
inline auto dichiarazione(std::type_identity<ArgsCreaTask>) {
  using A = ArgsCreaTask;
  // tipo::record names the nested type, whose own fields are not listed here.
  return dichiara("ArgsCreaTask", campo("percorso", &A::percorso, tipo::testo),
                  campo("input", &A::input, tipo::record<NuovoTaskInput>));
}
using ArgsElencaTask = SoloPercorso;
// The name is a plain string, so unlike the WBS code it can be empty text but never absent.
struct ArgsTaskImpostaNome {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaNome>) {
  using A = ArgsTaskImpostaNome;
  return dichiara("ArgsTaskImpostaNome", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("nome", &A::nome, tipo::testo));
}
// An empty optional and an empty string are two different values for the code.
struct ArgsTaskImpostaWbs {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> codice_wbs;
};
// The key is `codiceWbs` here, while the task row in replies uses `wbs`.
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaWbs>) {
  using A = ArgsTaskImpostaWbs;
  return dichiara("ArgsTaskImpostaWbs", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("codiceWbs", &A::codice_wbs, tipo::testo_opz));
}
// The method travels as free text; this type does not limit it to known names.
struct ArgsTaskImpostaMetodoEv {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> metodo_ev;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaMetodoEv>) {
  using A = ArgsTaskImpostaMetodoEv;
  return dichiara("ArgsTaskImpostaMetodoEv", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("metodoEv", &A::metodo_ev, tipo::testo_opz));
}
// `critico` is a plain flag with two states, so there is no way to pass an unset value.
struct ArgsTaskImpostaCritico {
  std::string percorso;
  int64_t id = 0;
  bool critico = false;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaCritico>) {
  using A = ArgsTaskImpostaCritico;
  return dichiara("ArgsTaskImpostaCritico", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("critico", &A::critico, tipo::flag));
}
// Changes the flag only; dates and duration have commands of their own.
struct ArgsTaskImpostaMilestone {
  std::string percorso;
  int64_t id = 0;
  bool milestone = false;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaMilestone>) {
  using A = ArgsTaskImpostaMilestone;
  return dichiara("ArgsTaskImpostaMilestone", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("milestone", &A::milestone, tipo::flag));
}
// `id` is the task to move and `padre_uid` the parent, so the two use different kinds of key and
// can't be swapped by mistake.
struct ArgsTaskImpostaPadre {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> padre_uid;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaPadre>) {
  using A = ArgsTaskImpostaPadre;
  return dichiara("ArgsTaskImpostaPadre", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("padreUid", &A::padre_uid, tipo::testo_opz));
}
// Both dates are optional texts and independent of each other: a call may carry both, one or
// neither. Their format is not checked by this type.
struct ArgsTaskImpostaPianificazione {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
};
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaPianificazione>) {
  using A = ArgsTaskImpostaPianificazione;
  return dichiara("ArgsTaskImpostaPianificazione", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("inizio", &A::inizio, tipo::testo_opz),
                  campo("fine", &A::fine, tipo::testo_opz));
}
// A double, so fractions such as 2.5 can be passed; an absent duration stays distinct from 0.
struct ArgsTaskImpostaDurata {
  std::string percorso;
  int64_t id = 0;
  std::optional<double> durata;
};
// The key is `durata`, whereas replies report the value as `durataGiorni`.
inline auto dichiarazione(std::type_identity<ArgsTaskImpostaDurata>) {
  using A = ArgsTaskImpostaDurata;
  return dichiara("ArgsTaskImpostaDurata", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero),
                  campo("durata", &A::durata, tipo::numero_opz));
}
// The numeric id alone picks the task; its uid is not accepted here.
struct ArgsTaskElimina {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsTaskElimina>) {
  using A = ArgsTaskElimina;
  return dichiara("ArgsTaskElimina", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}


// Replies with the whole new row in the format of serializza_riga_task, so the caller has its id
// and uid without listing again.
[[nodiscard]] Result<Json> crea_task(const ArgsCreaTask&);
// The rows go to `w`; the result says only whether it worked.
[[nodiscard]] Result<void> elenca_task(const ArgsElencaTask&, ScrittoreJson& w);
[[nodiscard]] Result<Json> task_imposta_nome(const ArgsTaskImpostaNome&);
[[nodiscard]] Result<Json> task_imposta_wbs(const ArgsTaskImpostaWbs&);
[[nodiscard]] Result<Json> task_imposta_metodo_ev(const ArgsTaskImpostaMetodoEv&);
[[nodiscard]] Result<Json> task_imposta_critico(const ArgsTaskImpostaCritico&);
[[nodiscard]] Result<Json> task_imposta_milestone(const ArgsTaskImpostaMilestone&);
[[nodiscard]] Result<Json> task_imposta_padre(const ArgsTaskImpostaPadre&);
[[nodiscard]] Result<Json> task_imposta_pianificazione(const ArgsTaskImpostaPianificazione&);
[[nodiscard]] Result<Json> task_imposta_durata(const ArgsTaskImpostaDurata&);
[[nodiscard]] Result<Json> task_elimina(const ArgsTaskElimina&);

// The task row as replies write it: {id, uid, nome, wbs, inizio, fine, durataGiorni, milestone, riepilogo}.
[[nodiscard]] Json serializza_riga_task(const RigaTask& t);
