// Fuzz target: any bytes through the quick JSON reader, which must either step aside or give exactly what the
// general reader gives (the same members in the same order, each value of the same type and bits). A package and
// the rows in it come from the shared hub folder, where anybody may have written anything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_semplice.h"
#include "tests/fuzz/json_identici.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  const std::string_view testo(reinterpret_cast<const char*>(dati), n);
  auto rapido = leggi_json_semplice(testo);
  if (!rapido) return 0;
  Json generale = Json::parse(testo, nullptr, false);
  if (generale.is_discarded() || !json_identici(*rapido, generale)) __builtin_trap();
  return 0;
}
