#pragma once
// The task commands: creation, the plain list, the setters of one task and its deletion. Every writing command
// runs in one transaction together with the rescheduling it starts, so a failure leaves the file as it was.
#include <optional>
#include <string>

#include "app/comandi/dispatcher.h"
#include "app/comandi/record.h"
#include "evm-db/pianificazione/task.h"

struct ArgsCreaTask {
  std::string percorso;
  NuovoTaskInput input;
};
using ArgsElencaTask = SoloPercorso;
struct ArgsTaskImpostaNome {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
};
struct ArgsTaskImpostaWbs {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> codice_wbs;
};
struct ArgsTaskImpostaMetodoEv {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> metodo_ev;
};
struct ArgsTaskImpostaCritico {
  std::string percorso;
  int64_t id = 0;
  bool critico = false;
};
struct ArgsTaskImpostaMilestone {
  std::string percorso;
  int64_t id = 0;
  bool milestone = false;
};
struct ArgsTaskImpostaPadre {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> padre_uid;
};
struct ArgsTaskImpostaPianificazione {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> inizio;
  std::optional<std::string> fine;
};
struct ArgsTaskImpostaDurata {
  std::string percorso;
  int64_t id = 0;
  std::optional<double> durata;
};
struct ArgsTaskElimina {
  std::string percorso;
  int64_t id = 0;
};

[[nodiscard]] Result<ArgsCreaTask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaTask>);
[[nodiscard]] Result<ArgsTaskImpostaNome> decodifica(const LettoreArgomenti&, std::type_identity<ArgsTaskImpostaNome>);
[[nodiscard]] Result<ArgsTaskImpostaWbs> decodifica(const LettoreArgomenti&, std::type_identity<ArgsTaskImpostaWbs>);
[[nodiscard]] Result<ArgsTaskImpostaMetodoEv> decodifica(const LettoreArgomenti&,
                                                         std::type_identity<ArgsTaskImpostaMetodoEv>);
[[nodiscard]] Result<ArgsTaskImpostaCritico> decodifica(const LettoreArgomenti&,
                                                        std::type_identity<ArgsTaskImpostaCritico>);
[[nodiscard]] Result<ArgsTaskImpostaMilestone> decodifica(const LettoreArgomenti&,
                                                          std::type_identity<ArgsTaskImpostaMilestone>);
[[nodiscard]] Result<ArgsTaskImpostaPadre> decodifica(const LettoreArgomenti&, std::type_identity<ArgsTaskImpostaPadre>);
[[nodiscard]] Result<ArgsTaskImpostaPianificazione> decodifica(const LettoreArgomenti&,
                                                               std::type_identity<ArgsTaskImpostaPianificazione>);
[[nodiscard]] Result<ArgsTaskImpostaDurata> decodifica(const LettoreArgomenti&, std::type_identity<ArgsTaskImpostaDurata>);
[[nodiscard]] Result<ArgsTaskElimina> decodifica(const LettoreArgomenti&, std::type_identity<ArgsTaskElimina>);

[[nodiscard]] Result<Json> crea_task(const ArgsCreaTask&);
[[nodiscard]] Result<TestoJson> elenca_task(const ArgsElencaTask&);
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
