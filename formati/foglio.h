#pragma once
// Spreadsheet reader: the cells of an Excel workbook, for the plan import and the workbook import.
//
//   Result<Cartella> apri_cartella(path)              opens .xlsx / .xlsm (Office Open XML, via libzip + expat) or
//                                                      .xls (BIFF, via FreeXL); the kind follows the extension,
//                                                      and an extension it does not know (XLSX in capitals, none)
//                                                      tries each kind in turn.
//   Result<Cartella> apri_cartella_ooxml(bytes)        the same for an Office Open XML file already in memory.
//   cartella.nomi_fogli()                              sheet names in workbook order.
//   cartella.leggi_foglio("Nome") / leggi_foglio(0)    one sheet: its used range (first to last row and column
//                                                      holding a value) as a rectangle of `Cella`.
//
// Each `Cella` carries its kind as the sheet shows it (`TipoCella`: empty, text, number, boolean, date via the
// style's number format, percent via the format, error), the raw number (`numero`: the serial for a date, 0.5 for
// a cell showing 50 %, 1/0 for a boolean), the text (`testo`: a string's text or an error code such as #DIV/0!),
// the number format code, and for a formula cell its formula text (without "=") while the value fields hold the
// CACHED result the spreadsheet saved. A .xls formula cell holds its cached result only: its formula is kept in a
// compiled form that is not turned back into text. A workbook on the 1904 date system has its date serials moved to the 1900
// system, so a date serial always means the same day.
//
// Reading is bounded (`LimitiFoglio`): a ZIP entry whose uncompressed size is beyond the bound (a zip bomb), a
// sheet whose used range is beyond the bound of cells (millions of empty rows between two values), too many cells
// holding values, or XML nested too deep all end in the reader's error sentence; nothing grows without bound.
// Errors are Italian sentences describing the fault; the callers put their own words in front of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/testo.h"
#include "formati/risultato.h"

enum class TipoCella { vuota, testo, numero, booleano, data, percentuale, errore };

struct Cella {
  TipoCella tipo = TipoCella::vuota;
  double numero = 0;       // number, date serial (1900 system), percent as stored (0.5 for 50 %), boolean 1/0
  std::string testo;       // text, or an error's code
  std::string formato;     // the number format code ("General" or empty when none)
  std::optional<std::string> formula;  // formula text without the leading "=", when the file keeps it
};

struct Foglio {
  std::string nome;
  uint32_t prima_riga = 0;     // 0-based sheet row of righe[0]
  uint32_t prima_colonna = 0;  // 0-based sheet column of every row's first cell
  std::vector<std::vector<Cella>> righe;  // the used range; every row has the same width
};

struct LimitiFoglio {
  uint64_t byte_voce = 256ull << 20;  // uncompressed bytes of one ZIP entry
  uint64_t celle_piene = 2'000'000;   // cells holding a value
  uint64_t celle_area = 20'000'000;   // cells of the used range (rows × columns)
  std::size_t profondita_xml = 128;
};

class Cartella {
 public:
  [[nodiscard]] const std::vector<std::string>& nomi_fogli() const { return nomi_; }
  [[nodiscard]] Result<Foglio> leggi_foglio(std::string_view nome) const;
  [[nodiscard]] Result<Foglio> leggi_foglio(std::size_t indice) const;
  [[nodiscard]] bool data_1904() const { return data_1904_; }

  struct Dati;  // the workbook's parts, kept until the last copy goes
  Cartella() = default;

 private:
  friend Result<Cartella> apri_cartella(const std::string&, const LimitiFoglio&);
  friend Result<Cartella> apri_cartella_ooxml(std::string, const LimitiFoglio&);
  std::vector<std::string> nomi_;
  bool data_1904_ = false;
  std::shared_ptr<const Dati> dati_;
};

[[nodiscard]] Result<Cartella> apri_cartella(const std::string& percorso, const LimitiFoglio& limiti = {});
[[nodiscard]] Result<Cartella> apri_cartella_ooxml(std::string byte, const LimitiFoglio& limiti = {});

// True when a number format code shows a date or time / a percentage (quoted text and [colour] parts skipped).
[[nodiscard]] bool formato_data(std::string_view codice);
[[nodiscard]] bool formato_percento(std::string_view codice);
