#pragma once
// The hub's side of a push, run by the pushing copy while it holds the lock: verify the package with the hub file's
// own secret, bring the hub file up to the last accepted package, check the base revision, apply the rows and file
// the package under the next revision.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/risultato.h"
#include "evm-sync/package.h"
#include "evm-sync/trasporto.h"

namespace sincro {

struct AccettazioneHub {
  int64_t revisione = 0;
  // The package's rows the hub file did not apply, each named with its reason: they reach no other copy.
  std::vector<std::string> non_applicate;
};

// The record of an accepted package in a file (the hub file, or a copy that took it): its uid at its revision, so
// that the file tells later which package a revision number it counted named.
[[nodiscard]] Result<void> registra_package_accettato(Db& db, const PackageFirmato& f, int64_t revisione);

// Answers the new revision. The package counts as accepted from the moment it is filed in "applied"; the hub file's
// transaction is committed right after, and a hub file left behind by a crash in between is brought forward from
// "applied" by the next push.
// What it writes in the hub (the package's filing, the state file) goes through `cartelle`, opened by the push.
// A package built on another revision than the hub's is refused, and `rifiutato_alla`, when given, gets the hub's
// revision. The hub's revision is its highest accepted package, or the hub file's when that is higher (the last
// packages were lost from "applied"): a package lost below it does not stop the copies that are past it.
[[nodiscard]] Result<AccettazioneHub> applica_push(const CartelleHub& cartelle, std::string_view package_uid,
                                                   BloccoHub& blocco, int64_t* rifiutato_alla = nullptr);

}  // namespace sincro
