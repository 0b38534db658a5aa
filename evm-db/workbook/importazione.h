#pragma once
// The rows of a project made from a workbook, and the project an update applies to. The plan of such a project is
// its workbook tables: no task, WBS node, baseline or status snapshot is written, and no dirty mark.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/risultato.h"
#include "base/workbook/dati_workbook.h"

class Db;
class Transaction;

// Inside the caller's transaction: the project row ("excel", the workbook's file name, imported now, schema 36),
// its parameters, the default calendar "Standard", the workbook's inputs and the `source_sync` row. Answers the new
// project's id.
[[nodiscard]] Result<int64_t> scrivi_progetto_da_workbook(Db& db, Transaction& tx, std::string_view nome,
                                                          std::string_view file_sorgente, const DatiWorkbook& dati);

// The id of the file's first project, none when it holds no project row.
[[nodiscard]] Result<std::optional<int64_t>> primo_progetto(Db& db);
