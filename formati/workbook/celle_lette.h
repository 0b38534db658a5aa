#pragma once
// The cells of the program's workbook as its reader takes them: a sheet's used area with the sheet's own addresses,
// and each cell read as a text, a number, a date or a percentage. A cell that holds no value although it is not
// empty (an error, a formula saved without its result), a time where a date goes, a text the export could not write
// back: each is left empty or made fit, with a finding that names the sheet and the cell.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/workbook/dati_workbook.h"
#include "formati/foglio.h"
#include "formati/workbook/lettura.h"

// A sheet's used area, with the position of its top-left cell so that findings cite the sheet's own addresses.
struct Area {
  explicit Area(Foglio f) : foglio(std::move(f)) {}
  // Moved, never copied: the row kept below points into this sheet's own cells.
  Area(Area&&) = default;
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  Foglio foglio;
  [[nodiscard]] std::size_t righe() const { return foglio.righe.size(); }
  [[nodiscard]] std::size_t colonne() const { return foglio.righe.empty() ? 0 : foglio.righe[0].size(); }
  [[nodiscard]] const Cella* cella(std::size_t r, std::size_t c) const {
    if (r >= foglio.righe.size()) return nullptr;
    // The sheets are read row by row, each row's cells one after another: the row found last is kept, so a row
    // is looked up among all of the sheet's cells once, not once per cell read.
    if (!riga_ || riga_->first != r) riga_.emplace(r, foglio.righe[r]);
    const RigaFoglio& riga = riga_->second;
    if (c >= riga.size()) return nullptr;
    return &riga[c];
  }
  [[nodiscard]] std::string rif(std::size_t r, std::size_t c) const {
    return riferimento_cella(foglio.prima_riga + r, foglio.prima_colonna + c);
  }

 private:
  mutable std::optional<std::pair<std::size_t, RigaFoglio>> riga_;
};

// A number, a percentage, a date or a duration: a cell that holds a number.
[[nodiscard]] bool numerica(const Cella& c);
// A number as its digits (six decimals at most), a text trimmed; none for any other kind and for a blank text.
[[nodiscard]] std::optional<std::string> testo_cella(const Cella* c);
// The number of a cell that holds one.
[[nodiscard]] std::optional<double> numero_cella(const Cella* c);

// A number: a cell that holds one (integer, floating or date-time). A number written as text ("55,50") is not
// read: it gives none, with a finding citing `rif` (computed only for a text cell).
[[nodiscard]] std::optional<double> leggi_numero_cella(const Cella* c, const char* foglio,
                                                       const std::function<std::string()>& rif,
                                                       std::vector<AvvisoWorkbook>& avvisi);

// The cell at (r, c) read as a value: one that holds none (an error, a formula saved without its result) gives
// nothing and a finding naming it, as it would otherwise vanish without a word.
[[nodiscard]] const Cella* valore_cella(const Area& a, std::size_t r, std::size_t c, const char* foglio,
                                        std::vector<AvvisoWorkbook>& avvisi);
// A text the project keeps, fit for what the export writes back: control characters dropped, cut at a cell's
// characters, each with a finding citing `rif`.
[[nodiscard]] std::optional<std::string> testo_da_tenere(const Cella* c, const char* foglio, const std::string& rif,
                                                         std::vector<AvvisoWorkbook>& avvisi);
// Whether a text read from the cell may need a finding: only then is the cell's address spelled.
[[nodiscard]] bool testo_da_ripulire(const Cella* c);

// A date: a serial, or a text in a usual spelling (with a finding); a time or a duration is none, with a finding.
[[nodiscard]] std::optional<std::string> leggi_data_cella(const Cella* c, const char* foglio, const std::string& rif,
                                                          std::vector<AvvisoWorkbook>& avvisi);
// A percentage as a whole percent. A cell formatted as a percentage is read through its format (50 % is 50); only
// a cell in a general format is guessed at: up to 1 a fraction, above 1 already a whole percent (with a finding).
// A negative value is never a percentage: a finding and no value.
[[nodiscard]] std::optional<double> leggi_percentuale(const Cella* c, const char* foglio, const std::string& rif,
                                        std::vector<AvvisoWorkbook>& avvisi);
