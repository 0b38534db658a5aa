#pragma once
// Trimming as the planning commands do it: Unicode white space at both ends (a pasted name brings non-breaking and
// ideographic spaces along, which ASCII trimming would keep).
#include <string>
#include <string_view>

[[nodiscard]] std::string_view taglia_spazi(std::string_view s);

// The shortest decimal form of `x` that reads back as `x`, "." as decimal point, no exponent; integers as digits.
[[nodiscard]] std::string numero_in_testo(double x);

// True when nothing but white space is left.
[[nodiscard]] inline bool vuoto_dopo_taglio(std::string_view s) { return taglia_spazi(s).empty(); }
