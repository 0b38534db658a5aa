#pragma once
// Which files of the hub's "applied" folder are this hub's own packages. The names alone are not enough: a folder
// copied from the hub a team left (its revisions, same project, valid signatures) or another project's package
// dropped there carries well-formed names, and every command would count them. Push, pull, preview and status all
// count through here, so they agree on the hub's revision, and a file that is not this hub's is named, file by file,
// with what to do about it, by every command alike.
//
// A file is not this hub's when:
//   - the hub file recorded its package under an earlier hub (a creation record other than its newest one);
//   - the hub file holds its revision and recorded another package there (read to tell whose; one that cannot be
//     read is left to the readers);
//   - it is beyond the revision the hub file holds (so it is read anyway) and is another project's, or was not built
//     on the revision just before its own, which the hub accepts nothing else as;
//   - its number is 0, which no package is ever filed as.
// A file that cannot be read at all is left to the readers, which say it is damaged: only a readable package shows
// whose it is. Nothing here removes a file: the hub folder is other people's ground.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"
#include "evm-sync/trasporto.h"

class Db;

namespace sincro {

// What the hub file says of the packages it took.
struct RegistroFileHub {
  int64_t revisione = 0;
  std::string impronta;
  std::map<int64_t, std::string> propri;  // revision → packageUid, recorded since the hub's newest creation record
  std::set<std::string> di_altri_hub;     // packages recorded before it, under an earlier hub
};

// Read inside the caller's transaction on the hub file.
[[nodiscard]] Result<RegistroFileHub> leggi_registro_file_hub(Db& hub);

// Whose a file is, as far as can be told: another project's, one of this project the hub did not take (another
// hub's), or a number no package is ever filed as.
enum class Estraneita { altro_progetto, altro_hub, sconosciuto };

struct FileEstraneo {
  FileApplied file;
  Estraneita perche = Estraneita::altro_hub;
};

struct ContoApplied {
  std::vector<FileApplied> propri;     // in ascending revision
  std::vector<FileEstraneo> estranei;  // in the listing's order
};

// The text of a package file of "applied", or an error when it cannot be read.
using LeggiApplied = std::function<Result<std::string>(const FileApplied&)>;

// Splits the listing. `registro`: the hub file's record, none when it cannot be read. `impronta`: the project
// fingerprint the packages must carry. Files at or below `letti_da` (the revision whose files the caller never opens)
// are judged by their names against the record alone, unless the record says otherwise.
[[nodiscard]] ContoApplied conta_applied(const std::vector<FileApplied>& elenco, const RegistroFileHub* registro,
                                         std::string_view impronta, int64_t letti_da, const LeggiApplied& leggi);

// The sentence for files that are not this hub's, naming each and saying to take them out of `cartella_applied`.
[[nodiscard]] std::string frase_estranei(const std::vector<FileEstraneo>& estranei, std::string_view cartella_applied);

// The hub's own packages in the hub folder `hub`, as ContoApplied counts them, from the reading side (no lock): the
// hub file opened for reading, when it can be. `impronta`: the copy's fingerprint, when the hub file cannot say.
// `letti_da`: as above (the copy's known revision, for a pull). Files that are not this hub's are the error.
[[nodiscard]] Result<std::vector<FileApplied>> applied_dell_hub(const std::filesystem::path& hub,
                                                                std::optional<std::string_view> impronta = std::nullopt,
                                                                int64_t letti_da = 0);

// The same, without refusing: files that are not this hub's come back among the others' (for the status, which
// only shows the revision).
// Without the hub file's record nothing is opened: the status reads no package.
[[nodiscard]] Result<ContoApplied> conta_applied_hub(const std::filesystem::path& hub);

}  // namespace sincro
