#pragma once
// The writer of the program's workbook: eight sheets (guide, parameters, WBS estimate, EVM monitoring, risk
// contingency, a dashboard with two line charts, a glossary and the hidden "_meta"), input cells blue and computed
// cells grey. With live formulas each computed cell carries the engine's value as its cached result, so a reader
// that does not calculate (ours among them) sees the engine's numbers; without them the cells hold the values.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/data_ora.h"
#include "base/risultato.h"
#include "base/workbook/dati_workbook.h"

// The engine's values for the computed cells, by the names the page uses (see the writer for the keys looked up).
struct CacheEsportazione {
  std::vector<MappaValori> righe;       // one per activity, by position
  MappaValori sintesi;                  // the WBS totals
  std::vector<MappaValori> checkpoint;  // one per stored checkpoint, by position before the status-date selection
  MappaValori buffer;                   // the reserve totals
};

struct OpzioniScrittura {
  std::optional<NumeroGiorno> giorno_di_stato;  // checkpoints after it are left out
  bool con_formule = true;
};

// What the file says about the project it came from.
struct ProvenienzaWorkbook {
  int64_t project_id = 0;
  std::string nome;
  std::optional<std::string> project_global_uid;
};

// The version of the layout written, in "_meta".
inline constexpr int64_t kVersioneSchemaWorkbook = 2;
// The writer's own version, in "_meta" as "app_version": a fixed text of this writer, not the program's version.
inline constexpr const char* kVersioneScrittoreWorkbook = "0.1.0";

// Writes the workbook to `destinazione`, which must not exist. The file is built beside it under a temporary name
// and moved into place only once complete, without replacing anything that appeared there meanwhile: a failure
// leaves neither a partial file nor a name that would block the retry. Errors: "il file … esiste già", the XLSX
// writer's text, or the operating system's.
[[nodiscard]] Result<void> scrivi_file_workbook(const std::string& destinazione, const DatiWorkbook& dati,
                                                const ProvenienzaWorkbook& provenienza, const CacheEsportazione& cache,
                                                const OpzioniScrittura& opzioni);
