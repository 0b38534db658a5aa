// Fuzz target: the MSPDI reader on arbitrary text (leggi_piano passes it only UTF-8, the reader must not care).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formati/mspdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  auto r = leggi_mspdi(std::string_view(reinterpret_cast<const char*>(dati), n));
  (void)r.has_value();
  return 0;
}
