// Fuzz target: any bytes through the quick JSON reader, which must either step aside or give exactly what the
// general reader gives (the same members in the same order, each value of the same type and bits). A package and
// the rows in it come from the shared hub folder, where anybody may have written anything.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/json_semplice.h"

namespace {

bool identici(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size()) return false;
      auto x = a.begin();
      auto y = b.begin();
      for (; x != a.end(); ++x, ++y) {
        if (x.key() != y.key() || !identici(*x, *y)) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!identici(a[i], b[i])) return false;
      }
      return true;
    }
    case Json::value_t::number_float: {
      const double da = a.get<double>(), db = b.get<double>();
      return std::memcmp(&da, &db, sizeof da) == 0;
    }
    default: return a == b;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  const std::string_view testo(reinterpret_cast<const char*>(dati), n);
  auto rapido = leggi_json_semplice(testo);
  if (!rapido) return 0;
  Json generale = Json::parse(testo, nullptr, false);
  if (generale.is_discarded() || !identici(*rapido, generale)) __builtin_trap();
  return 0;
}
