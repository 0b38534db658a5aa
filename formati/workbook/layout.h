#pragma once
// The cell-by-cell layout of the workbook, written with libxlsxwriter into a file that the caller owns.
#include <string>

#include "formati/workbook/scrittura.h"

// Builds the whole workbook in memory and saves it to `percorso` (replacing what is there). The first write that
// the XLSX writer refuses ends it with that writer's text.
[[nodiscard]] Result<void> scrivi_libro_workbook(const std::string& percorso, const DatiWorkbook& dati,
                                                 const ProvenienzaWorkbook& provenienza, const CacheEsportazione& cache,
                                                 const OpzioniScrittura& opzioni);

// The computed cell's cached value as the XLSX writer needs it: none for a missing key and for a value that is not
// a finite number (a cell never caches NaN or infinity).
[[nodiscard]] std::optional<double> valore_cache(const MappaValori& m, std::string_view chiave);
