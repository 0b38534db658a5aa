#pragma once
// A bound on how deeply JSON text may nest, checked on the text before it is parsed. The parser and the copies and
// walks of a parsed value recurse once per level: a hostile message of 100,000 levels exhausts the stack. No
// command needs more than a handful of levels, so anything past the bound is refused with one sentence.
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kProfonditaMassimaJson = 512;

// True when arrays and objects in `testo` nest deeper than kProfonditaMassimaJson. Brackets inside strings do not
// count; text that is not JSON at all is left to the parser to judge.
[[nodiscard]] bool json_troppo_annidato(std::string_view testo);

// The refusal: "JSON annidato oltre 512 livelli: non accettato".
[[nodiscard]] std::string frase_json_troppo_annidato();
