#pragma once
// Attachments of progress entries, kept inside the project file as BLOBs so that a project stays one file that can
// be copied without leaving its attachments behind. They are local to the file: no global id, no change record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"

class Db;
class Statement;

struct AllegatoInfo {
  int64_t id = 0;
  std::string nome_file;
  std::optional<std::string> mime;
  int64_t dimensione = 0;
  std::string caricato_il;
};

// The listing never reads `content`, so it stays cheap whatever the sizes.
inline constexpr const char* kColonneAllegato = "id, file_name, mime_type, size_bytes, uploaded_at";
[[nodiscard]] Result<AllegatoInfo> leggi_riga_allegato(const Statement& st);

// The type stored for information only: the text after the last '.' (the whole name when there is none), lower
// case, looked up in a short table; none for anything else.
[[nodiscard]] std::optional<std::string> tipo_mime_da_nome(std::string_view nome_file);

[[nodiscard]] Result<std::vector<AllegatoInfo>> elenca_allegati(Db& db, int64_t voce_id);

// Stores the bytes; an entry id that names no entry is refused by the foreign key, with the database's text.
[[nodiscard]] Result<int64_t> inserisci_allegato(Db& db, int64_t voce_id, std::string_view nome_file,
                                                 std::span<const std::byte> contenuto);

// The bytes of one attachment; kNessunaRiga when there is none with that id.
[[nodiscard]] Result<std::vector<std::byte>> contenuto_allegato(Db& db, int64_t allegato_id);

// "allegato non trovato" when there is none with that id.
[[nodiscard]] Result<void> rimuovi_allegato(Db& db, int64_t allegato_id);

// The largest value the connection accepts (SQLite's own length limit). A file that could never be stored is
// refused with the database's own words ("string or blob too big") before it is read into memory.
[[nodiscard]] int64_t dimensione_massima_valore(Db& db);
[[nodiscard]] Result<void> controlla_dimensione_allegato(Db& db, uint64_t byte);
