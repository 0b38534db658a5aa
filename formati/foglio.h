#pragma once
// Spreadsheet reader: the cells of an Excel workbook, for the plan import and the workbook import.
//
//   Result<Cartella> apri_cartella(path)              opens .xlsx / .xlsm (Office Open XML, via libzip + expat) or
//                                                      .xls (BIFF: Excel 5 to 2003 through the workbook's own
//                                                      records, biff.h; older files via FreeXL); the kind follows
//                                                      the extension, and an extension it does not know (XLSX in
//                                                      capitals, none) tries each kind in turn.
//   Result<Cartella> apri_cartella_ooxml(bytes)        the same for an Office Open XML file already in memory.
//   cartella.nomi_fogli()                              worksheet names in workbook order (chart sheets are none).
//   cartella.leggi_foglio("Nome") / leggi_foglio(0)    one sheet: its used range (first to last row and column
//                                                      holding a value), read as rows of `Cella`.
//
// Each `Cella` carries its kind as the sheet shows it (`TipoCella`: empty, text, number, boolean, date via the style's
// number format, time or duration via the format, percent via the format, error), the raw number (`numero`: the serial
// for a date, the days of a duration, 0.5 for a cell showing 50 %, 1/0 for a boolean), the text (`testo`: a string's
// text or an error code such as #DIV/0!), the number format code, and for a formula cell its formula text (without "=")
// while the value fields hold the CACHED result the spreadsheet saved. A .xls formula cell holds its cached result
// only: its formula is kept in a compiled form that is not turned back into text. A workbook on the 1904 date system
// has its date serials moved to the 1900 system, so a date serial always means the same day (a value below 1 in a date
// format, a time of day, is left as it is: it is no day in either system). A formula saved without its result is kept
// as an empty cell with its formula, so that a reader can tell it from a cell that holds nothing; so is one saved with
// an empty value, as openpyxl saves every formula. A number beyond the range of a double is the error #NUM!, as a
// spreadsheet shows it, not a reason to refuse the sheet.
//
// Memory follows what the file holds, not what it claims: only cells holding a value are kept, a row of the used
// range is a view over its own filled cells (its empty cells answer an empty `Cella`), and a cell's texts are views
// into the workbook's shared strings and number formats or into the sheet's own text, never copies. The views live
// as long as the `Foglio` (or any copy of it), which keeps what they point into.
//
// Reading is bounded (`LimitiFoglio`) by what the sheet holds, never by the rectangle its cells span (one far cell
// costs one cell): a file or a ZIP entry beyond its size (a zip bomb), too many cells holding values, more text than
// the bound (counted each time a cell shows it: one long shared string in a thousand cells is a thousand times its
// length for whoever reads the cells), too many shared strings, styles or sheets, or XML nested too deep all end in the
// reader's error sentence; nothing grows without bound. Nor does time: a number format (whose code may be megabytes
// long) is worked out once, however many styles or cells show it. Errors are Italian sentences describing the fault; the callers
// put their own words in front of them. The file itself is read through the core's reading road (file/lettura.h): a
// FIFO, a device or a folder is refused at once.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "base/testo.h"

// `durata`: a number shown in a time or duration format (h:mm, [h]:mm, mm:ss, h:mm:ss …, with no day, month or
// year), in days: 1.5 is 36 hours. It is never a date.
enum class TipoCella { vuota, testo, numero, booleano, data, percentuale, errore, durata };

struct Cella {
  TipoCella tipo = TipoCella::vuota;
  double numero = 0;  // number, date serial (1900 system), days of a duration, percent as stored (0.5 for 50 %),
                      // boolean 1/0
  std::string_view testo;          // text, or an error's code
  std::string_view formato;        // the number format code ("General" or empty when none)
  std::optional<std::string_view> formula;  // formula text without the leading "=", when the file keeps it
                                            // (an empty cell with a formula: one saved without its result)
};

// A cell holding a value, at its place in the used range (0-based from the range's top-left cell).
struct CellaPosta {
  uint32_t riga = 0, colonna = 0;
  Cella cella;
};

// One row of the used range, as wide as the range.
class RigaFoglio {
 public:
  RigaFoglio(std::span<const CellaPosta> piene, std::size_t larghezza) : piene_(piene), larghezza_(larghezza) {}
  [[nodiscard]] std::size_t size() const { return larghezza_; }
  [[nodiscard]] bool empty() const { return larghezza_ == 0; }
  // The cell in column `c` of the range; an empty cell where the row holds no value.
  [[nodiscard]] const Cella& operator[](std::size_t c) const;
  // The same, std::out_of_range beyond the range's width.
  [[nodiscard]] const Cella& at(std::size_t c) const;
  // The cells of the row that hold a value, left to right: what a reader that need not see the gaps goes through.
  [[nodiscard]] std::span<const CellaPosta> piene() const { return piene_; }

 private:
  std::span<const CellaPosta> piene_;
  std::size_t larghezza_ = 0;
};

// The rows of the used range, top to bottom. Only the cells holding a value are stored; a row is made when asked.
class RigheFoglio {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RigaFoglio;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = RigaFoglio;
    iterator() = default;
    iterator(const RigheFoglio* righe, std::size_t r, std::size_t posizione)
        : righe_(righe), r_(r), posizione_(posizione) {}
    RigaFoglio operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator prima = *this;
      ++*this;
      return prima;
    }
    bool operator==(const iterator& altro) const { return r_ == altro.r_; }

   private:
    [[nodiscard]] std::size_t fine_riga() const;
    const RigheFoglio* righe_ = nullptr;
    std::size_t r_ = 0;
    std::size_t posizione_ = 0;  // the first filled cell of row r_ or of a later row
  };

  RigheFoglio() = default;
  // `celle` in row then column order, each place once; `testi` keeps alive what their texts point into.
  RigheFoglio(std::vector<CellaPosta> celle, std::size_t righe, std::size_t colonne, std::shared_ptr<const void> testi)
      : celle_(std::move(celle)), righe_(righe), colonne_(colonne), testi_(std::move(testi)) {}

  [[nodiscard]] std::size_t size() const { return righe_; }
  [[nodiscard]] bool empty() const { return righe_ == 0; }
  [[nodiscard]] std::size_t colonne() const { return colonne_; }
  [[nodiscard]] RigaFoglio operator[](std::size_t r) const;
  // The same, std::out_of_range beyond the range's height.
  [[nodiscard]] RigaFoglio at(std::size_t r) const;
  [[nodiscard]] iterator begin() const { return iterator(this, 0, 0); }
  [[nodiscard]] iterator end() const { return iterator(this, righe_, celle_.size()); }
  // Every cell holding a value, row by row.
  [[nodiscard]] std::span<const CellaPosta> piene() const { return celle_; }

 private:
  std::vector<CellaPosta> celle_;
  std::size_t righe_ = 0, colonne_ = 0;
  std::shared_ptr<const void> testi_;
};

struct Foglio {
  std::string nome;
  uint32_t prima_riga = 0;     // 0-based sheet row of righe[0]
  uint32_t prima_colonna = 0;  // 0-based sheet column of every row's first cell
  RigheFoglio righe;           // the used range; every row has the same width
};

struct LimitiFoglio {
  uint64_t byte_voce = 256ull << 20;  // bytes of the file, and uncompressed bytes of one ZIP entry
  uint64_t celle_piene = 2'000'000;   // cells holding a value
  uint64_t celle_area = 20'000'000;   // cells of the rectangle FreeXL builds for a file older than Excel 5
  uint64_t celle_righe = 4'000'000;   // cells a reading row by row goes through (each row up to its last value)
  uint64_t byte_testo = 128ull << 20; // text: the shared tables once, then every cell's text and formula as shown
  uint64_t stringhe_condivise = 4'000'000;  // entries of the shared-string table
  uint64_t voci = 100'000;            // sheets, relationships, number formats, cell styles (each)
  std::size_t profondita_xml = 128;
};

// Whether a sheet's cells keep their formulas' text. A reader that looks at the cached values only leaves it: a
// formula cell then has an empty formula (still there, so an empty cell with a formula is kept as before), and the
// text is counted against the bound on text as if kept, so what a sheet is refused for does not change.
enum class Formule { tenute, lasciate };

// The cells a reader of a large sheet looks at, so that those it never reads are not kept: the first `righe_intere`
// rows of the used range whole, the range's first two columns in every row, and below those rows the columns that
// a text of those rows accepted by `intestazione` heads. Only what is kept changes: the used range is that of the
// whole sheet, every cell still counts against the bounds, and a sheet is refused exactly as when read whole. A
// sheet whose rows do not come in order (or that reaches further left after a cell was left out) is read again whole.
// Office Open XML sheets only: a .xls sheet is always read whole.
struct CelleLette {
  std::size_t righe_intere = 0;
  std::function<bool(std::string_view)> intestazione;
};

class Cartella {
 public:
  [[nodiscard]] const std::vector<std::string>& nomi_fogli() const { return nomi_; }
  [[nodiscard]] Result<Foglio> leggi_foglio(std::string_view nome, Formule formule = Formule::tenute,
                                            const CelleLette* lette = nullptr) const;
  [[nodiscard]] Result<Foglio> leggi_foglio(std::size_t indice, Formule formule = Formule::tenute,
                                            const CelleLette* lette = nullptr) const;
  [[nodiscard]] bool data_1904() const { return data_1904_; }
  // Whether the sheet is hidden (or very hidden) in the workbook; the sheets of a file older than Excel 5, read by
  // FreeXL, all count as shown.
  [[nodiscard]] bool nascosto(std::size_t indice) const { return indice < nascosti_.size() && nascosti_[indice]; }

  struct Dati;  // the workbook's parts, kept until the last copy goes
  Cartella() = default;

 private:
  friend Result<Cartella> apri_cartella(const std::string&, const LimitiFoglio&);
  friend Result<Cartella> apri_cartella_ooxml(std::string, const LimitiFoglio&);
  std::vector<std::string> nomi_;
  std::vector<bool> nascosti_;
  bool data_1904_ = false;
  std::shared_ptr<const Dati> dati_;
};

[[nodiscard]] Result<Cartella> apri_cartella(const std::string& percorso, const LimitiFoglio& limiti = {});
[[nodiscard]] Result<Cartella> apri_cartella_ooxml(std::string byte, const LimitiFoglio& limiti = {});

// True when a number format code shows a date (a day, a month or a year, with or without a time) / a time or a
// duration and no date / a percentage (quoted text and [colour] parts skipped).
[[nodiscard]] bool formato_data(std::string_view codice);
[[nodiscard]] bool formato_durata(std::string_view codice);
[[nodiscard]] bool formato_percento(std::string_view codice);
