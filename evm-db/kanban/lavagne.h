#pragma once
// Kanban boards, their columns and the link of a task to a board. Boards, columns and task links travel between
// copies of a project, so their writes leave dirty marks; column positions and colours deliberately do not (they
// ride along with the next marked write of the same row), which keeps a drag of columns from flooding a version.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

struct LavagnaKanban {
  int64_t id = 0;
  std::string nome;
};

struct ColonnaKanban {
  int64_t id = 0;
  std::string nome;
  int64_t posizione = 0;
  bool is_done = false;
  std::optional<std::string> colore;
  std::optional<int64_t> wip_limit;
};

// The colour keys of columns and cards, in the order the screen's pickers show them.
inline constexpr std::array<std::string_view, 8> kColoriKanban{"rosso", "arancione", "giallo", "verde",
                                                                "teal",  "blu",       "viola",  "grigio"};

// None passes; a text passes only as one of the keys byte for byte: "colore non valido: {c}".
[[nodiscard]] Result<void> valida_colore_kanban(const std::optional<std::string>& colore);

// "lavagna non trovata" unless the board belongs to the project.
[[nodiscard]] Result<void> verifica_lavagna(Db& db, int64_t progetto_id, int64_t lavagna_id);

// Oldest board first.
[[nodiscard]] Result<std::vector<LavagnaKanban>> elenca_lavagne(Db& db, int64_t progetto_id);
// The name is stored trimmed; answers the new id, marked dirty.
[[nodiscard]] Result<int64_t> inserisci_lavagna(Db& db, int64_t progetto_id, std::string_view nome);
[[nodiscard]] Result<void> rinomina_lavagna(Db& db, int64_t progetto_id, int64_t id, std::string_view nome);
// Refused while the board still has columns; its tasks lose their link through the foreign key, unmarked.
[[nodiscard]] Result<void> elimina_lavagna(Db& db, int64_t progetto_id, int64_t id);
// Puts the non-summary task on a board, or with none takes it off; its cards stay where they are.
[[nodiscard]] Result<void> assegna_lavagna(Db& db, int64_t progetto_id, std::string_view uid,
                                           std::optional<int64_t> lavagna_id);

// Left to right. An unknown board gives an empty list.
[[nodiscard]] Result<std::vector<ColonnaKanban>> elenca_colonne(Db& db, int64_t progetto_id, int64_t lavagna_id);
// At the right end of the board, no colour, no limit; answers the new id, marked dirty.
[[nodiscard]] Result<int64_t> inserisci_colonna(Db& db, int64_t progetto_id, int64_t lavagna_id, std::string_view nome,
                                                bool is_done);
// Name, done flag and WIP limit together: none removes the limit.
[[nodiscard]] Result<void> aggiorna_colonna(Db& db, int64_t progetto_id, int64_t id, std::string_view nome,
                                            bool is_done, std::optional<int64_t> wip_limit);
// The column at index i of `ordine` gets position i. Must run inside the caller's transaction: the first pass
// parks every listed column on a negative position so that no final position can meet one still taken, whatever
// the order of the list. No dirty mark.
[[nodiscard]] Result<void> riordina_colonne(Db& db, int64_t progetto_id, int64_t lavagna_id,
                                            const std::vector<int64_t>& ordine);
// Refused while the column holds cards; the other columns keep their positions.
[[nodiscard]] Result<void> elimina_colonna(Db& db, int64_t progetto_id, int64_t id);
// No dirty mark.
[[nodiscard]] Result<void> imposta_colore_colonna(Db& db, int64_t progetto_id, int64_t id,
                                                  const std::optional<std::string>& colore);
