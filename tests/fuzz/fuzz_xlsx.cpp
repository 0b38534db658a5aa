// Fuzz target: an Office Open XML workbook from memory, every sheet read, with bounds small enough that a
// hostile input cannot make one run slow.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formati/foglio.h"
#include "formati/tabella.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  LimitiFoglio limiti;
  limiti.byte_voce = 8u << 20;
  limiti.celle_piene = 100000;
  limiti.celle_area = 1000000;
  auto c = apri_cartella_ooxml(std::string(reinterpret_cast<const char*>(dati), n), limiti);
  if (!c) return 0;
  for (std::size_t i = 0; i < c->nomi_fogli().size() && i < 8; ++i) {
    auto f = c->leggi_foglio(i);
    if (!f) continue;
    for (const auto& r : f->righe) (void)testi_riga_foglio(r);
  }
  return 0;
}
