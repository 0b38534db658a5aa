#pragma once
// The values of a legacy .xls sheet that FreeXL does not give: the results a spreadsheet saved with its formulas
// (numbers, texts, booleans, errors), boolean and error cells, and every number cell's raw value with the number
// format of its cell. FreeXL reads a formula cell as empty, a time of day with a date format as the day 1900-01-01
// and an error cell as the number 1; these records are read here instead, from the workbook stream of the compound
// file (Excel 5 to 2003, BIFF5 and BIFF8). Texts typed in cells stay FreeXL's.
//
// A file that is not a compound file (the BIFF2–4 streams of Excel 2 to 4) is not read here: the caller keeps
// FreeXL's values for it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/risultato.h"
#include "file/lettura.h"

struct ValoreBiff {
  enum class Tipo { numero, testo, booleano, errore };
  uint32_t riga = 0;
  uint16_t colonna = 0;
  Tipo tipo = Tipo::numero;
  double numero = 0;        // a number's value, a boolean's 1 or 0
  std::string testo;        // a formula's text result (UTF-8), an error's code as a spreadsheet shows it
  uint16_t formato = 0;     // the number format of the cell: an id of `CelleBiff::formati`, else a built-in one
};

struct CelleBiff {
  bool letto = false;  // false: not a compound file, nothing read here
  bool data_1904 = false;
  std::unordered_map<uint16_t, std::string> formati;  // the file's own number format codes by id (UTF-8)
  std::vector<ValoreBiff> valori;
};

// The values of sheet `indice` (in the workbook's order of sheets, as FreeXL counts them) of the file at
// `percorso`, read through the core's reading road (file/lettura.h) within `byte_massimi`; `frase_os` words the
// system's refusal. `celle_massime` bounds what a hostile file can make it keep. Errors are Italian sentences
// describing the fault.
[[nodiscard]] Result<CelleBiff> leggi_celle_biff(const std::string& percorso, std::size_t indice,
                                                 uint64_t byte_massimi, uint64_t celle_massime,
                                                 FraseErroreOs frase_os = testo_errore_os);

// The same over a file already in memory.
[[nodiscard]] Result<CelleBiff> leggi_celle_biff_da_byte(std::string_view byte, std::size_t indice,
                                                         uint64_t celle_massime);
