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
struct ArgsKanbanRinominaLavagna {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
};
struct ArgsKanbanEliminaLavagna {
  std::string percorso;
  int64_t id = 0;
};
struct ArgsKanbanAssegnaLavagna {
  std::string percorso;
  std::string uid;
  std::optional<int64_t> board_id;
};
struct ArgsKanbanColonne {
  std::string percorso;
  int64_t board_id = 0;
};
struct ArgsKanbanCreaColonna {
  std::string percorso;
  int64_t board_id = 0;
  std::string nome;
  bool is_done = false;
};
struct ArgsKanbanRinominaColonna {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
  bool is_done = false;
  std::optional<int64_t> wip_limit;
};
struct ArgsKanbanRiordinaColonne {
  std::string percorso;
  int64_t board_id = 0;
  std::vector<int64_t> ordine;
};
struct ArgsKanbanEliminaColonna {
  std::string percorso;
  int64_t id = 0;
};
struct ArgsKanbanImpostaColoreColonna {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> colore;
};

struct ArgsKanbanSottotaskElenco {
  std::string percorso;
  int64_t board_id = 0;
};
struct ArgsKanbanCreaSottotask {
  std::string percorso;
  std::string task_uid;
  int64_t colonna_id = 0;
  std::string nome;
  double punti_effort = 0;
};
struct ArgsKanbanSpostaSottotask {
  std::string percorso;
  int64_t id = 0;
  int64_t colonna_id = 0;
  std::optional<uint64_t> indice;
};
struct ArgsKanbanModificaSottotask {
  std::string percorso;
  int64_t id = 0;
  std::string nome;
  double punti_effort = 0;
};
struct ArgsKanbanEliminaSottotask {
  std::string percorso;
  int64_t id = 0;
};
struct ArgsKanbanImpostaColoreSottotask {
  std::string percorso;
  int64_t id = 0;
  std::optional<std::string> colore;
};
struct ArgsKanbanRiepilogoEffort {
  std::string percorso;
  int64_t board_id = 0;
};

struct ArgsKanbanNoteSottotask {
  std::string percorso;
  int64_t subtask_id = 0;
};
struct ArgsKanbanCreaNotaSottotask {
  std::string percorso;
  std::optional<int64_t> attore_id;
  int64_t subtask_id = 0;
  std::string contenuto;
};
struct ArgsKanbanModificaNotaSottotask {
  std::string percorso;
  int64_t id = 0;
  std::string contenuto;
};
struct ArgsKanbanEliminaNotaSottotask {
  std::string percorso;
  int64_t id = 0;
};

using ArgsFlussoElenco = SoloPercorso;
struct ArgsCreaPeriodoFlusso {
  std::string percorso;
  std::string inizio_periodo;
  std::string fine_periodo;
  std::optional<double> throughput;
  std::optional<double> cycle_time_giorni;
  std::optional<double> wip_osservato;
};
struct ArgsEliminaPeriodoFlusso {
  std::string percorso;
  int64_t id = 0;
};

// clang-format off
[[nodiscard]] Result<ArgsKanbanCreaLavagna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanCreaLavagna>);
[[nodiscard]] Result<ArgsKanbanRinominaLavagna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanRinominaLavagna>);
[[nodiscard]] Result<ArgsKanbanEliminaLavagna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanEliminaLavagna>);
[[nodiscard]] Result<ArgsKanbanAssegnaLavagna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanAssegnaLavagna>);
[[nodiscard]] Result<ArgsKanbanColonne> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanColonne>);
[[nodiscard]] Result<ArgsKanbanCreaColonna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanCreaColonna>);
[[nodiscard]] Result<ArgsKanbanRinominaColonna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanRinominaColonna>);
[[nodiscard]] Result<ArgsKanbanRiordinaColonne> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanRiordinaColonne>);
[[nodiscard]] Result<ArgsKanbanEliminaColonna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanEliminaColonna>);
[[nodiscard]] Result<ArgsKanbanImpostaColoreColonna> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanImpostaColoreColonna>);
[[nodiscard]] Result<ArgsKanbanSottotaskElenco> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanSottotaskElenco>);
[[nodiscard]] Result<ArgsKanbanCreaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanCreaSottotask>);
[[nodiscard]] Result<ArgsKanbanSpostaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanSpostaSottotask>);
[[nodiscard]] Result<ArgsKanbanModificaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanModificaSottotask>);
[[nodiscard]] Result<ArgsKanbanEliminaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanEliminaSottotask>);
[[nodiscard]] Result<ArgsKanbanImpostaColoreSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanImpostaColoreSottotask>);
[[nodiscard]] Result<ArgsKanbanRiepilogoEffort> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanRiepilogoEffort>);
[[nodiscard]] Result<ArgsKanbanNoteSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanNoteSottotask>);
[[nodiscard]] Result<ArgsKanbanCreaNotaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanCreaNotaSottotask>);
[[nodiscard]] Result<ArgsKanbanModificaNotaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanModificaNotaSottotask>);
[[nodiscard]] Result<ArgsKanbanEliminaNotaSottotask> decodifica(const LettoreArgomenti&, std::type_identity<ArgsKanbanEliminaNotaSottotask>);
[[nodiscard]] Result<ArgsCreaPeriodoFlusso> decodifica(const LettoreArgomenti&, std::type_identity<ArgsCreaPeriodoFlusso>);
[[nodiscard]] Result<ArgsEliminaPeriodoFlusso> decodifica(const LettoreArgomenti&, std::type_identity<ArgsEliminaPeriodoFlusso>);
// clang-format on

[[nodiscard]] Result<Json> kanban_lavagne(const ArgsKanbanLavagne&);
[[nodiscard]] Result<Json> kanban_crea_lavagna(const ArgsKanbanCreaLavagna&);
[[nodiscard]] Result<Json> kanban_rinomina_lavagna(const ArgsKanbanRinominaLavagna&);
[[nodiscard]] Result<Json> kanban_elimina_lavagna(const ArgsKanbanEliminaLavagna&);
[[nodiscard]] Result<Json> kanban_assegna_lavagna(const ArgsKanbanAssegnaLavagna&);
[[nodiscard]] Result<Json> kanban_colonne(const ArgsKanbanColonne&);
[[nodiscard]] Result<Json> kanban_crea_colonna(const ArgsKanbanCreaColonna&);
[[nodiscard]] Result<Json> kanban_rinomina_colonna(const ArgsKanbanRinominaColonna&);
[[nodiscard]] Result<Json> kanban_riordina_colonne(const ArgsKanbanRiordinaColonne&);
[[nodiscard]] Result<Json> kanban_elimina_colonna(const ArgsKanbanEliminaColonna&);
[[nodiscard]] Result<Json> kanban_imposta_colore_colonna(const ArgsKanbanImpostaColoreColonna&);

[[nodiscard]] Result<Json> kanban_sottotask_elenco(const ArgsKanbanSottotaskElenco&);
[[nodiscard]] Result<Json> kanban_crea_sottotask(const ArgsKanbanCreaSottotask&);
[[nodiscard]] Result<Json> kanban_sposta_sottotask(const ArgsKanbanSpostaSottotask&);
[[nodiscard]] Result<Json> kanban_modifica_sottotask(const ArgsKanbanModificaSottotask&);
[[nodiscard]] Result<Json> kanban_elimina_sottotask(const ArgsKanbanEliminaSottotask&);
[[nodiscard]] Result<Json> kanban_imposta_colore_sottotask(const ArgsKanbanImpostaColoreSottotask&);
[[nodiscard]] Result<Json> kanban_riepilogo_effort(const ArgsKanbanRiepilogoEffort&);

[[nodiscard]] Result<Json> kanban_note_sottotask(const ArgsKanbanNoteSottotask&);
[[nodiscard]] Result<Json> kanban_crea_nota_sottotask(const ArgsKanbanCreaNotaSottotask&);
[[nodiscard]] Result<Json> kanban_modifica_nota_sottotask(const ArgsKanbanModificaNotaSottotask&);
[[nodiscard]] Result<Json> kanban_elimina_nota_sottotask(const ArgsKanbanEliminaNotaSottotask&);

[[nodiscard]] Result<Json> flusso_elenco(const ArgsFlussoElenco&);
[[nodiscard]] Result<Json> crea_periodo_flusso(const ArgsCreaPeriodoFlusso&);
[[nodiscard]] Result<Json> elimina_periodo_flusso(const ArgsEliminaPeriodoFlusso&);
