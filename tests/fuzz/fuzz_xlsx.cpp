// Fuzz target: an Office Open XML workbook from memory, every sheet read and turned into rows of texts as the plan
// import does, with the product's own bounds: a run is then as costly as the worst file the program accepts, and
// `make fuzz` runs it under a memory ceiling (-rss_limit_mb) that a reader building a sheet's claimed rectangle, or
// copying a shared text into every cell, would break.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formati/foglio.h"
#include "formati/tabella.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  const LimitiFoglio limiti;
  auto c = apri_cartella_ooxml(std::string(reinterpret_cast<const char*>(dati), n), limiti);
  if (!c) return 0;
  // A reader that keeps only some cells (the workbook import) sees the same used range, or the same refusal.
  const CelleLette lette{2, [](std::string_view t) { return t.size() == 1; }};
  for (std::size_t i = 0; i < c->nomi_fogli().size() && i < 8; ++i) {
    auto f = c->leggi_foglio(i);
    auto g = c->leggi_foglio(i, Formule::lasciate, &lette);
    if (f.has_value() != g.has_value()) __builtin_trap();
    if (!f) continue;
    if (f->prima_riga != g->prima_riga || f->prima_colonna != g->prima_colonna ||
        f->righe.size() != g->righe.size() || f->righe.colonne() != g->righe.colonne() ||
        g->righe.piene().size() > f->righe.piene().size())
      __builtin_trap();
    (void)righe_foglio(*f, limiti.celle_righe);
  }
  return 0;
}
