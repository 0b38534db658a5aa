// Fuzz target: any bytes through the reader of command arguments, which must refuse exactly what the JSON library's
// parser refuses and otherwise give exactly its value (the same members in the same order, each value of the same
// type and bits, a repeated key in the first one's place with the last one's value). The command-line runner hands
// it whatever text it is given; the bound on nesting is checked first, as the dispatcher does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/comandi/lettura_argomenti.h"
#include "app/comandi/profondita_json.h"
#include "tests/fuzz/json_identici.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, std::size_t n) {
  const std::string_view testo(reinterpret_cast<const char*>(dati), n);
  if (json_troppo_annidato(testo)) return 0;
  auto letto = leggi_json_argomenti(testo);
  Json generale = Json::parse(testo, nullptr, false);
  if (letto.has_value() == generale.is_discarded()) __builtin_trap();
  if (letto && !json_identici(*letto, generale)) __builtin_trap();
  return 0;
}
