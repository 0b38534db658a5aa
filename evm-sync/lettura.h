#pragma once
// Reading the hub: the accepted packages above this copy's known revision, checked, in revision order, beside this
// copy's own pending commits in outgoing form.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"
#include "evm-sync/trasporto.h"

class Db;

namespace sincro {

struct PacchettoHub {
  int64_t revisione = 0;
  PackageFirmato firmato;
};

struct LetturaHub {
  std::vector<PacchettoHub> pacchetti;
  std::vector<RigaPackage> righe_locali;
  std::vector<RigaPackage> righe_in_arrivo;
  int64_t revisione_nota = 0;
  // The highest revision read, this copy's own packages included (0 when there is none).
  int64_t revisione_massima = 0;
  // Accepted packages that this copy pushed itself (a push whose record was not written yet, or is being written
  // by another window): their rows are this copy's own commits, never incoming ones.
  int64_t pacchetti_propri = 0;
  // The hub file is damaged (or the folder is, beyond what it holds): nothing beyond the known revision is read,
  // only the rows this copy left out of its pulls, again from the packages it counted.
  bool file_hub_danneggiato = false;
};

// One package of the hub's "applied" folder, read and checked: its signature with `segreto` and, when given, its
// project fingerprint. Each error names the file; one that cannot be read or checked says the way on: starting again
// from the hub file when that holds the revision, a new hub folder when it does not (`nel_file_hub`, the revision the
// hub file holds, is below it), since then no copy's push can bring the hub past it.
[[nodiscard]] Result<PackageFirmato> leggi_applied(const std::filesystem::path& hub, const FileApplied& f,
                                                   std::string_view segreto,
                                                   std::optional<std::string_view> impronta = std::nullopt,
                                                   std::optional<int64_t> nel_file_hub = std::nullopt);

// Changes nothing. An unreachable hub is an error; the new packages must be exactly the revisions that follow the
// known one, with no gap and no repeat, or the pull stops with a sentence that says which. A package of another
// project is refused with the file's name and "il package non appartiene a questo hub (fingerprint di progetto
// diverso)". The copy's own accepted packages are skipped, and the commits they carry are not counted as pending.
[[nodiscard]] Result<LetturaHub> leggi_pacchetti_hub(Db& db, const std::filesystem::path& hub);

// With the hub file damaged: no package, only this copy's pending rows, at its known revision.
[[nodiscard]] Result<LetturaHub> leggi_senza_file_hub(Db& db);

}  // namespace sincro
