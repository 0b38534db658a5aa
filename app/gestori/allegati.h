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
struct ArgsAllegatoAggiungi {
  std::string percorso;
  int64_t voce_id = 0;
  std::string percorso_file;
};
struct ArgsAllegatoSalva {
  std::string percorso;
  int64_t allegato_id = 0;
  std::string percorso_destinazione;
};
struct ArgsAllegatoRimuovi {
  std::string percorso;
  int64_t allegato_id = 0;
};

[[nodiscard]] Result<ArgsAllegatiElenco> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAllegatiElenco>);
[[nodiscard]] Result<ArgsAllegatoAggiungi> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAllegatoAggiungi>);
[[nodiscard]] Result<ArgsAllegatoSalva> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAllegatoSalva>);
[[nodiscard]] Result<ArgsAllegatoRimuovi> decodifica(const LettoreArgomenti&, std::type_identity<ArgsAllegatoRimuovi>);

[[nodiscard]] Result<TestoJson> allegati_elenco(const ArgsAllegatiElenco&);
[[nodiscard]] Result<Json> allegato_aggiungi(const ArgsAllegatoAggiungi&);
[[nodiscard]] Result<Json> allegato_salva(const ArgsAllegatoSalva&);
[[nodiscard]] Result<Json> allegato_rimuovi(const ArgsAllegatoRimuovi&);

[[nodiscard]] Json allegato_json(const AllegatoInfo& a);

// The last component of a path (trailing "/" and "." components do not count), or none when the path names no
// file: empty, the root, or ending in "..".
[[nodiscard]] std::optional<std::string> nome_file_da_percorso(std::string_view percorso);
