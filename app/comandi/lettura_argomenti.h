#pragma once
// Command arguments parsed from their JSON text: the same value as the JSON library's own parser builds, made with
// each object's and array's room taken once, when it closes, instead of grown member by member (an export's
// arguments hold tens of thousands of small objects).
#include <optional>
#include <string_view>

#include "base/risultato.h"

// The value of `testo`, or none when it is not JSON (the library's parser gives the reason). Keys repeated in an
// object keep the place of the first and the value of the last, as the library's parser does. The caller bounds
// the nesting first (profondita_json.h).
[[nodiscard]] std::optional<Json> leggi_json_argomenti(std::string_view testo);
