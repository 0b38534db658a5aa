// Fuzz target: CSV bytes through the CSV reader and the table reader, as a .csv plan is read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formati/tabella.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  auto righe = leggi_csv(std::string_view(reinterpret_cast<const char*>(dati), n));
  if (!righe) return 0;
  auto piano = leggi_tabella(*righe);
  (void)piano.has_value();
  (void)colonne_rilevate(*righe);
  return 0;
}
