#pragma once
// Sub-task cards of a Kanban board: creation at the end of a column, edits, colours, moves and the per-task effort
// summary. A card is completed exactly while it stands in a done column; moving it is the only way to finish or
// reopen it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Transaction;

struct SottotaskKanban {
  int64_t id = 0;
  std::string task_uid;
  std::string task_nome;
  int64_t colonna_id = 0;
  std::string nome;
  double punti_effort = 0;
  int64_t posizione = 0;
  std::optional<std::string> colore;
  int64_t numero_note = 0;
};

struct RiepilogoEffortTask {
  std::string task_uid;
  std::string task_nome;
  double punti_totali = 0;
  double punti_completati = 0;
};

// The board of a column of the project; any failure is "colonna non trovata".
[[nodiscard]] Result<int64_t> lavagna_della_colonna(Db& db, int64_t progetto_id, int64_t colonna_id);

// The cards standing in the board's columns, by column id and then position (ties by id).
[[nodiscard]] Result<std::vector<SottotaskKanban>> sottotask_elenco(Db& db, int64_t progetto_id, int64_t lavagna_id);

struct NuovoSottotask {
  std::string task_uid;
  int64_t colonna_id = 0;
  std::string nome;
  double punti_effort = 0;
};
// At the end of the column, for a non-summary task on the column's board; answers the new id, marked dirty.
[[nodiscard]] Result<int64_t> inserisci_sottotask(Db& db, int64_t progetto_id, const NuovoSottotask& nuovo);
// Name and points; column, position, colour and task stay.
[[nodiscard]] Result<void> aggiorna_sottotask(Db& db, int64_t progetto_id, int64_t id, std::string_view nome,
                                              double punti_effort);
// Its notes go with it; the other cards keep their positions.
[[nodiscard]] Result<void> elimina_sottotask(Db& db, int64_t progetto_id, int64_t id);
// No dirty mark.
[[nodiscard]] Result<void> imposta_colore_sottotask(Db& db, int64_t progetto_id, int64_t id,
                                                    const std::optional<std::string>& colore);

// The checks of a move that come before any write: the card, the destination column, the same board.
struct MossaSottotask {
  int64_t colonna_origine = 0;
};
[[nodiscard]] Result<MossaSottotask> prepara_spostamento(Db& db, int64_t progetto_id, int64_t id, int64_t colonna_id);
// Inserts the card at `indice` of the destination column counted without the card itself (none or past the end:
// last) and renumbers the destination and the source from 0. Needs the caller's transaction, since it writes many
// rows that must change together. Only the moved card is marked dirty.
[[nodiscard]] Result<void> sposta_sottotask(Db& db, Transaction& tx, int64_t id, const MossaSottotask& mossa,
                                            int64_t colonna_id, std::optional<uint64_t> indice);

// Per task with cards on the board: total points and the points standing in done columns.
[[nodiscard]] Result<std::vector<RiepilogoEffortTask>> riepilogo_effort(Db& db, int64_t progetto_id,
                                                                        int64_t lavagna_id);
