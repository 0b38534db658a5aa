#pragma once
// JSON read without the general reader where the text allows it. A row of a synchronised table travels as a JSON
// object inside a package that is itself JSON, and a pull reads tens of thousands of them: the general reader builds
// the same values at several times the cost (it copies every character of a string through a buffer).
#include <optional>
#include <string_view>

#include "base/risultato.h"

// The value `testo` holds, exactly as Json::parse gives it (the same members in the same order, each value of the
// same type: unsigned for a number without sign, fraction or exponent, signed for a negative one, a double
// otherwise), when this road takes it: no key repeated within an object, strings well-formed UTF-8 with no escape
// but the short ones (\" \\ \/ \b \f \n \r \t), integers within 64 bits, finite reals, at most 64 levels deep. None
// otherwise, including every text that is not JSON: the caller then reads it with Json::parse, which gives the
// general result and every error.
[[nodiscard]] std::optional<Json> leggi_json_semplice(std::string_view testo);
