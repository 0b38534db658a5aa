/*
 * Turns CSV bytes into records of UTF-8 cells with a state machine that takes one piece at a time.
 * Delimiter and encoding are fixed before parsing starts: `leggi_csv` finds both from the whole
 * text, then drives `LetturaCsv` over it. State, open cell and cell count live in members, so a
 * piece may end anywhere, even inside a quoted field or between CR and LF. A finished record goes
 * straight to the receiver, and the first fault is stored and stops further parsing. `concludi`
 * must follow the last piece, because it closes a record that has no final line break.
 */
#include "formati/csv.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "formati/piano.h"

namespace {

// The UTF-8 form of `cp` (below U+10000) written into `out`; answers how many bytes it takes.
std::size_t utf8_di(uint32_t cp, char out[3]) {
  // For example 0x20AC takes the three-byte path and gives E2 82 AC.
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return 3;
}

// 0x80..0x9F of Windows-1252; 0 where the code page leaves the byte undefined.
constexpr uint16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t da_cp1252(unsigned char b) {
  // A zero in the table falls through to the byte itself, as do ASCII and 0xA0 to 0xFF, whose code
  // points equal their byte values.
  if (b >= 0x80 && b <= 0x9F && kCp1252[b - 0x80] != 0) return kCp1252[b - 0x80];
  return b;
}

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Every record whole.
class TuttoIlTesto : public RicevitoreCsv {
 public:
  // Rows are copies, since the span passed to `record` views strings the reader overwrites with
  // the next record.
  RigheTabella righe;
  [[nodiscard]] std::size_t da_tenere(std::size_t) const override { return std::numeric_limits<std::size_t>::max(); }
  void record(std::span<const std::string> celle) override { righe.emplace_back(celle.begin(), celle.end()); }
};

}  // namespace

std::string utf8_da_cp1252(std::string_view byte) {
  std::string out;
  out.reserve(byte.size() + byte.size() / 8);
  char u[3];
  // `utf8_di` fills `u` while the arguments are evaluated, so the bytes are in place when `append`
  // reads them.
  for (unsigned char b : byte) out.append(u, utf8_di(da_cp1252(b), u));
  return out;
}

bool SeparatoreCsv::aggiungi(std::string_view pezzo) {
  if (prima_finita_) return false;
  // Without a line feed `fine` is npos and the whole piece is counted; the totals carry over to
  // the next piece. Delimiters inside quotes count too.
  const auto fine = pezzo.find('\n');
  for (char c : pezzo.substr(0, fine)) {
    punti_e_virgola_ += c == ';';
    virgole_ += c == ',';
  }
  prima_finita_ = fine != std::string_view::npos;
  return !prima_finita_;
}

LetturaCsv::LetturaCsv(char separatore, bool cp1252, RicevitoreCsv& ricevitore)
    : sep_(separatore), cp1252_(cp1252), r_(ricevitore), inizio_testo_(!cp1252) {}

bool LetturaCsv::guasto(std::string descrizione) {
  // The first description is kept; returning false lets callers fail with `return guasto(...)`.
  if (errore_.empty()) errore_ = "CSV non valido: " + std::move(descrizione);
  return false;
}

void LetturaCsv::aggiungi(std::string_view byte) {
  // Besides sparing the work, this guards the index below: `chiudi_record` zeroes `da_tenere_`, so
  // a nonzero value means a cell exists.
  if (da_tenere_ == 0) return;
  std::string& cella = celle_[n_celle_ - 1];
  if (!cp1252_) {
    const std::size_t n = std::min(byte.size(), da_tenere_);
    cella.append(byte.substr(0, n));
    da_tenere_ -= n;
    return;
  }
  char u[3];
  for (unsigned char b : byte) {
    // The allowance is spent in decoded bytes, not input bytes: a 0x80 byte uses up three.
    const std::size_t n = std::min(utf8_di(da_cp1252(b), u), da_tenere_);
    cella.append(u, n);
    da_tenere_ -= n;
    if (da_tenere_ == 0) return;
  }
}

bool LetturaCsv::nuova_cella() {
  // A new cell of the record: counted, and kept as far as the receiver asks.
  if (n_celle_ == kMassimoColonneCsv)
    return guasto("più di " + std::to_string(kMassimoColonneCsv) + " campi nel record " + std::to_string(record_ + 1));
  // `celle_` only grows; `n_celle_` says how many entries belong to the current record, and later
  // ones may hold old text.
  if (n_celle_ == celle_.size()) celle_.emplace_back();
  celle_[n_celle_].clear();
  da_tenere_ = r_.da_tenere(n_celle_);
  ++n_celle_;
  record_iniziato_ = true;
  return true;
}

void LetturaCsv::chiudi_record() {
  if (record_iniziato_) {
    // The span is valid only during the call.
    r_.record(std::span<const std::string>(celle_.data(), n_celle_));
    ++record_;
  }
  n_celle_ = 0;
  da_tenere_ = 0;
  record_iniziato_ = false;
}

bool LetturaCsv::analizza(std::string_view pezzo) {
  // Records completed before a fault have already reached the receiver.
  if (!errore_.empty()) return false;
  if (inizio_testo_) {
    // A byte-order mark may arrive split over the first pieces: the first three bytes are looked at together.
    const std::size_t presi = std::min(pezzo.size(), kBom.size() - bom_.size());
    bom_.append(pezzo.substr(0, presi));
    pezzo.remove_prefix(presi);
    if (bom_.size() < kBom.size()) return true;
    inizio_testo_ = false;
    // The held bytes were ordinary text, so they are parsed first, ahead of the rest of the piece.
    // The flag is cleared beforehand so that this inner call goes to the parser.
    if (bom_ != kBom && !analizza(bom_)) return false;
  }
  std::size_t i = 0;
  const std::size_t n = pezzo.size();
  while (i < n) {
    const char c = pezzo[i];
    switch (stato_) {
      case Stato::dopo_cr:
        // Only a line feed is consumed, making CR LF one line end; another character is looked at
        // again as the start of a field.
        stato_ = Stato::inizio_campo;
        if (c == '\n') ++i;
        break;
      case Stato::inizio_campo:
        if (c == '\n' || c == '\r') {
          // A line feed after a delimiter ends an empty last field; on a blank line it ends nothing.
          if (record_iniziato_ && !nuova_cella()) return false;
          if (!record_iniziato_) r_.righe_vuote(1);
          chiudi_record();
          stato_ = c == '\r' ? Stato::dopo_cr : Stato::inizio_campo;
          ++i;
          break;
        }
        // A delimiter here leaves an empty cell and the same state, so ";;" and a line feed give
        // three empty cells.
        if (!nuova_cella()) return false;
        if (c == '"') {
          // A quoted field runs to the closing quote; a doubled quote inside stands for one. A quote inside an
          // unquoted field is an ordinary character.
          stato_ = Stato::virgolette;
          ++i;
        } else if (c == sep_) {
          ++i;
        } else {
          // `i` stays put, so the `campo` state reads this character as the first of the cell.
          stato_ = Stato::campo;
        }
        break;
      case Stato::campo: {
        std::size_t j = i;
        while (j < n && pezzo[j] != sep_ && pezzo[j] != '\n' && pezzo[j] != '\r') ++j;
        aggiungi(pezzo.substr(i, j - i));
        i = j;
        // The piece ended inside the field: the state stays `campo` and the next piece extends the
        // same cell.
        if (i == n) break;
        const char f = pezzo[i++];
        if (f == sep_) {
          stato_ = Stato::inizio_campo;
        } else {
          chiudi_record();
          stato_ = f == '\r' ? Stato::dopo_cr : Stato::inizio_campo;
        }
        break;
      }
      case Stato::virgolette: {
        // Delimiters and line breaks in here are text, as only a quote is searched for.
        auto j = pezzo.find('"', i);
        if (j == std::string_view::npos) j = n;
        aggiungi(pezzo.substr(i, j - i));
        i = j;
        if (i < n) {
          ++i;
          stato_ = Stato::virgoletta;
        }
        break;
      }
      case Stato::virgoletta:
        // Whether a quote closes the field depends on the next character, which may come in the
        // next piece. For "a""b" the cell gets a, then one quote, then b.
        if (c == '"') {
          aggiungi("\"");
          stato_ = Stato::virgolette;
          ++i;
        } else {
          stato_ = Stato::dopo_virgolette;
        }
        break;
      case Stato::dopo_virgolette:
        if (c == sep_) {
          stato_ = Stato::inizio_campo;
        } else if (c == '\n' || c == '\r') {
          chiudi_record();
          stato_ = c == '\r' ? Stato::dopo_cr : Stato::inizio_campo;
        } else {
          return guasto("testo dopo le virgolette di chiusura nel record " + std::to_string(record_ + 1));
        }
        ++i;
        break;
    }
  }
  return true;
}

Result<std::size_t> LetturaCsv::concludi() {
  if (errore_.empty() && inizio_testo_) {
    // Fewer than three bytes in all: no byte-order mark, only text.
    inizio_testo_ = false;
    // The result can be ignored because a fault stays in `errore_`, tested next.
    if (bom_ != kBom) analizza(bom_);
  }
  if (!errore_.empty()) return errore(errore_);
  switch (stato_) {
    case Stato::virgolette:
      return errore("CSV non valido: virgolette non chiuse nel record " + std::to_string(record_ + 1));
    case Stato::inizio_campo:
      // Text ending right after a delimiter still has an empty last cell: "a;b;" gives three. With
      // no record open, `chiudi_record` delivers nothing.
      if (record_iniziato_ && !nuova_cella()) return errore(errore_);
      chiudi_record();
      break;
    case Stato::campo:
    case Stato::virgoletta:
    case Stato::dopo_virgolette: chiudi_record(); break;
    // The carriage return had already closed its record.
    case Stato::dopo_cr: break;
  }
  return record_;
}

Result<RigheTabella> leggi_csv(std::string_view byte) {
  SeparatoreCsv s;
  s.aggiungi(byte);
  TuttoIlTesto tutto;
  LetturaCsv lettura(s.separatore(), !testo_utf8_valido(byte), tutto);
  // A false answer needs no check here, since `concludi` reports the stored fault.
  lettura.analizza(byte);
  auto n = lettura.concludi();
  if (!n) return errore(n.error());
  return std::move(tutto.righe);
}
