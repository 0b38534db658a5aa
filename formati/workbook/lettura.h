#pragma once
// The reader of the program's workbook, whether written by the export or filled in by hand from the template. It
// trusts no fixed position: sheets are found by their normalised names, parameters by their labels, table columns
// by their header names in a header row it searches for, totals by the beginning of their labels. What is missing
// or of the wrong kind stays empty and becomes a finding; only an unreadable file, or one in which nothing is
// recognised, stops the read.
#include <cstdint>
#include <optional>
#include <string>

#include "base/risultato.h"
#include "base/workbook/dati_workbook.h"

// Reads the workbook at `percorso` with its findings; the error is one of the two fatal sentences.
[[nodiscard]] Result<DatiWorkbook> leggi_workbook(const std::string& percorso);

// The finding of an activity ID given twice (its message names both cells). It stops nothing: the project's own
// key refuses the import at writing.
inline constexpr const char* kCodiceIdRipetuto = "XL_DUPLICATE_ID";

// The cross checks of the data read (start date against the WBS, checkpoints in range, growing curves), appended
// to `avvisi`. Never fails.
void verifica_workbook(DatiWorkbook& dati);

// "A1" for (0, 0), "AA10" for (9, 26).
[[nodiscard]] std::string riferimento_cella(uint64_t riga, uint64_t colonna);

// Appends one finding.
void nuovo_avviso_workbook(std::vector<AvvisoWorkbook>& avvisi, std::string gravita, std::string foglio,
                           std::string cella, std::string codice, std::string messaggio, std::string suggerimento);
