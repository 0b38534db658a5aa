#pragma once
// The file and version commands: what a page in a web view cannot do by itself. `percorso` here is the file to
// write or read, picked by the user in a dialog; no project is opened.
#include "app/comandi/dispatcher.h"

struct ArgsSalvaTesto {
  std::string percorso;
  std::string contenuto;
};
inline auto dichiarazione(std::type_identity<ArgsSalvaTesto>) {
  using A = ArgsSalvaTesto;
  return dichiara("ArgsSalvaTesto", campo("percorso", &A::percorso, tipo::testo),
                  campo("contenuto", &A::contenuto, tipo::testo));
}
struct ArgsSalvaBinario {
  std::string percorso;
  std::string base64;
};
inline auto dichiarazione(std::type_identity<ArgsSalvaBinario>) {
  using A = ArgsSalvaBinario;
  return dichiara("ArgsSalvaBinario", campo("percorso", &A::percorso, tipo::testo),
                  campo("base64", &A::base64, tipo::testo));
}
using ArgsLeggiTesto = SoloPercorso;


[[nodiscard]] Result<Json> salva_testo(const ArgsSalvaTesto&);
[[nodiscard]] Result<Json> salva_binario(const ArgsSalvaBinario&);
[[nodiscard]] Result<Json> leggi_testo(const ArgsLeggiTesto&);
[[nodiscard]] Result<Json> versione_app(const NessunArgomento&);

// The largest file `leggi_testo` reads: 20 MiB.
inline constexpr std::uintmax_t kMassimoLetturaTesto = 20u * 1024u * 1024u;
