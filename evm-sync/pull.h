#pragma once
// Pull: bring the hub's new packages into this copy, with a side for every conflict and the rows the user leaves
// out, in one transaction with the hub revision reached.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/conflitti.h"

class Db;

namespace sincro {

struct RisoluzioneSync {
  std::string entity;
  std::string entity_global_uid;
  std::optional<std::string> campo;
  std::string lato;  // "mio" or "loro"
};

struct EsclusioneSync {
  std::string entity;
  std::string entity_global_uid;
};

struct EsitoPull {
  int64_t pacchetti_applicati = 0;
  std::optional<int64_t> nuova_revisione;
  std::vector<Conflitto> conflitti;
  std::vector<std::string> non_applicate;  // the rows left unapplied, each named with its reason
};

// The first resolution that matches the conflict: same entity and global id, and for a field conflict the same
// field (a resolution without a field matches only the whole-row kinds).
[[nodiscard]] const RisoluzioneSync* trova_risoluzione(const Conflitto& c, const std::vector<RisoluzioneSync>& r);

// Without resolutions (`sync_pull`) any conflict stops the pull and is answered; with them every included conflict
// needs one. Refused while this copy has changes not saved in a version. Apply, the values this copy keeps, the
// commit of each merged row and the new known revision are one transaction: a pull interrupted at any point leaves
// the copy as it was.
[[nodiscard]] Result<EsitoPull> esegui_pull(Db& db, const std::filesystem::path& hub,
                                            const std::vector<RisoluzioneSync>* risoluzioni,
                                            const std::vector<EsclusioneSync>& escludi);

// The pull preview: the incoming entities with their changed fields and the conflicts, nothing written.
struct AnteprimaPull {
  int64_t pacchetti = 0;
  std::vector<RigaAnteprima> righe;
  std::vector<Conflitto> conflitti;
};
[[nodiscard]] Result<AnteprimaPull> anteprima_pull(Db& db, const std::filesystem::path& hub);

}  // namespace sincro
