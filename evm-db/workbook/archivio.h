#pragma once
// The workbook's inputs kept in a project file: the parameters in `project_params`, the activities in
// `wbs_attivita`, the checkpoints in `project_checkpoint` and the risks in `risk`. None of these tables is
// synchronised: nothing here leaves a dirty mark or an audit row.
#include <cstdint>
#include <optional>
#include <string>

#include "base/risultato.h"
#include "base/workbook/dati_workbook.h"

class Db;

// The project's stored inputs: `meta` none, `cache` and `avvisi` empty.
[[nodiscard]] Result<DatiWorkbook> carica_dati_workbook(Db& db, int64_t progetto_id);

// Replaces the project's stored inputs with those of `dati`. Opens no transaction: the import and the update run it
// inside theirs, so a failure halfway is undone by their rollback. The risks are replaced only when the workbook
// carries a risk table (`ha_rischi`).
[[nodiscard]] Result<void> salva_dati_workbook(Db& db, int64_t progetto_id, const DatiWorkbook& dati);

// The project's lineage id (`sync_fingerprint`), none while the file has not been given one.
[[nodiscard]] Result<std::optional<std::string>> leggi_uid_progetto(Db& db, int64_t progetto_id);
