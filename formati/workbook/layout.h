#pragma once
// The cell-by-cell layout of the workbook, written with libxlsxwriter into a file that the caller owns.
#include <string>

#include "formati/workbook/scrittura.h"

// Builds the workbook and saves it to `percorso` (replacing what is there): the activities' rows after the first are
// made a batch at a time as their sheet is compressed, never held all at once. The first write refused, in the
// sheets' order whenever its row is made, ends it with its sentence (the XLSX writer's text for the writer's own).
[[nodiscard]] Result<void> scrivi_libro_workbook(const std::string& percorso, const DatiWorkbook& dati,
                                                 const ProvenienzaWorkbook& provenienza, const CacheEsportazione& cache,
                                                 const OpzioniScrittura& opzioni);

// The computed cell's cached value as the XLSX writer needs it: none for a missing key and for a value that is not
// a finite number (a cell never caches NaN or infinity).
[[nodiscard]] std::optional<double> valore_cache(const MappaValori& m, std::string_view chiave);
