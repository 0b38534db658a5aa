#pragma once
// Saved versions and the local history: turning the dirty marks into commits, listing this copy's commits, and
// counting the rows changed since the last version.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"

class Db;

struct EsitoVersione {
  int64_t entita_versionate = 0;            // rows for which a commit was written
  int64_t entita_senza_modifiche_nette = 0;  // marked rows with nothing to record; their marks are gone too
};

// One commit of this copy as the history lists it; the snapshot texts stay as stored.
struct VoceCronologia {
  int64_t id = 0;
  int64_t local_seq = 0;
  std::string ts;
  std::string utente;
  std::string entity;
  int64_t entity_id = 0;
  std::string action;
  std::optional<std::string> prima;
  std::optional<std::string> dopo;
};

// Saves a version: one commit per marked row with its net effect since its last commit ("crea", "modifica",
// "elimina"), and every mark read is removed, with or without a commit.
//
// The whole save is one write transaction taken before the marks are read (BEGIN IMMEDIATE), so no other window can
// write between the reading of a row and the removal of its mark: a change made meanwhile waits for the save and is
// then marked anew for the next one. A failure rolls everything back, so the file and its marks stay as they were
// and nothing is half-saved. The marks are read in the order they were made; the commits are written in that order
// except where a row refers to another row of the same version (see ordina_righe_versione).
//
// Errors: "tabella «{}» non è tra quelle syncabili conosciute" for a mark outside the synchronised tables, the JSON
// parser's message for a stored snapshot that is not JSON, otherwise the database's text.
[[nodiscard]] Result<EsitoVersione> crea_versione(Db& db);

// This copy's commits, highest local_seq first; `limite` as SQL reads it (none or negative: all; 0: none).
[[nodiscard]] Result<std::vector<VoceCronologia>> elenca_cronologia(Db& db, std::optional<int64_t> limite);

// The number of rows marked since the last saved version.
[[nodiscard]] Result<int64_t> conta_modifiche_non_salvate(Db& db);

// The refusal of a step that needs every change saved: "c'è 1 modifica non salvata in una versione: salva una
// versione <prima_di>" (or "ci sono N modifiche non salvate …").
[[nodiscard]] std::string frase_modifiche_non_salvate(int64_t n, const std::string& prima_di);
