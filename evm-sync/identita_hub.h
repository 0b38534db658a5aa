#pragma once
// Which hub a copy's known revision counts in. A hub's revisions are numbered from its creation, so a copy that moves
// to another hub folder cannot carry its number over unless it holds exactly the state the new hub started from.
//
// A hub is named by the record of its creation in the hub file (a `progress_package` row with revision 0 and no
// content, made by crea_hub): every copy made from that file carries it, and the copy that creates a hub writes it
// into its own file too. The record also says where the hub came from: the revision the creating copy knew
// (`base_revision`) and the hub that revision counted in (`from_user_global_uid`, the global id of that hub's record;
// NULL for a copy that had none). A copy's hub is its newest such record. Files older than these records name no
// hub, and are taken at their word.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"

class Db;

namespace sincro {

struct IdentitaHub {
  std::string uid;
  std::optional<std::string> origine;  // the hub the creating copy knew, if any
  int64_t revisione_origine = 0;       // the revision it knew there
};

// The newest creation record of a file (a hub file or a copy), or none.
[[nodiscard]] Result<std::optional<IdentitaHub>> leggi_identita_hub(Db& db);

// Every creation record of a file, newest first: its hub, the hub that one was founded from, and so on, as far as the
// file has them.
[[nodiscard]] Result<std::vector<IdentitaHub>> leggi_storia_hub(Db& db);

// Writes the creation record `id` into a file (with `applied_at` now), inside the caller's transaction.
[[nodiscard]] Result<void> scrivi_identita_hub(Db& db, const IdentitaHub& id);

// Whether the copy `copia` may count in the hub of `file_hub`: yes when either names no hub or both name the same.
// Otherwise the sentence for the user, naming the folder `cartella`, with the way on.
[[nodiscard]] Result<void> stesso_hub(Db& copia, Db& file_hub, const std::filesystem::path& cartella);

// The revision the hub file in `cartella` holds, after checking that the copy counts in that hub (stesso_hub); 0 when
// the hub file cannot be read at all: the packages are what a pull reads, and such a hub file must not stop one. A
// journal left beside it by a killed writer that could not be rolled back is said, with the way on.
[[nodiscard]] Result<int64_t> revisione_del_file_hub(Db& copia, const std::filesystem::path& cartella);

// The package this copy recorded at `revisione` of the hub it counts in now (one it pushed, took in a pull, or that
// the hub file it was made from held), or none.
[[nodiscard]] Result<std::optional<std::string>> package_contato(Db& db, int64_t revisione);

// The package that `db` recorded at `revisione` of the hub `hub` while it counted there (the last time it did), or
// none.
[[nodiscard]] Result<std::optional<std::string>> package_contato_nell_hub(Db& db, const std::string& hub,
                                                                         int64_t revisione);

// Whether the hub in `cartella` still holds the revision this copy knows, as the package this copy counted there. A
// hub folder put back to an older state (restored from a backup, or copied before the last pushes) is said with the
// way on: a copy ahead of it, or one whose known revision names another package there now, would otherwise never
// take the hub's new revisions, or have its pushes refused for ever.
[[nodiscard]] Result<void> verifica_revisione_contata(Db& copia, const std::filesystem::path& cartella);

// The copy's side of joining the hub whose file is open as `file_hub`, in the copy's transaction. A copy of another
// project is refused. A copy that counts in another hub moves its count to this one when it holds exactly the state
// this hub started from (the revision the creating copy knew, in the same hub, and no incoming rows left out and
// waiting); any other copy is left counting in its own hub, and its pulls and pushes say the way on.
[[nodiscard]] Result<void> unisciti_al_hub(Db& copia, Db& file_hub, const std::filesystem::path& cartella);

}  // namespace sincro
