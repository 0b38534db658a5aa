/*
 * Gives each Kanban and flow command its own argument struct, with a `dichiarazione` overload that
 * binds outside names such as "boardId" to members such as board_id. The overload is chosen by the
 * struct's type, and the struct is then what the command receives, so a member, its `campo` entry
 * and the command that reads it have to change together. Each struct carries `percorso`, the
 * project file to work on; the rest is ids, new values, or optionals where a value may be missing.
 * Commands report through Result<Json>, either a value or an error.
 */
#pragma once
// The Kanban commands: boards, columns and task links (kanban_lavagne.cpp), sub-task cards, moves and the effort
// summary (kanban_sottotask.cpp), card notes and flow periods (kanban_note_flusso.cpp). Every writing command runs
// in one transaction, so a refused command leaves the project file as it was.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/comandi/dispatcher.h"

using ArgsKanbanLavagne = SoloPercorso;
struct ArgsKanbanCreaLavagna {
  std::string percorso;
  std::string nome;
};
// The type tag has to suit the member it is bound to: tipo::testo goes with std::string,
// tipo::intero with int64_t, and the `_opz` tags with std::optional.
inline auto dichiarazione(std::type_identity<ArgsKanbanCreaLavagna>) {
  using A = ArgsKanbanCreaLavagna;
  return dichiara("ArgsKanbanCreaLavagna", campo("percorso", &A::percorso, tipo::testo),
                  campo("nome", &A::nome, tipo::testo));
}
struct ArgsKanbanRinominaLavagna {
  std::string percorso;
  // Starts at 0 so that a default-constructed struct holds a defined value and not an
  // indeterminate one.
  int64_t id = 0;
  std::string nome;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanRinominaLavagna>) {
  using A = ArgsKanbanRinominaLavagna;
  return dichiara("ArgsKanbanRinominaLavagna", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("nome", &A::nome, tipo::testo));
}
// Several delete structs below have these same two members but stay separate types, which lets
// each one have its own overload and its own declared name.
struct ArgsKanbanEliminaLavagna {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanEliminaLavagna>) {
  using A = ArgsKanbanEliminaLavagna;
  return dichiara("ArgsKanbanEliminaLavagna", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}
struct ArgsKanbanAssegnaLavagna {
  std::string percorso;
  std::string uid;
  // Empty is a state of its own, distinct from board 0. The task is named by its text uid, while
  // the board is named by an integer id.
  std::optional<int64_t> board_id;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanAssegnaLavagna>) {
  using A = ArgsKanbanAssegnaLavagna;
  return dichiara("ArgsKanbanAssegnaLavagna", campo("percorso", &A::percorso, tipo::testo),
                  campo("uid", &A::uid, tipo::testo), campo("boardId", &A::board_id, tipo::intero_opz));
}
struct ArgsKanbanColonne {
  std::string percorso;
  int64_t board_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanColonne>) {
  using A = ArgsKanbanColonne;
  return dichiara("ArgsKanbanColonne", campo("percorso", &A::percorso, tipo::testo),
                  campo("boardId", &A::board_id, tipo::intero));
}
struct ArgsKanbanCreaColonna {
  std::string percorso;
  int64_t board_id = 0;
  std::string nome;
  // Defaults to false, so a column counts as done just when the flag is set to true.
  bool is_done = false;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanCreaColonna>) {
  using A = ArgsKanbanCreaColonna;
  return dichiara("ArgsKanbanCreaColonna", campo("percorso", &A::percorso, tipo::testo),
                  campo("boardId", &A::board_id, tipo::intero), campo("nome", &A::nome, tipo::testo),
                  campo("isDone", &A::is_done, tipo::flag));
}
// Does more than rename: the done flag and the WIP limit travel in the same call. is_done is a
// plain bool with no "unchanged" state, so a caller that changes just the name has to send the
// current flag along, or a done column is passed on as not done.
struct ArgsKanbanRinominaColonna {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
  bool is_done = false;
  // No limit is an empty optional, which the command can tell apart from a limit of 0.
  std::optional<int64_t> wip_limit;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanRinominaColonna>) {
  using A = ArgsKanbanRinominaColonna;
  return dichiara("ArgsKanbanRinominaColonna", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("nome", &A::nome, tipo::testo),
                  campo("isDone", &A::is_done, tipo::flag), campo("wipLimit", &A::wip_limit, tipo::intero_opz));
}
struct ArgsKanbanRiordinaColonne {
  std::string percorso;
  int64_t board_id = 0;
  // The sequence of the elements is itself the order: 7, 3, 5 arrives as those three values in
  // that order, with no position numbers beside them. The type admits an empty list and repeated
  // values, so it gives the command no assurance of a complete set.
  std::vector<int64_t> ordine;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanRiordinaColonne>) {
  using A = ArgsKanbanRiordinaColonne;
  return dichiara("ArgsKanbanRiordinaColonne", campo("percorso", &A::percorso, tipo::testo),
                  campo("boardId", &A::board_id, tipo::intero), campo("ordine", &A::ordine, tipo::lista_interi));
}
struct ArgsKanbanEliminaColonna {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanEliminaColonna>) {
  using A = ArgsKanbanEliminaColonna;
  return dichiara("ArgsKanbanEliminaColonna", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}
struct ArgsKanbanImpostaColoreColonna {
  std::string percorso;
  int64_t id = 0;
  // Bound as free text or nothing; no colour format is imposed at this level.
  std::optional<std::string> colore;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanImpostaColoreColonna>) {
  using A = ArgsKanbanImpostaColoreColonna;
  return dichiara("ArgsKanbanImpostaColoreColonna", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("colore", &A::colore, tipo::testo_opz));
}

// Selects by board, whereas the create and move structs below name a column and carry no board id.
struct ArgsKanbanSottotaskElenco {
  std::string percorso;
  int64_t board_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanSottotaskElenco>) {
  using A = ArgsKanbanSottotaskElenco;
  return dichiara("ArgsKanbanSottotaskElenco", campo("percorso", &A::percorso, tipo::testo),
                  campo("boardId", &A::board_id, tipo::intero));
}
// Ties the new card to two things at once, a task by its text uid and a column by its integer id.
struct ArgsKanbanCreaSottotask {
  std::string percorso;
  std::string task_uid;
  int64_t colonna_id = 0;
  std::string nome;
  // A double bound with tipo::numero, so fractional effort such as 0.5 can be expressed.
  double punti_effort = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanCreaSottotask>) {
  using A = ArgsKanbanCreaSottotask;
  return dichiara("ArgsKanbanCreaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("taskUid", &A::task_uid, tipo::testo), campo("colonnaId", &A::colonna_id, tipo::intero),
                  campo("nome", &A::nome, tipo::testo), campo("puntiEffort", &A::punti_effort, tipo::numero));
}
// Names the card and its target column; the column it leaves is not an argument, so a caller need
// not know it.
struct ArgsKanbanSpostaSottotask {
  std::string percorso;
  int64_t id = 0;
  int64_t colonna_id = 0;
  // Unsigned, so a negative position cannot be held. An empty value means that no position was
  // given, which is different from 0, a position in its own right.
  std::optional<uint64_t> indice;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanSpostaSottotask>) {
  using A = ArgsKanbanSpostaSottotask;
  // The index has a tag of its own, tipo::posizione_opz, because its member is an optional
  // uint64_t and not the optional int64_t that tipo::intero_opz is bound to elsewhere.
  return dichiara("ArgsKanbanSpostaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("colonnaId", &A::colonna_id, tipo::intero),
                  campo("indice", &A::indice, tipo::posizione_opz));
}
// Both values are plain members with no "unchanged" state, so a caller that edits one must send
// the present value of the other: to rename a card worth 3 points, send the new name and 3, since
// the default of 0 cannot be told from a real 0. Column and colour are not here, as they have
// their own commands.
struct ArgsKanbanModificaSottotask {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
  double punti_effort = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanModificaSottotask>) {
  using A = ArgsKanbanModificaSottotask;
  return dichiara("ArgsKanbanModificaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("nome", &A::nome, tipo::testo),
                  campo("puntiEffort", &A::punti_effort, tipo::numero));
}
struct ArgsKanbanEliminaSottotask {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanEliminaSottotask>) {
  using A = ArgsKanbanEliminaSottotask;
  return dichiara("ArgsKanbanEliminaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}
struct ArgsKanbanImpostaColoreSottotask {
  std::string percorso;
  int64_t id = 0;
  // Separate from the edit of name and effort, so recolouring a card does not require sending
  // those two again.
  std::optional<std::string> colore;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanImpostaColoreSottotask>) {
  using A = ArgsKanbanImpostaColoreSottotask;
  return dichiara("ArgsKanbanImpostaColoreSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("colore", &A::colore, tipo::testo_opz));
}
// Takes a board id, like the card list, and no card or column to narrow it.
struct ArgsKanbanRiepilogoEffort {
  std::string percorso;
  int64_t board_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanRiepilogoEffort>) {
  using A = ArgsKanbanRiepilogoEffort;
  return dichiara("ArgsKanbanRiepilogoEffort", campo("percorso", &A::percorso, tipo::testo),
                  campo("boardId", &A::board_id, tipo::intero));
}

struct ArgsKanbanNoteSottotask {
  std::string percorso;
  // The card whose notes are wanted. The edit and delete structs for notes use the note's own `id`
  // instead, so the two kinds of id must not be swapped; both are int64_t and the compiler would
  // not notice.
  int64_t subtask_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanNoteSottotask>) {
  using A = ArgsKanbanNoteSottotask;
  return dichiara("ArgsKanbanNoteSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("subtaskId", &A::subtask_id, tipo::intero));
}
struct ArgsKanbanCreaNotaSottotask {
  std::string percorso;
  // May be empty, so a note can be sent without an actor. Editing and deleting a note take no
  // actor.
  std::optional<int64_t> attore_id;
  int64_t subtask_id = 0;
  std::string contenuto;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanCreaNotaSottotask>) {
  using A = ArgsKanbanCreaNotaSottotask;
  return dichiara("ArgsKanbanCreaNotaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("attoreId", &A::attore_id, tipo::intero_opz), campo("subtaskId", &A::subtask_id, tipo::intero),
                  campo("contenuto", &A::contenuto, tipo::testo));
}
struct ArgsKanbanModificaNotaSottotask {
  std::string percorso;
  int64_t id = 0;
  // The new text as a whole; nothing in the struct describes a partial change.
  std::string contenuto;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanModificaNotaSottotask>) {
  using A = ArgsKanbanModificaNotaSottotask;
  return dichiara("ArgsKanbanModificaNotaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero), campo("contenuto", &A::contenuto, tipo::testo));
}
struct ArgsKanbanEliminaNotaSottotask {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsKanbanEliminaNotaSottotask>) {
  using A = ArgsKanbanEliminaNotaSottotask;
  return dichiara("ArgsKanbanEliminaNotaSottotask", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}

using ArgsFlussoElenco = SoloPercorso;
// A period is its two bounds plus three measures that are optional one by one, so any mix can be
// sent, such as a throughput alone. A missing measure stays distinct from a measured 0.
struct ArgsCreaPeriodoFlusso {
  std::string percorso;
  // Both bounds are bound as plain text, so neither their format nor their order is settled by the
  // struct.
  std::string inizio_periodo;
  std::string fine_periodo;
  std::optional<double> throughput;
  std::optional<double> cycle_time_giorni;
  std::optional<double> wip_osservato;
};
inline auto dichiarazione(std::type_identity<ArgsCreaPeriodoFlusso>) {
  using A = ArgsCreaPeriodoFlusso;
  return dichiara("ArgsCreaPeriodoFlusso", campo("percorso", &A::percorso, tipo::testo),
                  campo("inizioPeriodo", &A::inizio_periodo, tipo::testo),
                  campo("finePeriodo", &A::fine_periodo, tipo::testo),
                  campo("throughput", &A::throughput, tipo::numero_opz),
                  campo("cycleTimeGiorni", &A::cycle_time_giorni, tipo::numero_opz),
                  campo("wipOsservato", &A::wip_osservato, tipo::numero_opz));
}
// A period is deleted by its own id, not by its dates.
struct ArgsEliminaPeriodoFlusso {
  std::string percorso;
  int64_t id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsEliminaPeriodoFlusso>) {
  using A = ArgsEliminaPeriodoFlusso;
  return dichiara("ArgsEliminaPeriodoFlusso", campo("percorso", &A::percorso, tipo::testo),
                  campo("id", &A::id, tipo::intero));
}

// clang-format off
// clang-format on

[[nodiscard]] Result<Json> kanban_lavagne(const ArgsKanbanLavagne&);
// Nodiscard because a refusal comes back inside the Result: a caller that drops it could take a
// refused command for a finished one, and the compiler warns about that.
[[nodiscard]] Result<Json> kanban_crea_lavagna(const ArgsKanbanCreaLavagna&);
[[nodiscard]] Result<Json> kanban_rinomina_lavagna(const ArgsKanbanRinominaLavagna&);
[[nodiscard]] Result<Json> kanban_elimina_lavagna(const ArgsKanbanEliminaLavagna&);
[[nodiscard]] Result<Json> kanban_assegna_lavagna(const ArgsKanbanAssegnaLavagna&);
[[nodiscard]] Result<Json> kanban_colonne(const ArgsKanbanColonne&);
[[nodiscard]] Result<Json> kanban_crea_colonna(const ArgsKanbanCreaColonna&);
// Receives name, done flag and WIP limit together; colour goes through
// kanban_imposta_colore_colonna.
[[nodiscard]] Result<Json> kanban_rinomina_colonna(const ArgsKanbanRinominaColonna&);
[[nodiscard]] Result<Json> kanban_riordina_colonne(const ArgsKanbanRiordinaColonne&);
[[nodiscard]] Result<Json> kanban_elimina_colonna(const ArgsKanbanEliminaColonna&);
[[nodiscard]] Result<Json> kanban_imposta_colore_colonna(const ArgsKanbanImpostaColoreColonna&);

[[nodiscard]] Result<Json> kanban_sottotask_elenco(const ArgsKanbanSottotaskElenco&);
[[nodiscard]] Result<Json> kanban_crea_sottotask(const ArgsKanbanCreaSottotask&);
// Handles the column and position of a card, while kanban_modifica_sottotask handles its name and
// effort, so changing all four takes two calls.
[[nodiscard]] Result<Json> kanban_sposta_sottotask(const ArgsKanbanSpostaSottotask&);
[[nodiscard]] Result<Json> kanban_modifica_sottotask(const ArgsKanbanModificaSottotask&);
[[nodiscard]] Result<Json> kanban_elimina_sottotask(const ArgsKanbanEliminaSottotask&);
[[nodiscard]] Result<Json> kanban_imposta_colore_sottotask(const ArgsKanbanImpostaColoreSottotask&);
[[nodiscard]] Result<Json> kanban_riepilogo_effort(const ArgsKanbanRiepilogoEffort&);

// Takes the id of a card; a new note is attached through the same subtask_id.
[[nodiscard]] Result<Json> kanban_note_sottotask(const ArgsKanbanNoteSottotask&);
[[nodiscard]] Result<Json> kanban_crea_nota_sottotask(const ArgsKanbanCreaNotaSottotask&);
[[nodiscard]] Result<Json> kanban_modifica_nota_sottotask(const ArgsKanbanModificaNotaSottotask&);
[[nodiscard]] Result<Json> kanban_elimina_nota_sottotask(const ArgsKanbanEliminaNotaSottotask&);

// Needs nothing beyond the project path, since its argument type is an alias of SoloPercorso.
[[nodiscard]] Result<Json> flusso_elenco(const ArgsFlussoElenco&);
[[nodiscard]] Result<Json> crea_periodo_flusso(const ArgsCreaPeriodoFlusso&);
[[nodiscard]] Result<Json> elimina_periodo_flusso(const ArgsEliminaPeriodoFlusso&);
