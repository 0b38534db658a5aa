// Fuzz target: the records of a legacy workbook from memory (compound file, workbook stream, BIFF records), the
// first sheets read, with a bound on cells small enough that a hostile input cannot make one run slow.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formati/biff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  const std::string_view byte(reinterpret_cast<const char*>(dati), n);
  for (std::size_t foglio = 0; foglio < 3; ++foglio) {
    auto r = leggi_celle_biff_da_byte(byte, foglio, 100000);
    if (!r) break;
  }
  return 0;
}
