#pragma once
// The worksheets of a legacy .xls file (Excel 5 to 2003, BIFF5 and BIFF8), read from the workbook stream of its
// compound file: their names, and every value of a sheet — texts typed in cells (the shared-string table's or the
// cell's own), numbers with the number format of their cell, booleans, errors and the results a spreadsheet saved
// with its formulas. Chart sheets, macro sheets and modules are not worksheets and are passed over, as are the
// charts drawn on a worksheet. An Excel 5 file's texts are decoded in the code page its CODEPAGE record names.
//
// A file that is not a compound file (the BIFF2–4 streams of Excel 2 to 4) is not read here: the caller reads it
// through FreeXL.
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
  std::string testo;        // a cell's own or a formula's text (UTF-8), an error's code as a spreadsheet shows it
  uint32_t condiviso = UINT32_MAX;  // a text of the shared-string table, by index (`testo` then empty)
  uint16_t formato = 0;     // the number format of the cell: an id of `CelleBiff::formati`, else a built-in one
};

struct CelleBiff {
  bool letto = false;  // false: not a compound file, nothing read here
  bool data_1904 = false;
  std::vector<std::string> nomi;                      // the worksheets' names, in the workbook's order (UTF-8)
  std::vector<bool> nascosti;                         // whether each is hidden (or very hidden) in the workbook
  std::unordered_map<uint16_t, std::string> formati;  // the file's own number format codes by id (UTF-8)
  std::vector<ValoreBiff> valori;
  std::string stringhe;                // the shared-string table's texts, one after the other (UTF-8)
  std::vector<uint64_t> fine_stringhe;  // where each ends in `stringhe`
  [[nodiscard]] std::string_view stringa(std::size_t i) const {
    const uint64_t inizio = i == 0 ? 0 : fine_stringhe[i - 1];
    return std::string_view(stringhe).substr(inizio, fine_stringhe[i] - inizio);
  }
};

// As the sheet's index: the names only, no sheet read.
inline constexpr std::size_t kSoloNomi = SIZE_MAX;

// The values of worksheet `indice` (in the workbook's order of worksheets) of the file at `percorso`, read through
// the core's reading road (file/lettura.h) within `byte_massimi`; `frase_os` words the system's refusal.
// `celle_massime` and `stringhe_massime` bound what a hostile file can make it keep. Errors are Italian sentences
// describing the fault.
[[nodiscard]] Result<CelleBiff> leggi_celle_biff(const std::string& percorso, std::size_t indice,
                                                 uint64_t byte_massimi, uint64_t celle_massime,
                                                 uint64_t stringhe_massime, FraseErroreOs frase_os = testo_errore_os);

// The same over a file already in memory.
[[nodiscard]] Result<CelleBiff> leggi_celle_biff_da_byte(std::string_view byte, std::size_t indice,
                                                         uint64_t celle_massime,
                                                         uint64_t stringhe_massime = 4'000'000);
