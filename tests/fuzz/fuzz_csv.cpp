// Fuzz target: CSV bytes through the CSV reader and the table reader, as a .csv plan is read: whole, and in two
// pieces cut at every input's middle straight into the table reader, which must give the same plan.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formati/piano.h"
#include "formati/tabella.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  const std::string_view testo(reinterpret_cast<const char*>(dati), n);
  auto righe = leggi_csv(testo);
  SeparatoreCsv separatore;
  separatore.aggiungi(testo);
  RaccoltaPiano raccolta;
  LetturaTabella tabella(raccolta);
  LetturaCsv lettura(separatore.separatore(), !testo_utf8_valido(testo), tabella);
  lettura.analizza(testo.substr(0, n / 2));
  lettura.analizza(testo.substr(n / 2));
  auto record = lettura.concludi();
  if (record.has_value() != righe.has_value()) __builtin_trap();
  if (!righe) return 0;
  if (*record != righe->size()) __builtin_trap();
  auto piano = leggi_tabella(*righe);
  auto a_pezzi = tabella.concludi();
  if (piano.has_value() != a_pezzi.has_value()) __builtin_trap();
  if (piano && (piano->tasks.size() != raccolta.liste.tasks.size() || piano->warnings != raccolta.liste.warnings))
    __builtin_trap();
  (void)colonne_rilevate(*righe);
  return 0;
}
