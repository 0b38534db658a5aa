/*
 * Collects the cells of one worksheet and writes them as SpreadsheetML into a sheet's XML whose
 * data element is still empty. A write checks its position, appends the cell's markup without its
 * reference to one shared buffer, and records the position and the byte range. Cells may arrive in
 * any order and a place may be written again, because sorting waits until output or a number
 * lookup needs it. On output the XML is split at the empty data element, the stored pieces go
 * between the two halves in row and column order, and the row tags and cell references are added
 * then.
 */
#include "formati/workbook/celle_foglio.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// The XLSX sheet bounds. Positions count from 0, so the last valid cell is row 1048575, column
// 16383, written XFD1048576.
constexpr uint32_t kRighe = 1048576, kColonne = 16384;
constexpr std::size_t kCaratteriCella = 32767;

void intero(std::string& o, uint64_t v) {
  // A 64-bit value has at most 20 digits, so the conversion cannot run out of room and its error
  // code is ignored.
  char b[24];
  auto [fine, ec] = std::to_chars(b, b + sizeof b, v);
  (void)ec;
  o.append(b, fine);
}

void lettere_colonna(std::string& o, uint32_t col) {
  char b[4];
  int n = 0;
  // Letters count from 1 with no zero digit, hence the minus one at each step, and they come out
  // last first. Column 27: c = 28 gives B, then c = 1 gives A, read back as AB. Column 16383 needs
  // three letters, so the buffer holds while the column has passed the bounds check.
  for (uint32_t c = col + 1; c > 0; c = (c - 1) / 26) b[n++] = static_cast<char>('A' + (c - 1) % 26);
  while (n > 0) o.push_back(b[--n]);
}

// Text as XML character data. Control characters, which XML 1.0 does not allow, go out as "_xHHHH_" as the XLSX
// writer writes them in its string table.
void testo_xml(std::string& o, std::string_view t) {
  // Runs of plain characters are copied whole.
  std::size_t da = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char ch = t[i];
    const auto u = static_cast<unsigned char>(ch);
    // The unsigned comparison lets UTF-8 bytes from 0x80 up pass as plain. A carriage return is
    // not among the exceptions and goes out as _x000D_.
    if (ch != '&' && ch != '<' && ch != '>' && (u >= 0x20 || ch == '\t' || ch == '\n')) continue;
    o.append(t.data() + da, i - da);
    da = i + 1;
    switch (ch) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      default: {
        // The escape is seven characters plus the terminator, exactly the buffer's size.
        char b[8];
        std::snprintf(b, sizeof b, "_x%04X_", u);
        o += b;
      }
    }
  }
  o.append(t.data() + da, t.size() - da);
}

// Characters, not bytes: the cell's limit counts what a spreadsheet shows.
std::size_t caratteri_utf8(std::string_view t) {
  // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte accented letter counts once.
  return static_cast<std::size_t>(
      std::count_if(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool spazio(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string numero_per_cella(double x) {
  std::string o;
  numero_in_testo(o, x);
  return o;
}

// Appends the shortest decimal text that reads back as the same double, independent of locale.
// Zero is handled apart, which keeps the sign of a negative zero.
void numero_in_testo(std::string& o, double x) {
  if (x == 0) {
    o += std::signbit(x) ? "-0" : "0";
    return;
  }
  // The shortest round-tripping digits and their decimal exponent, from the scientific form "-d.ddde±XX".
  char b[64];
  auto [fine, ec] = std::to_chars(b, b + sizeof b, x, std::chars_format::scientific);
  if (ec != std::errc()) {
    o.push_back('0');
    return;
  }
  const std::string_view s(b, static_cast<std::size_t>(fine - b));
  const std::size_t e = s.find('e');
  char cifre[32];
  int n = 0;
  for (char c : s.substr(0, e)) {
    if (c >= '0' && c <= '9') cifre[n++] = c;
  }
  const std::string_view tutte(cifre, static_cast<std::size_t>(n));
  int esponente = 0;
  std::string_view es = s.substr(e + 1);
  const bool meno = es.front() == '-';
  if (es.front() == '+' || es.front() == '-') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), esponente);
  if (meno) esponente = -esponente;
  if (x < 0) o.push_back('-');
  // Plain notation serves exponents from -7 to 20. With digits 12345 and exponent 3 the point
  // falls inside: 1234.5. Digits 15 with exponent 3 are padded to 1500, and 12 with exponent -4
  // becomes 0.00012. Outside the range 1.5e-8 is written 1.5E-8.
  if (esponente >= -7 && esponente < 21) {
    if (esponente < 0) {
      o += "0.";
      o.append(static_cast<std::size_t>(-esponente - 1), '0');
      o += tutte;
    } else if (esponente + 1 >= n) {
      o += tutte;
      o.append(static_cast<std::size_t>(esponente + 1 - n), '0');
    } else {
      o += tutte.substr(0, static_cast<std::size_t>(esponente + 1));
      o.push_back('.');
      o += tutte.substr(static_cast<std::size_t>(esponente + 1));
    }
    return;
  }
  o.push_back(cifre[0]);
  if (n > 1) {
    o.push_back('.');
    o += tutte.substr(1);
  }
  o += esponente < 0 ? "E-" : "E+";
  intero(o, static_cast<uint64_t>(std::abs(esponente)));
}

RifiutoCella CelleFoglio::posto(uint32_t riga, uint32_t col) {
  if (riga >= kRighe || col >= kColonne) return RifiutoCella::fuori_foglio;
  return RifiutoCella::nessuno;
}

void CelleFoglio::stile(int32_t s) {
  if (s < 0) return;
  corpo_ += " s=\"";
  intero(corpo_, static_cast<uint64_t>(s));
  corpo_.push_back('"');
}

// Records the cell whose markup runs from `da` to the buffer's end, so it must follow the last
// append. The cached order is dropped here.
void CelleFoglio::chiudi(uint32_t riga, uint32_t col, std::size_t da, std::optional<double> numero) {
  celle_.push_back(Cella{riga, col, da, corpo_.size(), numero});
  ordinato_ = false;
}

// Indices into `celle_` by row, then column, rebuilt on the first call after a write. Writes to
// the same place stay in the order they were made, which numero_in and righe rely on to find the
// latest.
const std::vector<uint32_t>& CelleFoglio::ordine() const {
  if (ordinato_) return ordine_;
  // Cells are written row by row almost always; only when they are not is an order made.
  ordine_.resize(celle_.size());
  std::iota(ordine_.begin(), ordine_.end(), 0u);
  const auto prima = [&](uint32_t a, uint32_t b) {
    const Cella &x = celle_[a], &y = celle_[b];
    return x.riga != y.riga ? x.riga < y.riga : x.col < y.col;
  };
  if (!std::is_sorted(ordine_.begin(), ordine_.end(), prima)) std::stable_sort(ordine_.begin(), ordine_.end(), prima);
  ordinato_ = true;
  return ordine_;
}

std::optional<double> CelleFoglio::numero_in(uint32_t riga, uint32_t col) const {
  const auto& o = ordine();
  // Finds the first entry past the requested place, so the one before it is the last write there,
  // if there is one.
  const auto dopo = std::upper_bound(o.begin(), o.end(), std::pair(riga, col), [&](const auto& p, uint32_t i) {
    return p.first != celle_[i].riga ? p.first < celle_[i].riga : p.second < celle_[i].col;
  });
  if (dopo == o.begin()) return std::nullopt;
  // The last write to the place is the one the sheet holds.
  const Cella& c = celle_[*std::prev(dopo)];
  if (c.riga != riga || c.col != col) return std::nullopt;
  // Empty when the last write was a text, a blank or a formula without result, even if an earlier
  // write there held a number.
  return c.numero;
}

RifiutoCella CelleFoglio::numero(uint32_t riga, uint32_t col, double v, int32_t s) {
  if (auto r = posto(riga, col); r != RifiutoCella::nessuno) return r;
  // The buffer is touched only after the checks, so a refused cell leaves nothing behind. The
  // opening tag and its reference are missing from the stored piece; righe puts them in front.
  const std::size_t da = corpo_.size();
  stile(s);
  corpo_ += "><v>";
  numero_in_testo(corpo_, v);
  corpo_ += "</v></c>";
  chiudi(riga, col, da, v);
  return RifiutoCella::nessuno;
}

RifiutoCella CelleFoglio::testo(uint32_t riga, uint32_t col, std::string_view t, int32_t s) {
  if (auto r = posto(riga, col); r != RifiutoCella::nessuno) return r;
  if (caratteri_utf8(t) > kCaratteriCella) return RifiutoCella::testo_troppo_lungo;
  const std::size_t da = corpo_.size();
  stile(s);
  corpo_ += " t=\"inlineStr\"><is><t";
  // Without this attribute a reader may drop the blanks at either end of the text.
  if (!t.empty() && (spazio(t.front()) || spazio(t.back()))) corpo_ += " xml:space=\"preserve\"";
  corpo_.push_back('>');
  testo_xml(corpo_, t);
  corpo_ += "</t></is></c>";
  chiudi(riga, col, da);
  return RifiutoCella::nessuno;
}

RifiutoCella CelleFoglio::vuota(uint32_t riga, uint32_t col, int32_t s) {
  if (auto r = posto(riga, col); r != RifiutoCella::nessuno) return r;
  const std::size_t da = corpo_.size();
  stile(s);
  corpo_ += "/>";
  chiudi(riga, col, da);
  return RifiutoCella::nessuno;
}

RifiutoCella CelleFoglio::formula(uint32_t riga, uint32_t col, std::string_view f, const double* risultato,
                                  int32_t s) {
  if (auto r = posto(riga, col); r != RifiutoCella::nessuno) return r;
  // The file format stores formulas without the leading equals sign; one is removed if given.
  if (f.starts_with('=')) f.remove_prefix(1);
  const std::size_t da = corpo_.size();
  stile(s);
  // An empty string result: the reader finds no number, and a spreadsheet application recalculates the cell.
  corpo_ += risultato ? "><f>" : " t=\"str\"><f>";
  testo_xml(corpo_, f);
  corpo_ += "</f><v>";
  if (risultato) numero_in_testo(corpo_, *risultato);
  corpo_ += "</v></c>";
  chiudi(riga, col, da, risultato ? std::optional(*risultato) : std::nullopt);
  return RifiutoCella::nessuno;
}

// The whole sheet in one string, or nothing when `xml` has no empty data element to fill. The
// reserved size is only an estimate.
std::optional<std::string> CelleFoglio::nel_foglio(std::string_view xml) const {
  auto a = attorno(xml);
  if (!a) return std::nullopt;
  std::string o = std::move(a->testa);
  o.reserve(o.size() + corpo_.size() + celle_.size() * 12 + a->coda.size());
  std::size_t da = 0;
  righe(o, da);
  o += a->coda;
  return o;
}

std::optional<CelleFoglio::Attorno> CelleFoglio::attorno(std::string_view xml) const {
  static constexpr std::string_view kVuoto = "<sheetData/>";
  const std::size_t vuoto = xml.find(kVuoto);
  if (vuoto == std::string_view::npos) return std::nullopt;

  // The used range first, as the writer states it for the cells it holds.
  uint32_t r0 = UINT32_MAX, r1 = 0, c0 = UINT32_MAX, c1 = 0;
  for (const Cella& c : celle_) {
    r0 = std::min(r0, c.riga);
    r1 = std::max(r1, c.riga);
    c0 = std::min(c0, c.col);
    c1 = std::max(c1, c.col);
  }
  Attorno a;
  std::string& o = a.testa;
  std::string_view resto = xml.substr(0, vuoto);
  static constexpr std::string_view kDimensione = "<dimension ref=\"";
  // The old range is replaced by the one the cells cover, such as A1:B3, or just A1 for a single
  // cell. With no cells, or no such element, the head is copied unchanged.
  if (const std::size_t p = resto.find(kDimensione); p != std::string_view::npos && !celle_.empty()) {
    const std::size_t fine = resto.find('"', p + kDimensione.size());
    if (fine != std::string_view::npos) {
      o.append(resto.substr(0, p + kDimensione.size()));
      lettere_colonna(o, c0);
      intero(o, uint64_t{r0} + 1);
      if (r1 != r0 || c1 != c0) {
        o.push_back(':');
        lettere_colonna(o, c1);
        intero(o, uint64_t{r1} + 1);
      }
      resto.remove_prefix(fine);
    }
  }
  o.append(resto);
  o += "<sheetData>";
  a.coda = "</sheetData>";
  a.coda.append(xml.substr(vuoto + kVuoto.size()));
  return a;
}

// Appends the rows below `fino_a` (exclusive), starting at position `da` of the sorted order, and
// leaves `da` at the first cell not handled. A caller can thus write the sheet in bands; a write
// between two calls would change the order that `da` counts in. A row is never split, since its
// cells all fall on the same side of the limit.
void CelleFoglio::righe(std::string& o, std::size_t& da, uint32_t fino_a) const {
  // The later write to a place wins.
  const std::vector<uint32_t>& ordine = this->ordine();
  bool riga_aperta = false;
  uint32_t riga_aperta_n = 0;
  for (; da < ordine.size(); ++da) {
    const Cella& c = celle_[ordine[da]];
    if (c.riga >= fino_a) break;
    // An entry followed by another for the same place is skipped, so one cell element remains per
    // place.
    if (da + 1 < ordine.size()) {
      const Cella& dopo = celle_[ordine[da + 1]];
      if (dopo.riga == c.riga && dopo.col == c.col) continue;
    }
    if (!riga_aperta || c.riga != riga_aperta_n) {
      if (riga_aperta) o += "</row>";
      riga_aperta_n = c.riga;
      o += "<row r=\"";
      intero(o, uint64_t{c.riga} + 1);
      o += "\">";
      riga_aperta = true;
    }
    o += "<c r=\"";
    lettere_colonna(o, c.col);
    intero(o, uint64_t{c.riga} + 1);
    o.push_back('"');
    o.append(corpo_, c.da, c.a - c.da);
  }
  if (riga_aperta) o += "</row>";
}

void CelleFoglio::svuota() {
  celle_.clear();
  corpo_.clear();
  ordine_.clear();
  ordinato_ = false;
}
