#pragma once
// Attachments of progress entries: listing, attaching a file from disk, saving one back to disk, removing one.
// The file paths come from the user's dialogs and are opened as given; they never reach SQL.
#include <optional>
#include <string>
#include <string_view>

#include "app/comandi/dispatcher.h"
#include "evm-db/evm/allegati.h"

struct ArgsAllegatiElenco {
  std::string percorso;
  int64_t voce_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsAllegatiElenco>) {
  using A = ArgsAllegatiElenco;
  return dichiara("ArgsAllegatiElenco", campo("percorso", &A::percorso, tipo::testo),
                  campo("voceId", &A::voce_id, tipo::intero));
}
struct ArgsAllegatoAggiungi {
  std::string percorso;
  int64_t voce_id = 0;
  std::string percorso_file;
};
inline auto dichiarazione(std::type_identity<ArgsAllegatoAggiungi>) {
  using A = ArgsAllegatoAggiungi;
  return dichiara("ArgsAllegatoAggiungi", campo("percorso", &A::percorso, tipo::testo),
                  campo("voceId", &A::voce_id, tipo::intero),
                  campo("percorsoFile", &A::percorso_file, tipo::testo));
}
struct ArgsAllegatoSalva {
  std::string percorso;
  int64_t allegato_id = 0;
  std::string percorso_destinazione;
};
inline auto dichiarazione(std::type_identity<ArgsAllegatoSalva>) {
  using A = ArgsAllegatoSalva;
  return dichiara("ArgsAllegatoSalva", campo("percorso", &A::percorso, tipo::testo),
                  campo("allegatoId", &A::allegato_id, tipo::intero),
                  campo("percorsoDestinazione", &A::percorso_destinazione, tipo::testo));
}
struct ArgsAllegatoRimuovi {
  std::string percorso;
  int64_t allegato_id = 0;
};
inline auto dichiarazione(std::type_identity<ArgsAllegatoRimuovi>) {
  using A = ArgsAllegatoRimuovi;
  return dichiara("ArgsAllegatoRimuovi", campo("percorso", &A::percorso, tipo::testo),
                  campo("allegatoId", &A::allegato_id, tipo::intero));
}


[[nodiscard]] Result<TestoJson> allegati_elenco(const ArgsAllegatiElenco&);
[[nodiscard]] Result<Json> allegato_aggiungi(const ArgsAllegatoAggiungi&);
[[nodiscard]] Result<Json> allegato_salva(const ArgsAllegatoSalva&);
[[nodiscard]] Result<Json> allegato_rimuovi(const ArgsAllegatoRimuovi&);

[[nodiscard]] Json allegato_json(const AllegatoInfo& a);

// The last component of a path (trailing "/" and "." components do not count), or none when the path names no
// file: empty, the root, or ending in "..".
[[nodiscard]] std::optional<std::string> nome_file_da_percorso(std::string_view percorso);
