#pragma once
// The pushing copy's side: build, sign and write the package, take the lock, let the hub accept it, record it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/risultato.h"

class Db;

namespace sincro {

struct EsitoPush {
  bool inviato = false;
  std::optional<int64_t> nuova_revisione;
  // Rows of the package the hub did not apply, named with their reason: they did not travel.
  std::vector<std::string> non_applicate;
};

// The whole push. A push in flight is written down in the copy (its `progress_package` row without a hub revision)
// before the hub is touched, so a push that was accepted but not recorded (the process ended in between) is found
// again and recorded by the next push or pull instead of being sent twice or coming back as a conflict.
[[nodiscard]] Result<EsitoPush> esegui_push(Db& db, const std::filesystem::path& hub);

// Records the pushes in flight that the hub accepted and forgets those it never filed.
[[nodiscard]] Result<void> riconcilia_push_in_volo(Db& db, const std::filesystem::path& hub);

// The copy's side of `sync_configura_hub`: joins the hub in `cartella`, or creates it there from this file.
[[nodiscard]] Result<void> configura_hub(Db& db, const std::filesystem::path& cartella);

}  // namespace sincro
