#pragma once
// CSV bytes in, rows of cell texts out. Text that is not UTF-8 is taken as Windows-1252 (the code page such files
// come from on Western desktops, where 0x80 is the euro sign); a UTF-8 byte-order mark is dropped; the delimiter
// is ";" when the first line holds more ";" than ",", else "," (a title line above the table chooses for it).
//
// The text may come whole (`leggi_csv`) or in pieces (`LetturaCsv`), each record going to a receiver as soon as it
// ends. The receiver says, cell by cell, how much of each text it needs: a cell of a column it does not read costs
// nothing however long, so a caller that counts rows or reads a few columns keeps a few kilobytes whatever the
// file's size. The decoding depends on the whole file and the delimiter on its whole first line: a reading in pieces
// learns both in a pass of its own before (file reading, formati/piano.h).
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

using RigheTabella = std::vector<std::vector<std::string>>;

// More columns than any plan can use (a spreadsheet's sheet has 16,384): a record beyond them is refused, so that a
// line of ten million separators is not ten million cells.
inline constexpr std::size_t kMassimoColonneCsv = 16384;

// "CSV non valido: …" for a record the CSV rules reject.
[[nodiscard]] Result<RigheTabella> leggi_csv(std::string_view byte);

// Windows-1252 bytes as UTF-8 (the five undefined codes become the C1 control of the same number).
[[nodiscard]] std::string utf8_da_cp1252(std::string_view byte);

// Receives the records in file order.
class RicevitoreCsv {
 public:
  virtual ~RicevitoreCsv() = default;
  // How many bytes of the decoded text of the cell in column `colonna` (from 0) of the record being read to keep:
  // the rest of a longer text is passed over. 0 keeps nothing. Asked as each cell begins.
  [[nodiscard]] virtual std::size_t da_tenere(std::size_t colonna) const = 0;
  // One record, each cell cut to what da_tenere asked.
  virtual void record(std::span<const std::string> celle) = 0;
  // `n` blank lines, which give no record, met before the next one.
  virtual void righe_vuote(std::size_t /*n*/) {}
};

// The delimiter, from the first line's ";" and ",", the text passed in pieces until the first line feed.
class SeparatoreCsv {
 public:
  // False once nothing after this piece counts.
  bool aggiungi(std::string_view pezzo);
  [[nodiscard]] char separatore() const { return punti_e_virgola_ > virgole_ ? ';' : ','; }

 private:
  std::size_t punti_e_virgola_ = 0, virgole_ = 0;
  bool prima_finita_ = false;
};

// A reading in pieces. `analizza` answers false from the first fault on; `concludi`, after the last piece, answers
// the number of records or "CSV non valido: …".
class LetturaCsv {
 public:
  // `cp1252`: the file is not UTF-8, every byte is a Windows-1252 character.
  LetturaCsv(char separatore, bool cp1252, RicevitoreCsv& ricevitore);

  bool analizza(std::string_view pezzo);
  [[nodiscard]] Result<std::size_t> concludi();

 private:
  enum class Stato { inizio_campo, campo, virgolette, virgoletta, dopo_virgolette, dopo_cr };
  void aggiungi(std::string_view byte);
  bool nuova_cella();
  void chiudi_record();
  bool guasto(std::string descrizione);

  char sep_;
  bool cp1252_;
  RicevitoreCsv& r_;
  Stato stato_ = Stato::inizio_campo;
  bool inizio_testo_ = true;  // a byte-order mark is looked for at the start of the text
  std::string bom_;           // the first bytes, held until they are known not to be a byte-order mark
  bool record_iniziato_ = false;
  std::vector<std::string> celle_;  // reused from record to record
  std::size_t n_celle_ = 0;
  std::size_t da_tenere_ = 0;  // what is still to keep of the current cell
  std::size_t record_ = 0;     // records handed over
  std::string errore_;
};
