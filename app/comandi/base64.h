#pragma once
#include <string>
#include <string_view>

#include "base/risultato.h"

// Strict standard Base64: the A–Z a–z 0–9 + / alphabet, "=" padding to whole groups of four exactly as the encoder
// writes it, and zero bits where the last symbol carries no data. Anything else is refused with the decoder's own
// sentence, so a file is never written from text that only looks like Base64.
[[nodiscard]] Result<std::string> decodifica_base64(std::string_view testo);

// UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] bool utf8_valido(std::string_view testo);
