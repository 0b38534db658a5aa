#pragma once
// The cells of one worksheet, written as the sheet's XML by the program itself. The XLSX writer prints a number
// with "%.16G", which loses the last digit of many doubles (0.30000000000000004 would read back as 0.3): every
// number here goes out as the shortest text that reads back as the same double, and a computed cell carries its
// cached result the same way. The writer still makes everything else of the sheet (columns, views, drawings); its
// empty <sheetData/> is then replaced by these cells while the workbook is packed, so each sheet is compressed once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text of `x` in a cell's <v>: the shortest digits that read back as `x`, written out in plain decimal from
// 1e-7 up to 1e21 and with an exponent ("1.5E+300", "1E-8") beyond, where plain digits would run to hundreds.
[[nodiscard]] std::string numero_per_cella(double x);
// The same text onto the end of `o`.
void numero_in_testo(std::string& o, double x);

// Why a cell was refused: the XLSX writer's own reasons, so the export ends with the same text it always had.
enum class RifiutoCella { nessuno, fuori_foglio, testo_troppo_lungo };

class CelleFoglio {
 public:
  // Rows and columns 0-based; `stile` is the format's index in the styles part, -1 for none. Each refuses a place
  // outside the sheet, and a text longer than a cell holds.
  [[nodiscard]] RifiutoCella numero(uint32_t riga, uint32_t col, double v, int32_t stile);
  [[nodiscard]] RifiutoCella testo(uint32_t riga, uint32_t col, std::string_view t, int32_t stile);
  [[nodiscard]] RifiutoCella vuota(uint32_t riga, uint32_t col, int32_t stile);
  // A formula (without its leading "=") with its cached number, or with an empty string result when there is none.
  [[nodiscard]] RifiutoCella formula(uint32_t riga, uint32_t col, std::string_view f, const double* risultato,
                                     int32_t stile);

  // The sheet's XML as the XLSX writer made it (empty of cells), with its <dimension> and <sheetData> now holding
  // these cells; none when that XML has no empty <sheetData/> to replace. A later write to the same place replaces
  // the earlier one, as in the XLSX writer.
  [[nodiscard]] std::optional<std::string> nel_foglio(std::string_view xml_vuoto) const;

  // The same text in parts, for a sheet written out in pieces: what goes before the rows (the writer's text up to
  // its empty <sheetData/>, with the used range of these cells, and "<sheetData>") and what goes after them; none
  // when that XML has no empty <sheetData/>.
  struct Attorno {
    std::string testa, coda;
  };
  [[nodiscard]] std::optional<Attorno> attorno(std::string_view xml_vuoto) const;
  // The rows of these cells onto the end of `o`, each row whole, from `da` (a place in the cells' row and column
  // order, moved on past what was written) up to the first row at or past `fino_a` (0-based).
  void righe(std::string& o, std::size_t& da, uint32_t fino_a = UINT32_MAX) const;
  // Forgets every cell, keeping the room they took, for the next rows of a sheet written out in pieces.
  void svuota();

  [[nodiscard]] bool vuote() const { return celle_.empty(); }

  // The number at a place (a number, or a formula's cached result), for a chart's cached points; none for any
  // other cell and for an empty place.
  [[nodiscard]] std::optional<double> numero_in(uint32_t riga, uint32_t col) const;

 private:
  struct Cella {
    uint32_t riga, col;
    std::size_t da, a;  // the cell's XML after its reference, in corpo_
    std::optional<double> numero;
  };
  RifiutoCella posto(uint32_t riga, uint32_t col);
  void stile(int32_t s);
  void chiudi(uint32_t riga, uint32_t col, std::size_t da, std::optional<double> numero = std::nullopt);
  // The cells' positions in row and column order, each place's writes in the order they came.
  [[nodiscard]] const std::vector<uint32_t>& ordine() const;

  std::vector<Cella> celle_;
  std::string corpo_;
  mutable std::vector<uint32_t> ordine_;
  mutable bool ordinato_ = false;
};
