#pragma once
// The running log of plain-text notes on a Kanban card. Any user may edit or delete any note: the log is a shared
// scratch pad of the team, not a signed record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;

struct NotaSottotask {
  int64_t id = 0;
  std::string contenuto;
  std::optional<std::string> creato_da_nome;
  std::string creato_il;
  std::optional<std::string> modificato_il;
};

// "sotto-task non trovata nel progetto" unless the card belongs to the project.
[[nodiscard]] Result<void> verifica_sottotask(Db& db, int64_t progetto_id, int64_t sottotask_id);

// Oldest first; notes of one second in the order they were added.
[[nodiscard]] Result<std::vector<NotaSottotask>> note_sottotask(Db& db, int64_t progetto_id, int64_t sottotask_id);
// The text is stored trimmed (inner line breaks kept); answers the new id, marked dirty.
[[nodiscard]] Result<int64_t> inserisci_nota_sottotask(Db& db, int64_t progetto_id, std::optional<int64_t> autore_id,
                                                       int64_t sottotask_id, std::string_view contenuto);
[[nodiscard]] Result<void> modifica_nota_sottotask(Db& db, int64_t progetto_id, int64_t id, std::string_view contenuto);
[[nodiscard]] Result<void> elimina_nota_sottotask(Db& db, int64_t progetto_id, int64_t id);
