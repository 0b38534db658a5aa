#pragma once
// Trimming as the planning commands do it: Unicode white space at both ends (a pasted name brings non-breaking and
// ideographic spaces along, which ASCII trimming would keep).
#include <cstddef>
#include <string>
#include <string_view>

[[nodiscard]] std::string_view taglia_spazi(std::string_view s);

// The shortest decimal form of `x` that reads back as `x`, "." as decimal point, no exponent; integers as digits.
[[nodiscard]] std::string numero_in_testo(double x);

// True when nothing but white space is left.
[[nodiscard]] inline bool vuoto_dopo_taglio(std::string_view s) { return taglia_spazi(s).empty(); }

// The longest text a spreadsheet cell holds, counted as the workbook export counts it (the XLSX writer's check:
// characters, not bytes), and so the longest text an import keeps: whatever is imported can be written back.
inline constexpr std::size_t kMassimoCaratteriCella = 32767;

// What `ripulisci_testo_importato` had to do to a text.
struct TestoRipulito {
  bool controlli = false;  // control characters were dropped
  bool troncato = false;   // the text was cut at its bound
};

// An imported text made fit for the project and for what the program writes back: every control character (Unicode
// Cc: U+0000..U+001F, U+007F..U+009F) but tab, line feed and carriage return dropped, then the text cut at `massimo`
// characters (code points, never inside one). A cell can hold neither a NUL nor more than a cell's characters.
[[nodiscard]] TestoRipulito ripulisci_testo_importato(std::string& testo, std::size_t massimo = kMassimoCaratteriCella);
