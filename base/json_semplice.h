#pragma once
// JSON read without the general reader where the text allows it, and strings written as this system writes them. A row of a synchronised table travels as a JSON
// object inside a package that is itself JSON, and a pull reads tens of thousands of them: the general reader builds
// the same values at several times the cost (it copies every character of a string through a buffer).
#include <optional>
#include <string>
#include <string_view>

#include "base/risultato.h"

// The value `testo` holds, exactly as Json::parse gives it (the same members in the same order, each value of the
// same type: unsigned for a number without sign, fraction or exponent, signed for a negative one, a double
// otherwise), when this road takes it: no key repeated within an object, strings well-formed UTF-8 with no escape
// but the short ones (\" \\ \/ \b \f \n \r \t), integers within 64 bits, finite reals, at most 64 levels deep. None
// otherwise, including every text that is not JSON: the caller then reads it with Json::parse, which gives the
// general result and every error.
[[nodiscard]] std::optional<Json> leggi_json_semplice(std::string_view testo);

// A JSON string as this system writes every text (and as the general writer does without ASCII escaping): only the
// quotation mark, the backslash and the characters below U+0020 are escaped, the short escapes where JSON has one and
// \u00xx (lowercase) otherwise; everything else (the solidus, U+007F, any non-ASCII character) goes out as its bytes.
void scrivi_stringa_json(std::string& out, std::string_view s);
